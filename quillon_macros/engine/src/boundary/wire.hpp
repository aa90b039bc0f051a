// The token buffer exchanged with the proc-macro crate.
//
// Format (all integers little-endian). A buffer is a sequence of records:
//
//   tag u8 = 0  Ident     span u32, len u32, text bytes (raw idents: "r#as")
//   tag u8 = 1  Punct     span u32, char u8, spacing u8 (0 alone, 1 joint)
//   tag u8 = 2  Literal   span u32, len u32, text bytes (as written)
//   tag u8 = 3  Open      span u32, delimiter u8 (0 paren, 1 brace,
//                         2 bracket, 3 none)
//   tag u8 = 4  Close
//   tag u8 = 5  GroupRef  index u32   (output only)
//
// Span ids index the span table the Rust side keeps; 0 is the call site.
// Input groups are numbered in the order their Open records appear, across
// the argument buffer first and then the item buffer; the decoder stores the
// number in TokenTree::origin. In output, GroupRef n stands for input group n
// unchanged, so the host can reuse its own group instead of rebuilding it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tokens/token.hpp"

namespace quillon {

enum class WireTag : std::uint8_t {
  Ident = 0,
  Punct = 1,
  Literal = 2,
  Open = 3,
  Close = 4,
  GroupRef = 5,
};

// The input groups decoded so far, by number, for GroupRef verification.
struct InputGroups {
  std::vector<const TokenTree*> by_index;
};

// Decodes one buffer. Groups are numbered from `first_group_index`; the
// number of groups read is added to it. Fails (returning false with a
// message) on a malformed buffer or on nesting deeper than kMaxNesting; in
// the latter case `deep_span` is the span of the offending group.
struct DecodeResult {
  bool ok = true;
  bool too_deep = false;
  SpanId deep_span = kCallSite;
  std::string message;
};
DecodeResult decode_tokens(const std::uint8_t* data, std::size_t size,
                           std::uint32_t& next_group_index, TokenStream& out);

// After decoding, records the address of every group by its origin number
// (the streams must outlive the encoding of the output).
void index_input_groups(const TokenStream& tokens, InputGroups& groups);

// Encodes `tokens`, writing GroupRef for every group whose origin names an
// input group identical to it.
void encode_tokens(const TokenStream& tokens, const InputGroups& groups,
                   std::vector<std::uint8_t>& out);

}  // namespace quillon

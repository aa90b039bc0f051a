// The token buffer exchanged with the proc-macro crate.
//
// Format (all integers little-endian). A buffer is a sequence of records,
// each a tag byte and its payload (the codes of the tags, delimiters and
// spacings are those of boundary/wire.def):
//
//   Ident     span u32, len u32, UTF-8 text (raw idents: "r#as")
//   Punct     span u32, char u8, spacing u8 (alone or joint)
//   Literal   span u32, len u32, UTF-8 text (as written)
//   Open      span u32, delimiter u8 (paren, brace, bracket, none)
//   Close
//   GroupRef  index u32   (output only)
//   TokenRef  span u32    (output only)
//   Source    len u32, text bytes   (output only)
//   TokenRun  span u32, count u32   (output only)
//
// Span ids index the span table the Rust side keeps; 0 is the call site.
// Input groups are numbered in the order their Open records appear, across
// the argument buffer first and then the item buffer; the decoder stores the
// number in TokenTree::origin. In output, GroupRef n stands for input group n
// unchanged, so the host can reuse its own group instead of rebuilding it.
// TokenRef n stands for the input identifier, punctuation or literal whose
// span id is n, unchanged (same text and spacing): the host hands back the
// token it already has instead of converting text into a new one. TokenRun
// n k stands for the k TokenRefs n, n + 1, ..., n + k - 1 (k at least 2 as
// the engine writes it; any k above 0 decodes). Source holds generated
// tokens, all at the call site, as Rust source text that the host parses in
// one call (it lexes back to the same tokens).
#pragma once

#include <cstddef>
#include <cstdint>

#include "diagnostics/diagnostic.hpp"
#include "tokens/token.hpp"
#include "utils/flat_vector.hpp"

namespace quillon {

// The codes are those of boundary/wire.def, which the proc-macro crate reads
// too.
enum class WireTag : std::uint8_t {
#define QUILLON_WIRE_TAG(name, code) name = code,
#include "boundary/wire.def"
};

// The input tokens the output may refer to: groups by number, for GroupRef,
// and single tokens by span id, for TokenRef. A span id that more than one
// input token carries refers to none of them.
// The indexes are arena storage (utils/text.hpp), like the tokens they name.
struct InputGroups {
  FlatVector<const TokenTree*> by_index;
  FlatVector<const TokenTree*> leaves_by_span;
  // Leaves with a larger span id are not indexed (they go back in full). The
  // host numbers the input tokens of a call from 1, so their count bounds
  // the ids, and with it the index, whatever ids a buffer holds.
  std::size_t max_leaf_span = SIZE_MAX;
};

// Where the texts of decoded tokens live.
enum class InputText : std::uint8_t {
  // Copied into the current token arena (utils/text.hpp).
  Copy,
  // In the buffer itself, which the caller keeps alive and unchanged for as
  // long as the tokens are used: the C ABI's input buffers, which the host
  // holds for the whole call.
  ViewBuffer,
};

// On success, the number of tokens decoded, groups and their contents
// included (for an input buffer, the number of span ids the host handed out
// for it, as count_input_tokens would give).
// Otherwise why the buffer did not decode: a message of kind Malformed (a
// fault of whoever wrote it, reported to the host as such), or of kind
// TooDeep when its groups nest deeper than kMaxNesting (a fault of the
// input, reported as a compile error at the offending group's span). The
// message text is in the current arena.
using DecodeResult = Result<std::size_t, DiagnosticMessage>;

// Decodes one buffer. Groups are numbered from `first_group_index`; the
// number of groups read is added to it.
DecodeResult decode_tokens(const std::uint8_t* data, std::size_t size,
                           std::uint32_t& next_group_index, TokenStream& out,
                           InputText text_storage = InputText::Copy);

// Decodes an output buffer of the engine, resolving its GroupRef and
// TokenRef records against the indexed inputs, as the host does.
DecodeResult decode_output_tokens(const std::uint8_t* data, std::size_t size,
                                  const InputGroups& inputs, TokenStream& out);

// After decoding, records the address of every group by its origin number
// (the streams must outlive the encoding of the output).
void index_input_groups(TokenSlice tokens, InputGroups& groups);

// After decoding, records the address of every identifier, punctuation and
// literal by its span id, so that unchanged ones go back as TokenRef. (Without
// this call every single token is encoded in full.)
void index_input_leaves(TokenSlice tokens, InputGroups& groups);

// Both of the above in one walk: every group by its origin number and every
// single token by its span id. Set `groups.max_leaf_span` first (the token
// counts of the decoded inputs added up).
void index_input_tokens(TokenSlice tokens, InputGroups& groups);

// The number of tokens of a decoded stream, groups and their contents
// included: the number of span ids the host handed out for it.
std::size_t count_input_tokens(TokenSlice tokens);

// How encode_tokens writes runs of generated tokens (call-site spans only).
enum class GeneratedTokens : std::uint8_t {
  // One record per token, as input buffers are written.
  AsTokens,
  // A run that holds a group as one Source record (output only).
  AsSource,
};

// Encodes `tokens`, writing GroupRef for every group whose origin names an
// input group identical to it, and TokenRef for every single token identical
// to the indexed input token of its span id (TokenRun for several of them
// with consecutive span ids side by side). The bytes are appended to `out`.
void encode_tokens(TokenSlice tokens, const InputGroups& groups,
                   FlatVector<std::uint8_t>& out,
                   GeneratedTokens generated = GeneratedTokens::AsTokens);

}  // namespace quillon

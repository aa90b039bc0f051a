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
#include "tokens/expansion.hpp"
#include "tokens/token.hpp"
#include "utils/flat_vector.hpp"

namespace quillon {

// The codes are those of boundary/wire.def, which the proc-macro crate reads
// too.
enum class WireTag : std::uint8_t {
#define QUILLON_WIRE_TAG(name, code) name = code,
#include "boundary/wire.def"
};

// The input tokens the output may refer to, filled by the decoder as it
// reads the input buffers: single tokens by span id, for TokenRef, and
// groups by number, for GroupRef. A span id that more than one input token
// carries refers to none of them. The arrays are arena storage
// (utils/text.hpp), like the tokens they name.
struct InputIndex {
  // By span id: the input identifier, punctuation or literal with that id,
  // or nullptr.
  FlatVector<const TokenTree*> by_span;
  // By group number: the input group, and one past the largest span id
  // the decoder read inside it (with ids that rise through the input, every
  // id inside the group is below that and every id after it is not).
  struct Group {
    const TokenTree* group = nullptr;
    SpanId end = kCallSite;
  };
  FlatVector<Group> groups;
  // Tokens with a larger span id are not indexed (they go back in full).
  // The host numbers the input tokens of a call from 1, so their count
  // bounds the ids, and the buffers' sizes bound the count, whatever ids a
  // buffer holds (set it with input_span_bound for buffers from outside).
  std::size_t max_span = SIZE_MAX;
};

// The largest span id the host gives a token of input buffers of
// `buffer_bytes` bytes together: every token's records take at least seven
// (a Punct; a group's Open and Close together; an Ident or a Literal ten),
// in every buffer that decodes.
inline std::size_t input_span_bound(std::size_t buffer_bytes) {
  return buffer_bytes / 7 + 1;
}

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
// number of groups read is added to it. With `index`, every decoded token is
// recorded in it (its groups by their numbers), and `spans` tells whether
// the buffer's span ids rise through it in preorder, none the call site:
// what the host writes, and what the encoder needs to splice an expansion
// into the buffer's tokens.
DecodeResult decode_tokens(const std::uint8_t* data, std::size_t size,
                           std::uint32_t& next_group_index, TokenStream& out,
                           InputText text_storage = InputText::Copy,
                           InputIndex* index = nullptr,
                           ItemSpans* spans = nullptr);

// Decodes an output buffer of the engine, resolving its GroupRef and
// TokenRef records against the indexed inputs, as the host does.
DecodeResult decode_output_tokens(const std::uint8_t* data, std::size_t size,
                                  const InputIndex& inputs, TokenStream& out);

// What index_input_run records.
enum class IndexedTokens : std::uint8_t { Groups, Leaves, All };

// Records the tokens of one stored run (not what their groups hold) in
// `index`, as the decoder does with every run it stores: identifiers,
// punctuation and literals by span id, groups by number.
void index_input_run(TokenSlice tokens, InputIndex& index,
                     IndexedTokens what = IndexedTokens::All);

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

// Encodes `tokens`, writing GroupRef for every group that is an indexed
// input group (the same group: its children where they were stored, not an
// equal copy), and TokenRef for every single token identical to the indexed
// input token of its span id (TokenRun for several of them with consecutive
// span ids side by side). The bytes are appended to `out`.
void encode_tokens(TokenSlice tokens, const InputIndex& index,
                   FlatVector<std::uint8_t>& out,
                   GeneratedTokens generated = GeneratedTokens::AsTokens);

// Encodes an expansion whose item is `item`, decoded into `index` with span
// ids that rise through it: the item's untouched groups as GroupRef, its
// untouched single tokens as TokenRef and TokenRun, a group with a splice
// inside it as Open, its children and Close, and the spliced and following
// tokens as encode_tokens writes generated ones (AsSource). A splice that
// names no token of the item is a fault of the engine (thrown).
void encode_expansion(const Expansion& expansion, TokenSlice item,
                      const InputIndex& index, FlatVector<std::uint8_t>& out);

}  // namespace quillon

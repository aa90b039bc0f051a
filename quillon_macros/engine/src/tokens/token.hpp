// The engine's model of Rust tokens.
//
// A token is a small trivially copyable value: it views its text and, for a
// group, the group's children, both stored in an arena (see utils/text.hpp
// for where they live). A group's children never change once stored: a
// changed group is a new group. Copying a token, a stream or a whole
// subtree therefore copies no text and no children. A token stream being
// built is a vector of tokens; `store_tokens` keeps one as a slice. This
// mirrors what the compiler hands a procedural macro: identifiers (raw ones
// keep their `r#` prefix in the text), single-character punctuation with
// joint/alone spacing, literals kept exactly as written, and delimited groups
// (including the invisible delimiter that macro expansion produces).
//
// Every token carries a span id (utils/span.hpp).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "utils/flat_vector.hpp"
#include "utils/span.hpp"
#include "utils/string_view.hpp"
#include "utils/text.hpp"
#include "utils/traits.hpp"

namespace quillon {

enum class TokenKind : std::uint8_t { Ident, Punct, Literal, Group };
enum class Delimiter : std::uint8_t { Parenthesis, Brace, Bracket, None };
enum class Spacing : std::uint8_t { Alone, Joint };

enum class LiteralKind : std::uint8_t {
  Str,
  RawStr,
  ByteStr,
  RawByteStr,
  CStr,
  RawCStr,
  Byte,
  Char,
  Int,
  Float,
  Unknown,
};

struct TokenTree;
using TokenStream = FlatVector<TokenTree>;

// A view of consecutive tokens: a group's children (in an arena), or a
// stream or part of one. Like `Text`, it owns nothing.
class TokenSlice {
 public:
  constexpr TokenSlice() noexcept = default;
  TokenSlice(const TokenTree* data, std::size_t size) noexcept
      : data_(data), size_(static_cast<std::uint32_t>(size)) {}
  // A view of a stream, valid while the stream is alive and unchanged. A
  // temporary stream converts only for the call it is passed to; assigning
  // one does not compile (store it with `store_tokens` instead).
  TokenSlice(const TokenStream& stream) noexcept;  // NOLINT: implicit
  TokenSlice(const TokenSlice&) noexcept = default;
  TokenSlice& operator=(const TokenSlice&) noexcept = default;
  TokenSlice& operator=(TokenStream&&) = delete;

  QUILLON_INLINE const TokenTree* data() const noexcept { return data_; }
  QUILLON_INLINE std::size_t size() const noexcept { return size_; }
  QUILLON_INLINE bool empty() const noexcept { return size_ == 0; }
  QUILLON_INLINE const TokenTree* begin() const noexcept { return data_; }
  const TokenTree* end() const noexcept;
  const TokenTree& operator[](std::size_t i) const noexcept;
  QUILLON_INLINE const TokenTree& front() const noexcept { return *data_; }
  const TokenTree& back() const noexcept;
  // Tokens [from, to) of this slice.
  TokenSlice sub(std::size_t from, std::size_t to) const noexcept;
  // The same tokens in storage (not only equal ones).
  bool same_as(TokenSlice other) const noexcept {
    return data_ == other.data_ && size_ == other.size_;
  }
  // A stream holding a copy of the tokens.
  TokenStream stream() const;

 private:
  const TokenTree* data_ = nullptr;
  std::uint32_t size_ = 0;
};

struct TokenTree {
  // Identifier, punctuation character or literal as written. The span and
  // the origin are laid out in the padding of the text and of the children
  // (no_unique_address): a token is 40 bytes.
  [[no_unique_address]] Text text;
  SpanId span = kCallSite;
  [[no_unique_address]] TokenSlice children;  // Group only
  // Group only: index of the input group this group was decoded from, or -1.
  // The output encoder hands the host its own group back when the subtree is
  // still identical to that input group.
  std::int32_t origin = -1;
  TokenKind kind = TokenKind::Punct;
  Spacing spacing = Spacing::Alone;       // Punct only
  Delimiter delimiter = Delimiter::None;  // Group only

  QUILLON_INLINE bool is_ident() const { return kind == TokenKind::Ident; }
  // Out of line: called with a word in many places.
  bool is_ident(StringView name) const;
  QUILLON_INLINE bool is_punct() const { return kind == TokenKind::Punct; }
  QUILLON_INLINE bool is_punct(char c) const {
    return kind == TokenKind::Punct && text.size() == 1 && text[0] == c;
  }
  QUILLON_INLINE bool is_joint() const { return spacing == Spacing::Joint; }
  QUILLON_INLINE bool is_literal() const { return kind == TokenKind::Literal; }
  QUILLON_INLINE bool is_group() const { return kind == TokenKind::Group; }
  QUILLON_INLINE bool is_group(Delimiter d) const {
    return kind == TokenKind::Group && delimiter == d;
  }
  QUILLON_INLINE char punct_char() const {
    return text.empty() ? '\0' : text[0];
  }
};

static_assert(kIsTriviallyCopyable<TokenTree>);

QUILLON_INLINE TokenSlice::TokenSlice(const TokenStream& stream) noexcept
    : TokenSlice(stream.data(), stream.size()) {}
QUILLON_INLINE const TokenTree* TokenSlice::end() const noexcept {
  return data_ + size_;
}
QUILLON_INLINE const TokenTree& TokenSlice::operator[](
    std::size_t i) const noexcept {
  return data_[i];
}
QUILLON_INLINE const TokenTree& TokenSlice::back() const noexcept {
  return data_[size_ - 1];
}
QUILLON_INLINE TokenSlice TokenSlice::sub(std::size_t from,
                                          std::size_t to) const noexcept {
  return TokenSlice(data_ + from, to - from);
}
static_assert(sizeof(TokenTree) <= 40);

// Copies `tokens` into the current arena (see utils/text.hpp) and returns
// the stored slice, to be a group's children. An empty stream stores
// nothing.
TokenSlice store_tokens(TokenSlice tokens);
// A stored copy of `tokens` with every token, groups' children included, at
// `span`: what lexing their text again with that one span gives. The depth
// is that of `tokens`, which the lexer and the decoder bound.
TokenSlice store_tokens_at(TokenSlice tokens, SpanId span);
// The tokens `built` holds, kept where they are in the arena: the stream is
// emptied, and its storage now belongs to the slice.
inline TokenSlice keep_tokens(TokenStream&& built) {
  std::size_t size = built.size();
  return TokenSlice(built.release_storage(), size);
}

// Builders append a group's children at the end of the stream they are
// writing, then call this: the tokens from `first` on become the stored
// children of `group` (its other fields kept), which takes their place.
void fold_into_group(TokenStream& stream, std::size_t first, TokenTree group);

// Constructors. Generated tokens default to the call-site span.
TokenTree make_ident(Text text, SpanId span = kCallSite);
TokenTree make_punct(char c, Spacing spacing = Spacing::Alone,
                     SpanId span = kCallSite);
TokenTree make_literal(Text text, SpanId span = kCallSite);
// The children are stored (copied into the current arena).
TokenTree make_group(Delimiter delimiter, TokenSlice children,
                     SpanId span = kCallSite);
TokenTree make_group(Delimiter delimiter,
                     std::initializer_list<TokenTree> children,
                     SpanId span = kCallSite);
// A string literal token whose value is `value`, escaped as Rust requires.
TokenTree make_string_literal(StringView value, SpanId span = kCallSite);
// The same for a value built in place: `quoted_value` holds `"` followed by
// the value. Without anything to escape, its bytes become the literal's text
// (no copy); the builder is left empty either way.
TokenTree finish_string_literal(TextBuilder& quoted_value,
                                SpanId span = kCallSite);
// Appends a multi-character operator such as "::" or "=>" as joint puncts
// (the last one alone).
void append_punct(TokenStream& out, StringView op, SpanId span = kCallSite);

// The characters a single-character punctuation token can be (`'` aside,
// which only starts lifetimes).
bool is_punct_char(char c);

// Identifiers that are Rust keywords (strict and reserved, 2021 edition).
bool is_keyword(StringView ident);

// Literal classification from the literal's written text. `true` and `false`
// are identifiers, not literal tokens.
LiteralKind literal_kind(StringView literal_text);

// The value of a string literal (plain or raw, not byte or C strings) with
// escapes resolved. Returns false when `literal_text` is not such a literal or
// its escapes are malformed.
bool string_literal_value(StringView literal_text, Text& value);

// Structural equality: same kinds, texts and delimiters in the same nesting.
// Spans, spacing and origins are ignored.
bool tokens_equal(const TokenTree& a, const TokenTree& b);
bool tokens_equal(TokenSlice a, TokenSlice b);

// Exact identity, spans and spacing included (origins ignored).
bool tokens_identical(const TokenTree& a, const TokenTree& b);
bool tokens_identical(TokenSlice a, TokenSlice b);

// The span range from the first to the last token of `tokens`, looking
// through nothing (a group counts as one token with its own span). An empty
// stream gives the call site.
SpanRange span_range_of(TokenSlice tokens);

}  // namespace quillon

// Rust source text to tokens, as the compiler would hand them to a macro:
// comments dropped, doc comments turned into `#[doc = "..."]` attributes,
// multi-character operators split into joint single-character puncts,
// lifetimes as a joint `'` followed by an identifier.
#pragma once

#include <cstdint>

#include "diagnostics/diagnostic.hpp"
#include "tokens/token.hpp"
#include "utils/string_view.hpp"

namespace quillon {

// 1-based line and column (the column counts characters, like rustc). A
// span's end is the position just past its last character.
struct SourceLocation {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

// Where each span id the lexer assigned points in the source.
class SourceMap {
 public:
  // Span ids handed out start at `first_id` (id 0 is the call site).
  explicit SourceMap(SpanId first_id = 1) : first_id_(first_id) {}
  SpanId add(SourceLocation start, SourceLocation end);
  // Moves the end of a span handed out earlier (a group's span is reserved
  // at its opening delimiter, so ids follow source order).
  void set_end(SpanId id, SourceLocation end);
  // False for ids this map did not hand out.
  bool lookup(SpanId id, SourceLocation& start, SourceLocation& end) const;
  // Where span `id` starts; line and column 0 for ids this map did not hand
  // out. A lex error's span starts where the error is.
  SourceLocation start_of(SpanId id) const {
    SourceLocation start, end;
    lookup(id, start, end);
    return start;
  }
  SpanId next_id() const {
    return first_id_ + static_cast<SpanId>(ranges_.size());
  }

 private:
  struct Range {
    SourceLocation start, end;
  };
  SpanId first_id_;
  FlatVector<Range> ranges_;  // arena storage (utils/text.hpp)
};

// Lexes `source`. Each token gets a fresh span id from `spans`; a group's
// span covers its delimiters. Returns false on malformed input (unterminated
// literal or comment, unbalanced delimiter, unknown character, nesting deeper
// than kMaxNesting, the last of kind TooDeep) and, when `error` is given,
// sets it to the message, at a span of `spans` that starts where the error
// is (`spans.start_of(error->span.start)`).
bool lex(StringView source, SourceMap& spans, TokenStream& out,
         DiagnosticMessage* error = nullptr);

// Lexes `source` giving every token the span `span` (used for the contents
// of string literals, whose tokens point at the literal); an error is at
// `span` too. Both lexers append to `out`; room reserved in an empty `out`
// is where the tokens are built.
bool lex_with_span(StringView source, SpanId span, TokenStream& out,
                   DiagnosticMessage* error = nullptr);

// True when `text` is well-formed UTF-8, as every token text must be: the
// lexer accepts nothing else, and token texts reach the compiler as Rust
// strings.
bool is_utf8(StringView text);

// True when `text` is one identifier as the compiler hands it to a macro:
// an identifier (`_` and keywords included, XID rules beyond ASCII) or a raw
// identifier `r#name`, except `r#_`, `r#crate`, `r#self`, `r#super` and
// `r#Self`; and `$crate`, which the compiler hands over as an identifier
// from inside a declarative macro. Invalid UTF-8 is no identifier.
bool is_identifier(StringView text);

// True when `text` is exactly one literal token, nothing before or after
// it, or a `-` directly followed by one integer or float literal: the
// compiler's literals of negative numbers are written so (`-1`, `-1.5f64`).
// `true` and `false` are identifiers, not literals; invalid UTF-8 is no
// literal.
bool is_one_literal(StringView text);

}  // namespace quillon

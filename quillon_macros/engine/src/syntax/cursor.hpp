// Cursor over a token stream, and the state every parser of the syntax
// facility shares.
//
// Parsers have the shape `bool parse_x(Cursor&, X& out)`: on failure they
// record the first error in the cursor's shared context and return false.
// Nothing throws. A cursor over a group's contents shares the context of the
// cursor it was made from, so one error slot and one depth counter serve a
// whole parse.
#pragma once

#include <cstddef>

#include "diagnostics/diagnostic.hpp"
#include "tokens/token.hpp"
#include "utils/messages.hpp"
#include "utils/string_view.hpp"

namespace quillon {

// The state a parse shares: its first error (a syntax error, or one of kind
// TooDeep when the input nests deeper than `kMaxNesting`) and its depth.
struct ParseContext {
  bool failed = false;
  DiagnosticMessage error;
  int depth = 0;
};

class Cursor {
 public:
  // `end_span` is where "unexpected end of input" errors point: the span of
  // the enclosing group, or the call site at top level.
  Cursor(TokenSlice tokens, ParseContext& context, SpanId end_span = kCallSite)
      : tokens_(tokens), context_(&context), end_span_(end_span) {}

  // A cursor over the children of `group`, sharing this cursor's context.
  Cursor enter(const TokenTree& group) const;

  QUILLON_INLINE bool at_end() const { return pos_ >= tokens_.size(); }
  QUILLON_INLINE std::size_t position() const { return pos_; }
  void reset(std::size_t position) { pos_ = position; }
  std::size_t remaining() const { return at_end() ? 0 : tokens_.size() - pos_; }
  TokenSlice tokens() const { return tokens_; }
  SpanId end_span() const { return end_span_; }
  ParseContext& context() const { return *context_; }

  // The token `ahead` places after the current one, or nullptr past the end.
  QUILLON_INLINE const TokenTree* peek(std::size_t ahead = 0) const {
    std::size_t i = pos_ + ahead;
    return i < tokens_.size() ? &tokens_[i] : nullptr;
  }
  // Consumes and returns the current token. Call only when !at_end().
  QUILLON_INLINE const TokenTree& next() { return tokens_[pos_++]; }
  // Consumes the current token and returns it as a one-token view. Call
  // only when !at_end().
  QUILLON_INLINE TokenSlice take() {
    ++pos_;
    return tokens_.sub(pos_ - 1, pos_);
  }

  // The token tests below index the stream directly: a token's address is
  // never null, so they test the index alone.
  QUILLON_INLINE bool peek_ident(std::size_t ahead = 0) const {
    std::size_t i = pos_ + ahead;
    return i < tokens_.size() && tokens_[i].is_ident();
  }
  // Out of line, as `syntax_detail::is_ident_named`: called in many places.
  bool peek_ident(StringView name, std::size_t ahead = 0) const;
  QUILLON_INLINE bool peek_punct(char c, std::size_t ahead = 0) const {
    std::size_t i = pos_ + ahead;
    return i < tokens_.size() && tokens_[i].is_punct(c);
  }
  QUILLON_INLINE bool peek_group(Delimiter d, std::size_t ahead = 0) const {
    std::size_t i = pos_ + ahead;
    return i < tokens_.size() && tokens_[i].is_group(d);
  }
  QUILLON_INLINE bool peek_literal(std::size_t ahead = 0) const {
    std::size_t i = pos_ + ahead;
    return i < tokens_.size() && tokens_[i].is_literal();
  }
  // A multi-character operator such as "::", "->", "=>", "..=": the puncts
  // must follow each other with joint spacing on all but the last.
  bool peek_op(StringView op, std::size_t ahead = 0) const;
  // A lifetime `'a`: a joint `'` followed by an identifier, or an invisible
  // group holding exactly one lifetime (a forwarded `$l:lifetime`).
  bool peek_lifetime(std::size_t ahead = 0) const {
    return lifetime_size(ahead) != 0;
  }
  // The number of tokens the lifetime at `ahead` takes: 2, or 1 for a group;
  // 0 when there is none.
  std::size_t lifetime_size(std::size_t ahead = 0) const;

  // Consumes the operator when it is next; appends its tokens to `out` when
  // given.
  bool eat_op(StringView op, TokenStream* out = nullptr);
  bool eat_punct(char c, TokenStream* out = nullptr);
  bool eat_ident(StringView name, TokenStream* out = nullptr);
  bool eat_lifetime(TokenStream* out = nullptr);

  // Tokens [from, to) of this cursor's stream, viewed where they are (`to`
  // is clamped to the end).
  TokenSlice range(std::size_t from, std::size_t to) const;

  // The span of the current token, or the end span when at the end.
  SpanRange current_span() const;

  // Records `message`, its holes filled by `argument`, at the current
  // token (or at `span`) and returns false. Only the first error of a parse
  // is kept; later ones are not formatted.
  bool fail(MessageWithHoles<0> message) const;
  bool fail(MessageWithHoles<1> message, StringView argument) const;
  bool fail_at(MessageWithHoles<0> message, SpanRange span) const;
  // Fails with "expected <what>" at the current token, or with
  // "unexpected end of input, expected <what>" at the end; `what` names the
  // token or the construct, such as "`,`" or "type".
  bool fail_expected(StringView what) const;

 private:
  void record(Text message, SpanRange span) const;

  TokenSlice tokens_;
  ParseContext* context_;
  SpanId end_span_;
  std::size_t pos_ = 0;
};

// Bounds recursion: construct at the start of every recursive parse step and
// check `ok()`; when the nesting limit is exceeded the guard records a
// too-deep error at the current token.
class DepthGuard {
 public:
  explicit DepthGuard(const Cursor& cursor);
  ~DepthGuard() { --context_->depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  bool ok() const { return ok_; }

 private:
  ParseContext* context_;
  bool ok_;
};

}  // namespace quillon

/*
 * Tests, consumes and reports on a token slice through one moving position. The peek functions
 * leave the position alone, and the eat functions test before they consume, so a false result
 * leaves both the cursor and the output stream's tokens as they were. Errors and nesting depth go
 * to the ParseContext that a cursor hands on through enter, so an error met inside a group also
 * stops later ones outside it from being recorded.
 */
#include "syntax/cursor.hpp"

#include "syntax/parse_support.hpp"

namespace quillon {

// The new cursor starts at position 0 and takes the group's span as its end span, so running out
// of tokens inside points at the group. This cursor does not move.
Cursor Cursor::enter(const TokenTree& group) const {
  return Cursor(group.children, *context_, group.span);
}

bool Cursor::peek_op(StringView op, std::size_t ahead) const {
  std::size_t first = pos_ + ahead;
  // The subtraction cannot wrap, because first is already known to be below the size. With 5
  // tokens and first at 4, "::" needs 2 but only 1 is left, so the answer is false.
  if (op.empty() || first >= tokens_.size() ||
      op.size() > tokens_.size() - first) {
    return false;
  }
  // A punct's text is its one character.
  const TokenTree* t = tokens_.data() + first;
  for (std::size_t i = 0; i < op.size(); ++i) {
    if (t[i].kind != TokenKind::Punct || t[i].text[0] != op[i]) return false;
    // The last punct's spacing is not looked at, so ".." also matches the start of "..=". Callers
    // that tell them apart must ask for the longer one.
    if (i + 1 < op.size() && t[i].spacing != Spacing::Joint) return false;
  }
  return true;
}

namespace syntax_detail {

bool is_ident_named(const TokenTree& token, StringView name) {
  // The lengths first: the words asked about mostly differ in length from
  // the identifier, and then the bytes need no comparison call.
  return token.kind == TokenKind::Ident && token.text.size() == name.size() &&
         StringView(token.text) == name;
}

}  // namespace syntax_detail

bool Cursor::peek_ident(StringView name, std::size_t ahead) const {
  std::size_t i = pos_ + ahead;
  return i < tokens_.size() && syntax_detail::is_ident_named(tokens_[i], name);
}

namespace cursor_detail {

// Accepts null for either token, so results of peek can be passed without a bounds check.
bool is_lifetime_pair(const TokenTree* quote, const TokenTree* name) {
  return quote && quote->is_punct('\'') && quote->is_joint() && name &&
         name->is_ident();
}

}  // namespace cursor_detail

std::size_t Cursor::lifetime_size(std::size_t ahead) const {
  const TokenTree* t = peek(ahead);
  if (cursor_detail::is_lifetime_pair(t, peek(ahead + 1))) return 2;
  // Forwarding a fragment again may wrap it again: look through every layer.
  while (t && t->is_group(Delimiter::None) && t->children.size() == 1) {
    t = &t->children[0];
  }
  // The loop stops at the first layer without exactly one child; a lifetime there is two children.
  // However deep the layers, the caller consumes one token, the outermost group.
  if (!t || !t->is_group(Delimiter::None) || t->children.size() != 2) return 0;
  return cursor_detail::is_lifetime_pair(&t->children[0], &t->children[1]) ? 1
                                                                           : 0;
}

bool Cursor::eat_op(StringView op, TokenStream* out) {
  if (!peek_op(op)) return false;
  // An empty stream (an operator a node keeps on its own) is sized once; a
  // stream that already holds tokens grows as it would.
  if (out && out->empty()) out->reserve(op.size());
  for (std::size_t i = 0; i < op.size(); ++i) {
    const TokenTree& t = next();
    if (out) out->push_back(t);
  }
  return true;
}

bool Cursor::eat_punct(char c, TokenStream* out) {
  if (!peek_punct(c)) return false;
  const TokenTree& t = next();
  if (out) out->push_back(t);
  return true;
}

bool Cursor::eat_lifetime(TokenStream* out) {
  std::size_t size = lifetime_size();
  if (out && out->empty()) out->reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    const TokenTree& t = next();
    if (out) out->push_back(t);
  }
  return size != 0;
}

bool Cursor::eat_ident(StringView name, TokenStream* out) {
  if (!peek_ident(name)) return false;
  const TokenTree& t = next();
  if (out) out->push_back(t);
  return true;
}

TokenSlice Cursor::range(std::size_t from, std::size_t to) const {
  if (to > tokens_.size()) to = tokens_.size();
  // Also covers a start past the end, since the end was clamped first.
  if (from >= to) return {};
  return tokens_.sub(from, to);
}

SpanRange Cursor::current_span() const {
  if (at_end()) return SpanRange::of(end_span_);
  return SpanRange::of(tokens_[pos_].span);
}

// Overwrites whatever error is there, so callers check failed first. It is const because it writes
// only through the context pointer.
void Cursor::record(Text message, SpanRange span) const {
  context_->failed = true;
  context_->error.text = message;
  context_->error.span = span;
  context_->error.kind = DiagnosticKind::Error;
}

bool Cursor::fail(MessageWithHoles<0> message) const {
  return fail_at(message, current_span());
}

bool Cursor::fail(MessageWithHoles<1> message, StringView argument) const {
  if (!context_->failed)
    record(format_message(message, argument), current_span());
  return false;
}

bool Cursor::fail_at(MessageWithHoles<0> message, SpanRange span) const {
  if (!context_->failed) record(format_message(message), span);
  return false;
}

bool Cursor::fail_expected(StringView what) const {
  if (at_end()) return fail(MessageId::ExpectedAtEnd, what);
  return fail(MessageId::Expected, what);
}

DepthGuard::DepthGuard(const Cursor& cursor)
    : context_(&cursor.context()), ok_(true) {
  // Counts even when the limit is passed, because the destructor decrements in either case.
  if (++context_->depth > kMaxNesting) {
    ok_ = false;
    if (!context_->failed) {
      cursor.fail(MessageId::TooDeep);
      // Must follow fail, which sets the kind to Error. Inside the check, it cannot relabel an
      // earlier error.
      context_->error.kind = DiagnosticKind::TooDeep;
    }
  }
}

}  // namespace quillon

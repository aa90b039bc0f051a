// A small quasi-quoting builder for generated tokens.
//
//   static constinit QuoteTemplate serialize_impl(
//       "impl #params ::serde::Serialize for #name");
//   quote(serialize_impl, {{"params", &p}, {"name", &n}})
//
// The template is lexed with every token at `span` (the call site unless
// given). `#name` is replaced by the bound tokens (which keep their own
// spans); `#` before anything other than a bound name, such as `#[...]`,
// stays a `#` token. An unbound `#name` is an internal fault (it is a bug in
// the engine, not in user input): it throws (`throw_internal_fault`), and
// the C ABI turns that into a failed expansion.
//
// A QuoteTemplate is data: its text, and its tokens once lexed. It is lexed
// once per program, the first time it expands (under a lock, so several
// threads may expand macros at once), and its tokens are copied on every
// call. Their texts and groups live in the permanent token arena, never in
// the arena of the call that happened to run first; a group without a
// placeholder inside is shared by every call rather than copied.
// `quote("...")` lexes the text on every call, into the current arena; it is
// for templates that are not known at compile time.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "tokens/token.hpp"
#include "utils/string_view.hpp"

namespace quillon {

// `#name` in a template stands for `tokens`. A binding made from a null
// stream is a fault of the caller, reported when the template expands.
struct QuoteBinding {
  QuoteBinding(StringView name, TokenSlice tokens)
      : name(name), tokens(tokens) {}
  QuoteBinding(StringView name, const TokenStream* tokens)
      : name(name),
        tokens(tokens ? TokenSlice(*tokens) : TokenSlice()),
        missing(!tokens) {}
  QuoteBinding(StringView name, const TokenSlice* tokens)
      : name(name), tokens(tokens ? *tokens : TokenSlice()), missing(!tokens) {}
  QuoteBinding(StringView name, std::nullptr_t) : name(name), missing(true) {}

  StringView name;
  TokenSlice tokens;
  bool missing = false;
};

// A template known when the engine is compiled. Define it with static
// storage (`static constinit` in the function that expands it): it is
// constant-initialized, so it costs no guard, and it must outlive its tokens'
// first use.
class QuoteTemplate {
 public:
  explicit constexpr QuoteTemplate(StringView text) : text_(text) {}
  QuoteTemplate(const QuoteTemplate&) = delete;
  QuoteTemplate& operator=(const QuoteTemplate&) = delete;

  StringView text() const { return text_; }
  // The template's tokens, all at the call site, lexed into the permanent
  // token arena the first time. Throws an internal fault when the text does
  // not lex (on every call: it is lexed again each time).
  TokenSlice tokens() const;

 private:
  StringView text_;
  // Set, with release order, once `tokens_` holds the lexed tokens; read
  // with acquire order (quote.cpp), so a template costs no <atomic>.
  mutable bool lexed_ = false;
  mutable TokenSlice tokens_;
};

// Appends the template's tokens to `out` with the bindings substituted, the
// template's own tokens at `span`.
void quote_into(TokenStream& out, const QuoteTemplate& source,
                std::initializer_list<QuoteBinding> bindings = {},
                SpanId span = kCallSite);
TokenStream quote(const QuoteTemplate& source,
                  std::initializer_list<QuoteBinding> bindings = {},
                  SpanId span = kCallSite);

TokenStream quote(StringView template_text,
                  std::initializer_list<QuoteBinding> bindings = {},
                  SpanId span = kCallSite);
void quote_into(TokenStream& out, StringView template_text,
                std::initializer_list<QuoteBinding> bindings = {},
                SpanId span = kCallSite);

}  // namespace quillon

// A small quasi-quoting builder for generated tokens.
//
//   quote<"impl #params ::serde::Serialize for #name">({{"params", &p},
//                                                      {"name", &n}})
//
// The template is lexed with every token at `span` (the call site unless
// given). `#name` is replaced by the bound tokens (which keep their own
// spans); `#` before anything other than a bound name, such as `#[...]`,
// stays a `#` token. An unbound `#name` is an internal fault (it is a bug in
// the engine, not in user input) and throws std::logic_error, which the C ABI
// turns into a failed expansion.
//
// `quote<"...">` lexes its template once per program, the first time it
// runs (a function-local static, so several threads may expand macros at
// once), and copies the lexed tokens on every call. Their texts and groups
// live in the permanent token arena, never in the arena of the call that
// happened to run first; a group without a placeholder inside is shared by
// every call rather than copied. `quote("...")` lexes the text on every call,
// into the current arena; it is for templates that are not known at compile
// time.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "tokens/token.hpp"

namespace quillon {

// `#name` in a template stands for `tokens`. A binding made from a null
// stream is a fault of the caller, reported when the template expands.
struct QuoteBinding {
  QuoteBinding(std::string_view name, TokenSlice tokens)
      : name(name), tokens(tokens) {}
  QuoteBinding(std::string_view name, const TokenStream* tokens)
      : name(name),
        tokens(tokens ? TokenSlice(*tokens) : TokenSlice()),
        missing(!tokens) {}
  QuoteBinding(std::string_view name, const TokenSlice* tokens)
      : name(name), tokens(tokens ? *tokens : TokenSlice()), missing(!tokens) {}
  QuoteBinding(std::string_view name, std::nullptr_t)
      : name(name), missing(true) {}

  std::string_view name;
  TokenSlice tokens;
  bool missing = false;
};

// A lexed template, all of its tokens at the call site.
class QuoteTemplate {
 public:
  // Throws std::logic_error when `text` does not lex. The tokens' texts go
  // to the current token arena.
  explicit QuoteTemplate(std::string_view text);

  // The same, the texts in the permanent token arena: for a template kept for
  // the whole process.
  struct Permanent {};
  QuoteTemplate(Permanent, std::string_view text);

  // Appends the template's tokens to `out` with the bindings substituted,
  // the template's own tokens at `span`.
  void expand_into(TokenStream& out,
                   std::initializer_list<QuoteBinding> bindings,
                   SpanId span) const;

 private:
  TokenStream tokens_;
};

// The text of a template as a template argument: `quote<"a #b">(...)`.
template <std::size_t N>
struct QuoteText {
  char chars[N];
  // Implicit, so that a string literal is the template argument.
  constexpr QuoteText(const char (&text)[N]) {  // NOLINT
    for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
  }
  constexpr std::string_view view() const { return {chars, N - 1}; }
};

// The lexed template of `Source`, shared by every call of that template.
template <QuoteText Source>
const QuoteTemplate& quote_template() {
  static const QuoteTemplate lexed(QuoteTemplate::Permanent{}, Source.view());
  return lexed;
}

template <QuoteText Source>
void quote_into(TokenStream& out,
                std::initializer_list<QuoteBinding> bindings = {},
                SpanId span = kCallSite) {
  quote_template<Source>().expand_into(out, bindings, span);
}

template <QuoteText Source>
TokenStream quote(std::initializer_list<QuoteBinding> bindings = {},
                  SpanId span = kCallSite) {
  TokenStream out;
  quote_template<Source>().expand_into(out, bindings, span);
  return out;
}

TokenStream quote(std::string_view template_text,
                  std::initializer_list<QuoteBinding> bindings = {},
                  SpanId span = kCallSite);
void quote_into(TokenStream& out, std::string_view template_text,
                std::initializer_list<QuoteBinding> bindings = {},
                SpanId span = kCallSite);

}  // namespace quillon

// A small quasi-quoting builder for generated tokens.
//
//   quote("impl #params ::serde::Serialize for #name", {{"params", p},
//                                                       {"name", n}})
//
// The template is lexed with every token at `span` (the call site unless
// given). `#name` is replaced by the bound tokens (which keep their own
// spans); `#` before anything other than a bound name, such as `#[...]`,
// stays a `#` token. An unbound `#name` is an internal fault (it is a bug in
// the engine, not in user input) and throws std::logic_error, which the C ABI
// turns into a failed expansion.
#pragma once

#include <initializer_list>
#include <string_view>
#include <utility>

#include "tokens/token.hpp"

namespace quillon {

struct QuoteBinding {
  std::string_view name;
  const TokenStream* tokens;
};

TokenStream quote(std::string_view template_text,
                  std::initializer_list<QuoteBinding> bindings = {},
                  SpanId span = kCallSite);
void quote_into(TokenStream& out, std::string_view template_text,
                std::initializer_list<QuoteBinding> bindings = {},
                SpanId span = kCallSite);

}  // namespace quillon

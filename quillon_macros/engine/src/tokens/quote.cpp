#include "tokens/quote.hpp"

#include <stdexcept>
#include <string>

#include "tokens/lexer.hpp"

namespace quillon {

// Helpers live in a named namespace: the crate build compiles every engine
// source as one translation unit.
namespace quote_detail {

const TokenStream* find_binding(std::initializer_list<QuoteBinding> bindings,
                                std::string_view name) {
  for (const QuoteBinding& b : bindings) {
    if (b.name == name) return b.tokens;
  }
  return nullptr;
}

// Templates are engine code, so their nesting is shallow; recursion over
// them is fine.
void substitute(TokenStream& in, TokenStream& out,
                std::initializer_list<QuoteBinding> bindings) {
  for (std::size_t i = 0; i < in.size(); ++i) {
    TokenTree& t = in[i];
    if (t.is_punct('#') && i + 1 < in.size() && in[i + 1].is_ident()) {
      const std::string& name = in[i + 1].text;
      const TokenStream* bound = find_binding(bindings, name);
      if (!bound) {
        throw std::logic_error("quote: no binding for #" + name);
      }
      out.insert(out.end(), bound->begin(), bound->end());
      ++i;
      continue;
    }
    if (t.is_group()) {
      TokenStream children = std::move(t.children);
      t.children.clear();
      substitute(children, t.children, bindings);
    }
    out.push_back(std::move(t));
  }
}

}  // namespace quote_detail

void quote_into(TokenStream& out, std::string_view template_text,
                std::initializer_list<QuoteBinding> bindings, SpanId span) {
  TokenStream lexed;
  LexError error;
  if (!lex_with_span(template_text, span, lexed, &error)) {
    throw std::logic_error("quote: template does not lex (" + error.message +
                           "): " + std::string(template_text));
  }
  for (const QuoteBinding& b : bindings) {
    if (!b.tokens) {
      throw std::logic_error("quote: null binding for #" + std::string(b.name));
    }
  }
  quote_detail::substitute(lexed, out, bindings);
}

TokenStream quote(std::string_view template_text,
                  std::initializer_list<QuoteBinding> bindings, SpanId span) {
  TokenStream out;
  quote_into(out, template_text, bindings, span);
  return out;
}

}  // namespace quillon

#include "tokens/quote.hpp"

// The flag of a lexed template needs only an acquire load and a release
// store: the compiler's builtins where there are some, since <atomic> costs
// the unity unit that includes this file about 7 % of its parsing (it
// brings the waiting and timing machinery of C++20).
#if !defined(__GNUC__)
#include <atomic>
#endif

#include "tokens/lexer.hpp"

namespace quillon {

// Helpers live in a named namespace: the crate build compiles every engine
// source as one translation unit.
namespace quote_detail {

const TokenSlice* find_binding(std::initializer_list<QuoteBinding> bindings,
                               StringView name) {
  for (const QuoteBinding& b : bindings) {
    if (b.name == name) return &b.tokens;
  }
  return nullptr;
}

bool is_placeholder(TokenSlice in, std::size_t i) {
  return in[i].is_punct('#') && i + 1 < in.size() && in[i + 1].is_ident();
}

// The tokens bound to the placeholder at `in[i]`.
TokenSlice bound_tokens(TokenSlice in, std::size_t i,
                        std::initializer_list<QuoteBinding> bindings) {
  StringView name = in[i + 1].text;
  const TokenSlice* bound = find_binding(bindings, name);
  if (!bound) throw_internal_fault("quote: no binding for #", name);
  return *bound;
}

// The number of tokens `substitute` appends for `in` at its own level (an
// unbound name counts as none; `substitute` reports it).
std::size_t substituted_size(TokenSlice in,
                             std::initializer_list<QuoteBinding> bindings) {
  std::size_t size = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (is_placeholder(in, i)) {
      const TokenSlice* bound = find_binding(bindings, in[i + 1].text);
      if (bound) size += bound->size();
      ++i;
    } else {
      ++size;
    }
  }
  return size;
}

// Whether `in` holds a placeholder at any depth.
bool has_placeholder(TokenSlice in) {
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (is_placeholder(in, i)) return true;
    if (in[i].is_group() && has_placeholder(in[i].children)) return true;
  }
  return false;
}

// Copies the template `in` to `out` with placeholders replaced. A group is
// built at the end of `out` and then stored; a group without placeholders
// at the template's own span shares the template's children. Templates are
// engine code and the lexer bounds their nesting; recursion over them is
// fine.
void substitute(TokenSlice in, TokenStream& out,
                std::initializer_list<QuoteBinding> bindings, SpanId span) {
  for (std::size_t i = 0; i < in.size(); ++i) {
    const TokenTree& t = in[i];
    if (is_placeholder(in, i)) {
      TokenSlice bound = bound_tokens(in, i, bindings);
      out.insert(out.end(), bound.begin(), bound.end());
      ++i;
      continue;
    }
    if (t.is_group()) {
      TokenTree group = t;
      group.span = span;
      if (span == kCallSite && !has_placeholder(t.children)) {
        out.push_back(group);
      } else {
        std::size_t first = out.size();
        substitute(t.children, out, bindings, span);
        fold_into_group(out, first, group);
      }
      continue;
    }
    out.push_back(t);
    out.back().span = span;
  }
}

#if defined(__GNUC__)
bool load_acquire(bool& flag) {
  return __atomic_load_n(&flag, __ATOMIC_ACQUIRE);
}
void store_release(bool& flag, bool value) {
  __atomic_store_n(&flag, value, __ATOMIC_RELEASE);
}
#else
bool load_acquire(bool& flag) {
  return std::atomic_ref<bool>(flag).load(std::memory_order_acquire);
}
void store_release(bool& flag, bool value) {
  std::atomic_ref<bool>(flag).store(value, std::memory_order_release);
}
#endif

// Appends `tokens` to `out` with the bindings substituted.
void expand_into(TokenSlice tokens, TokenStream& out,
                 std::initializer_list<QuoteBinding> bindings, SpanId span) {
  for (const QuoteBinding& b : bindings) {
    if (b.missing) {
      throw_internal_fault("quote: null binding for #", b.name);
    }
  }
  if (out.empty()) out.reserve(substituted_size(tokens, bindings));
  substitute(tokens, out, bindings, span);
}

[[noreturn, gnu::cold]] void fail_to_lex(const DiagnosticMessage& error,
                                         StringView text) {
  throw_internal_fault("quote: template does not lex (", error.text,
                       "): ", text);
}

}  // namespace quote_detail

TokenSlice QuoteTemplate::tokens() const {
  if (quote_detail::load_acquire(lexed_)) return tokens_;
  DiagnosticMessage error;
  bool lexed = false;
  {
    // Serialises the first uses of every template, and stores the tokens
    // for the whole process.
    PermanentTokenArenaLock permanent;
    if (lexed_) return tokens_;
    TokenStream stream;
    lexed = lex_with_span(text_, kCallSite, stream, &error);
    if (lexed) {
      // A copy of the exact size: the stream's room held every token of
      // the open groups while it lexed, far more than the few top-level
      // tokens left, and goes back now rather than stay for the process.
      tokens_ = store_tokens(stream);
      quote_detail::store_release(lexed_, true);
    }
  }
  if (!lexed) quote_detail::fail_to_lex(error, text_);
  return tokens_;
}

void quote_into(TokenStream& out, const QuoteTemplate& source,
                std::initializer_list<QuoteBinding> bindings, SpanId span) {
  quote_detail::expand_into(source.tokens(), out, bindings, span);
}

TokenStream quote(const QuoteTemplate& source,
                  std::initializer_list<QuoteBinding> bindings, SpanId span) {
  TokenStream out;
  quote_detail::expand_into(source.tokens(), out, bindings, span);
  return out;
}

void quote_into(TokenStream& out, StringView template_text,
                std::initializer_list<QuoteBinding> bindings, SpanId span) {
  TokenStream tokens;
  DiagnosticMessage error;
  if (!lex_with_span(template_text, kCallSite, tokens, &error)) {
    quote_detail::fail_to_lex(error, template_text);
  }
  quote_detail::expand_into(tokens, out, bindings, span);
}

TokenStream quote(StringView template_text,
                  std::initializer_list<QuoteBinding> bindings, SpanId span) {
  TokenStream out;
  quote_into(out, template_text, bindings, span);
  return out;
}

}  // namespace quillon

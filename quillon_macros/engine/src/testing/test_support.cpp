#include "testing/test_support.hpp"

#include <gtest/gtest.h>

namespace quillon::testing {

TokenStream tokens_of(std::string_view source, SourceMap* spans) {
  SourceMap local;
  LexError error;
  TokenStream out;
  if (!lex(source, spans ? *spans : local, out, &error)) {
    ADD_FAILURE() << "lex error: " << error.message << " at " << error.at.line
                  << ":" << error.at.column << " in: " << source;
  }
  return out;
}

std::string text_of(const TokenStream& tokens) { return print_tokens(tokens); }

std::string normalized(std::string_view source) {
  return text_of(tokens_of(source));
}

std::vector<CompileError> compile_errors_in(const TokenStream& tokens) {
  std::vector<CompileError> errors;
  for (std::size_t i = 0; i + 7 < tokens.size(); ++i) {
    if (!tokens[i].is_punct(':') || !tokens[i + 1].is_punct(':') ||
        !tokens[i + 2].is_ident("core") ||
        !tokens[i + 5].is_ident("compile_error") ||
        !tokens[i + 6].is_punct('!') ||
        !tokens[i + 7].is_group(Delimiter::Brace) ||
        tokens[i + 7].children.size() != 1) {
      continue;
    }
    std::string message;
    const TokenTree& literal = tokens[i + 7].children[0];
    if (!string_literal_value(literal.text, message)) continue;
    errors.push_back({message, {tokens[i].span, literal.span}});
    i += 7;
  }
  return errors;
}

std::string location_of(const SourceMap& spans, SpanId span) {
  if (span == kCallSite) return "call site";
  SourceLocation start, end;
  if (!spans.lookup(span, start, end)) return "?";
  return std::to_string(start.line) + ":" + std::to_string(start.column);
}

}  // namespace quillon::testing

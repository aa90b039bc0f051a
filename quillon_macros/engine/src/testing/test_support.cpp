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

}  // namespace quillon::testing

// Helpers shared by the engine's tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tokens/lexer.hpp"
#include "tokens/printer.hpp"
#include "tokens/token.hpp"

namespace quillon::testing {

// Lexes `source` with fresh span ids (1, 2, ...) recorded in `spans` when
// given; a lex error fails the current test.
TokenStream tokens_of(std::string_view source, SourceMap* spans = nullptr);

// print_tokens of the tokens, for comparing against expected source text
// that was itself normalised through tokens_of.
std::string text_of(const TokenStream& tokens);

// Normalises source text: lexes and prints it back.
std::string normalized(std::string_view source);

// A `::core::compile_error! { "..." }` invocation found in macro output.
struct CompileError {
  std::string message;
  SpanRange span;  // start: the first token's span; end: the literal's span
};

// Every compile-error invocation at the top level of `tokens`, in order.
std::vector<CompileError> compile_errors_in(const TokenStream& tokens);

// "line:column" of where `span` starts in `spans`, or "call site" for span 0
// and "?" for unknown ids.
std::string location_of(const SourceMap& spans, SpanId span);

}  // namespace quillon::testing

// Helpers shared by the engine's tests.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace quillon::testing

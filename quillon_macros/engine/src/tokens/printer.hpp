// Tokens to text. The output lexes back to the same tokens (spacing
// included: a joint punct is followed directly by the next token).
#pragma once

#include "tokens/token.hpp"

namespace quillon {

// One space between tokens, none after a joint punct; groups print their
// delimiters (invisible groups print only their contents).
// The text goes to the current arena.
Text print_tokens(TokenSlice tokens);
// Appends a run of a stream, printed as the stream of those tokens alone.
// The text goes to the current arena, as printing for the compiler does.
void print_token_run(TokenSlice tokens, TextBuilder& out);

// As print_tokens, but without the spaces that are not needed to lex the text
// back: `::quillon::As::<Vec<::quillon::Same>>`. Used for types and paths
// written into string literals.
Text print_tokens_compact(TokenSlice tokens);
void print_tokens_compact(TokenSlice tokens, TextBuilder& out);

}  // namespace quillon

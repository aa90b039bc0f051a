// An expansion as one token stream, for the tools and the tests: the
// library hands its expansions to the boundary as splices over the item
// (tokens/expansion.hpp), and these functions apply them.
#pragma once

#include "macros/entries.hpp"
#include "tokens/expansion.hpp"
#include "tokens/token.hpp"

namespace quillon {

// Whether every token of `item`, at any depth, carries a span id of its own
// (and none the call site): then an expansion may splice into it.
ItemSpans item_spans_of(TokenSlice item);

// The tokens of `expansion` of `item`: the item with the splices applied
// (groups with a splice inside them rebuilt, spans, delimiters and origins
// kept), then the expansion's own tokens. A splice that names no token of
// the item is a fault of the engine (thrown).
TokenStream expansion_tokens(const Expansion& expansion, TokenSlice item);

// The macros of macros/entries.hpp with their result as one token stream:
// splices when the item's spans allow them (item_spans_of), applied.
TokenStream expand_macro(MacroId id, TokenSlice args, TokenSlice item);
TokenStream skip_serializing_none(TokenSlice args, TokenSlice item);
TokenStream serde_as(TokenSlice args, TokenSlice item);
TokenStream apply(TokenSlice args, TokenSlice item);

}  // namespace quillon

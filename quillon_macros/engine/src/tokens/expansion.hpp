// What a macro hands back: the item it was given with a few edits, followed
// by tokens of its own, or only tokens of its own.
//
// An attribute macro that rewrites a few field attributes leaves almost all
// of its item as it was. Instead of building the whole item again, it records
// its edits as splices over the input item: each splice names input tokens
// by span id and says what stands there instead. The boundary then writes
// the untouched input back as references to the host's own tokens and
// groups, and only the spliced tokens as new ones.
#pragma once

#include <cstdint>

#include "tokens/token.hpp"
#include "utils/flat_vector.hpp"

namespace quillon {

// One edit of the input item. `first` is the span id of an input token;
// the tokens go in before it. When `last` is not the call site, the input
// tokens from `first` to `last` (siblings in one token run, groups with
// everything inside them) are dropped, and the tokens stand in their place.
struct Splice {
  SpanId first = kCallSite;
  SpanId last = kCallSite;
  TokenSlice tokens;

  bool replaces() const { return last != kCallSite; }
};

// Whether the span ids of an item can name its tokens: an edit names the
// tokens it replaces by span id, so the ids must be unique (and not the call
// site). The host numbers the tokens of a call in preorder from 1, and so
// does the lexer for one source text; tokens built in the engine all carry
// the call site.
enum class ItemSpans : std::uint8_t {
  // Every token of the item has a span id of its own.
  Unique,
  // Some do not: the macro builds its whole output instead of splices.
  Shared,
};

struct Expansion {
  // Whether the output starts with the input item, with `splices` applied.
  bool keeps_item = false;
  // In the order of the tokens they name in a preorder walk of the item; no
  // two name the same token.
  FlatVector<Splice> splices;
  // What follows the item (the warnings of an attribute macro), or the whole
  // output when the item is not kept.
  TokenStream tokens;

  static Expansion generated(TokenStream tokens) {
    Expansion expansion;
    expansion.tokens = static_cast<TokenStream&&>(tokens);
    return expansion;
  }
};

// The splices of an expansion not yet applied, in the order of the tokens
// they name, for a walk of the item that applies them (the boundary's
// encoder, the tools' materialiser).
struct PendingSplices {
  const Splice* next;
  const Splice* end;

  bool at(const TokenTree& t) const {
    return next != end && next->first == t.span;
  }
};

// Where a walk of the run `tokens` goes on after `splice`, which replaces
// the tokens from `tokens[i]` on: the index just past the token whose span
// id is `splice.last`. A splice that names no token of the run is an
// internal fault.
std::size_t skip_replaced_tokens(TokenSlice tokens, std::size_t i,
                                 const Splice& splice);

// The fault of splices left over once the walk of the item has ended.
[[noreturn]] void splice_names_no_token();

}  // namespace quillon

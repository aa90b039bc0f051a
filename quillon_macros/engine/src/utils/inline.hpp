// QUILLON_INLINE marks the few tiny accessors that the engine calls for
// every token (a token's kind and text, a cursor's peeks, the wire reader).
// The engine is compiled at -Og, which inlines no function on its own; a
// call to each of these costs more than its body.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define QUILLON_INLINE [[gnu::always_inline]] inline
// The rare path of an inlined function, kept out of its callers.
#define QUILLON_NOINLINE [[gnu::noinline]]
#else
#define QUILLON_INLINE inline
#define QUILLON_NOINLINE
#endif

// Where a token or a message points. A span id names a place in the host's
// source: id 0 is the call site; other ids are assigned by whoever produced
// the tokens (the bridge or the lexer) and are opaque to the rest of the
// engine.
#pragma once

#include <cstdint>

namespace quillon {

using SpanId = std::uint32_t;
inline constexpr SpanId kCallSite = 0;

// Deepest nesting of groups, types, paths or expressions the engine accepts.
// Anything deeper is reported as a compile error instead of recursing on.
inline constexpr int kMaxNesting = 256;

// A source range from the start of one token to the end of another. The host
// cannot join spans on stable, so diagnostics carry both ends.
struct SpanRange {
  SpanId start = kCallSite;
  SpanId end = kCallSite;

  static SpanRange of(SpanId span) { return {span, span}; }
};

}  // namespace quillon

// What the expander and the tests read back from an expansion: the compile
// errors and the placement warnings it carries, as the compiler would report
// them. The library only writes these (diagnostics/diagnostic.hpp,
// macros/placement.hpp); reading them is for tools.
#pragma once

#include <vector>

#include "diagnostics/diagnostic.hpp"
#include "tokens/token.hpp"

namespace quillon {

// The inverse of render_diagnostic: the message of every
// `::core::compile_error! { "text" }` at the top level of `tokens`, in order,
// its span from the first token's start to the literal's end. Other tokens
// are passed over, so this also finds the errors among generated items.
std::vector<DiagnosticMessage> compile_errors_in(TokenSlice tokens);

// The warnings that append_placement_warning's and append_warning_at's
// blocks among the top-level items of `tokens` carry, each at the span of
// the block's function name, for tools that print what the compiler would.
std::vector<DiagnosticMessage> placement_warnings_in(TokenSlice tokens);

}  // namespace quillon

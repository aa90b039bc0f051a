// A diagnostic as the tokens the compiler reports it from: one
// `::core::compile_error! { "text" }` per message.
#pragma once

#include "diagnostics/diagnostic.hpp"
#include "tokens/token.hpp"

namespace quillon {

// One `::core::compile_error! { "text" }` per message, in order: tokens 1 to
// 7 at the message's start span, the brace group and the literal at its end
// span.
TokenStream render_diagnostic(const Diagnostic& diagnostic);
void append_compile_error(TokenStream& out, const DiagnosticMessage& message);

}  // namespace quillon

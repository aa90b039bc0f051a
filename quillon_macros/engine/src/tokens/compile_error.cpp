/*
 * Turns diagnostics into tokens that make the compiler report them: a quoted macro path followed
 * by a brace group with the message text.
 */
#include "tokens/compile_error.hpp"

#include "tokens/quote.hpp"

namespace quillon {

void append_compile_error(TokenStream& out, const DiagnosticMessage& message) {
  const SpanId start = message.span.start;
  const SpanId end = message.span.end;
  static constinit QuoteTemplate compile_error_path("::core::compile_error!");
  quote_into(out, compile_error_path, {}, start);
  out.push_back(make_group(Delimiter::Brace,
                           {make_string_literal(message.rendered_text(), end)},
                           end));
}

TokenStream render_diagnostic(const Diagnostic& diagnostic) {
  TokenStream out;
  // Eight tokens per message: seven for the path with its `!`, and the brace group.
  out.reserve(diagnostic.messages.size() * 8);
  for (const DiagnosticMessage& m : diagnostic.messages) {
    append_compile_error(out, m);
  }
  return out;
}

}  // namespace quillon

#include "tokens/compile_error.hpp"

#include <utility>

namespace quillon {

void append_compile_error(TokenStream& out, const DiagnosticMessage& message) {
  const SpanId start = message.span.start;
  const SpanId end = message.span.end;
  out.push_back(make_punct(':', Spacing::Joint, start));
  out.push_back(make_punct(':', Spacing::Alone, start));
  out.push_back(make_ident("core", start));
  out.push_back(make_punct(':', Spacing::Joint, start));
  out.push_back(make_punct(':', Spacing::Alone, start));
  out.push_back(make_ident("compile_error", start));
  out.push_back(make_punct('!', Spacing::Alone, start));
  TokenStream body;
  body.push_back(make_string_literal(message.rendered_text(), end));
  out.push_back(make_group(Delimiter::Brace, std::move(body), end));
}

TokenStream render_diagnostic(const Diagnostic& diagnostic) {
  TokenStream out;
  out.reserve(diagnostic.messages.size() * 8);
  for (const DiagnosticMessage& m : diagnostic.messages) {
    append_compile_error(out, m);
  }
  return out;
}

}  // namespace quillon

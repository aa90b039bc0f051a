#include "diagnostics/diagnostic.hpp"

#include "utils/messages.hpp"

namespace quillon {

std::string DiagnosticMessage::rendered_text() const {
  if (placed || locations.empty()) return text;
  std::string path;
  for (const std::string& key : locations) {
    if (!path.empty()) path.push_back('/');
    path += key;
  }
  return format_message(MessageId::AtLocation, text, path);
}

Diagnostic Diagnostic::single(std::string text, SpanRange span) {
  Diagnostic d;
  d.messages.push_back({std::move(text), span});
  return d;
}

Diagnostic Diagnostic::unplaced(std::string text) {
  Diagnostic d;
  d.messages.push_back({std::move(text), SpanRange::of(kCallSite), false});
  return d;
}

void Diagnostic::append(Diagnostic other) {
  if (messages.empty()) {
    messages = std::move(other.messages);
    return;
  }
  messages.reserve(messages.size() + other.messages.size());
  for (DiagnosticMessage& m : other.messages) messages.push_back(std::move(m));
}

void Diagnostic::place(SpanRange span) {
  if (messages.size() != 1 || messages.front().placed) return;
  messages.front().span = span;
  messages.front().placed = true;
}

Diagnostic&& Diagnostic::at_location(std::string key) && {
  for (DiagnosticMessage& m : messages) {
    m.locations.insert(m.locations.begin(), key);
  }
  return std::move(*this);
}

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

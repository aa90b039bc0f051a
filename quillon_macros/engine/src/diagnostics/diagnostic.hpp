// The shared error value of the macros: an ordered list of messages, each
// with a start and an end span, rendered as `::core::compile_error!` calls.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "syntax/cursor.hpp"
#include "tokens/token.hpp"

namespace quillon {

struct DiagnosticMessage {
  std::string text;
  SpanRange span;
};

struct Diagnostic {
  std::vector<DiagnosticMessage> messages;

  static Diagnostic single(std::string text, SpanRange span) {
    Diagnostic d;
    d.messages.push_back({std::move(text), span});
    return d;
  }
  // Appends `other`'s messages after this one's.
  void append(Diagnostic other) {
    for (auto& m : other.messages) messages.push_back(std::move(m));
  }
};

// The message of a parse error, at its span. Every place that reports a
// parse error as a compile error goes through this.
inline DiagnosticMessage message_of(const ParseError& error) {
  return {error.message, error.span};
}
inline Diagnostic diagnostic_of(const ParseError& error) {
  return Diagnostic::single(error.message, error.span);
}

// One `::core::compile_error! { "text" }` per message, in order: tokens 1 to
// 7 at the message's start span, the brace group and the literal at its end
// span.
TokenStream render_diagnostic(const Diagnostic& diagnostic);
void append_compile_error(TokenStream& out, const DiagnosticMessage& message);

// The inverse of render_diagnostic: the message of every
// `::core::compile_error! { "text" }` at the top level of `tokens`, in order,
// its span from the first token's start to the literal's end. Other tokens
// are passed over, so this also finds the errors among generated items.
std::vector<DiagnosticMessage> compile_errors_in(TokenSlice tokens);

}  // namespace quillon

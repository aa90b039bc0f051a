// The error model of the engine. A Diagnostic is a flat, ordered list of
// messages, each at its span, rendered as `::core::compile_error!` calls; a
// DiagnosticCollector gathers the diagnostics of a sequence of steps; a
// Result holds a value or the diagnostic that stopped it. Nothing throws.
//
// The option reader makes some messages before it knows where the offending
// item is: such a message is unplaced (at the call site) until the reader
// places it, and meanwhile records the keys it was found under, which a
// message never placed names instead of a span (" at serde_as/r#as").
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "syntax/cursor.hpp"
#include "tokens/token.hpp"

namespace quillon {

struct DiagnosticMessage {
  DiagnosticMessage() = default;
  DiagnosticMessage(std::string message, SpanRange at, bool is_placed = true)
      : text(std::move(message)), span(at), placed(is_placed) {}

  std::string text;
  // Where the message points: the call site while it is unplaced.
  SpanRange span;
  bool placed = true;
  // The keys the message was found under, outermost first; shown only when
  // the message was never placed.
  std::vector<std::string> locations;

  // The text the user reads: with " at a/b" when never placed but located.
  std::string rendered_text() const;
};

class Diagnostic {
 public:
  std::vector<DiagnosticMessage> messages;

  // One message at `span`.
  static Diagnostic single(std::string text, SpanRange span);
  // One message whose span is decided later, by place().
  static Diagnostic unplaced(std::string text);

  // Appends `other`'s messages after this one's.
  void append(Diagnostic other);
  // Places a lone unplaced message at `span`; a placed one keeps its span.
  // A diagnostic of several messages was put together from parts that were
  // each placed, or not, by the reader that made them, and is left as it is.
  void place(SpanRange span);
  Diagnostic&& placed_at(SpanRange span) && {
    place(span);
    return std::move(*this);
  }
  // Puts `key` in front of every message's locations.
  Diagnostic&& at_location(std::string key) &&;
};

// The diagnostic of a parse error, at its span. Every place that reports a
// parse error as a compile error goes through this.
inline Diagnostic diagnostic_of(const ParseError& error) {
  return Diagnostic::single(error.message, error.span);
}

// Gathers the diagnostics of a sequence of steps, in order, so that no error
// is lost; steps that report into it take it by reference. The sequence is
// always read to its end.
class DiagnosticCollector {
 public:
  void add(Diagnostic diagnostic) { gathered_.append(std::move(diagnostic)); }
  void add(std::optional<Diagnostic> diagnostic) {
    if (diagnostic) add(std::move(*diagnostic));
  }
  bool empty() const { return gathered_.messages.empty(); }
  // Nothing when no step failed, else every message in the order added.
  [[nodiscard]] std::optional<Diagnostic> finish() && {
    if (empty()) return std::nullopt;
    return std::move(gathered_);
  }

 private:
  Diagnostic gathered_;
};

// A value, or what stopped it from being made: a diagnostic, unless a
// stage reports its failures otherwise (the wire decoder's DecodeError).
template <class T, class Error = Diagnostic>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}      // NOLINT: implicit
  Result(Error error) : error_(std::move(error)) {}  // NOLINT: implicit

  bool ok() const { return value_.has_value(); }
  // Call only when ok().
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  // Call only when !ok().
  const Error& error() const { return error_; }

 private:
  std::optional<T> value_;
  Error error_;
};

// One `::core::compile_error! { "text" }` per message, in order: tokens 1 to
// 7 at the message's start span, the brace group and the literal at its end
// span.
TokenStream render_diagnostic(const Diagnostic& diagnostic);
void append_compile_error(TokenStream& out, const DiagnosticMessage& message);

}  // namespace quillon

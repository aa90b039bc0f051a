// The error model of the engine. A Diagnostic is a flat, ordered list of
// messages, each at its span (tokens/compile_error.hpp renders them as
// `::core::compile_error!` calls); a DiagnosticCollector gathers the
// diagnostics of a sequence of steps; a Result holds a value or the
// diagnostic that stopped it. Nothing throws. It sits below the tokens, so
// every stage from the lexer on reports its errors in this one shape.
//
// The option reader makes some messages before it knows where the offending
// item is: such a message is unplaced (at the call site) until the reader
// places it, and meanwhile records the keys it was found under, which a
// message never placed names instead of a span (" at serde_as/r#as").
#pragma once

#include <cstddef>
#include <cstdint>

#include "utils/flat_vector.hpp"
#include "utils/span.hpp"
#include "utils/text.hpp"
#include "utils/traits.hpp"

namespace quillon {

// The keys a message was found under, outermost first: texts in the arena of
// the call, never changed in place (`with_front` makes a new list).
class TextList {
 public:
  const Text* begin() const noexcept { return data_; }
  const Text* end() const noexcept { return data_ + size_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const Text& operator[](std::size_t i) const noexcept { return data_[i]; }

  // `front` followed by this list's texts, in the current arena.
  TextList with_front(Text front) const;

 private:
  const Text* data_ = nullptr;
  std::uint32_t size_ = 0;
};

// What kind of failure a message reports. Callers that normally replace a
// syntax error by a message of their own still report one of input nested
// too deeply, so hostile input yields a clear message.
enum class DiagnosticKind : std::uint8_t {
  // The input is wrong: a syntax error, an option that cannot be read, ...
  Error,
  // The input nests deeper than kMaxNesting (groups, types, expressions).
  TooDeep,
  // The host's token buffer is not well formed: a fault of the caller, not
  // of the user's code.
  Malformed,
};

// One message. Every stage reports its failures in this shape: the lexer
// (whose spans map to lines and columns through its SourceMap), the parsers
// (through their cursor's context) and the wire decoder.
struct DiagnosticMessage {
  DiagnosticMessage() = default;
  DiagnosticMessage(Text message, SpanRange at, bool is_placed = true,
                    DiagnosticKind message_kind = DiagnosticKind::Error)
      : text(message), span(at), placed(is_placed), kind(message_kind) {}

  Text text;
  // Where the message points: the call site while it is unplaced.
  SpanRange span;
  bool placed = true;
  DiagnosticKind kind = DiagnosticKind::Error;
  // The keys the message was found under, outermost first; shown only when
  // the message was never placed.
  TextList locations;

  // The text the user reads: with " at a/b" when never placed but located.
  Text rendered_text() const;
};
static_assert(kIsTriviallyCopyable<DiagnosticMessage>,
              "messages are copied as bytes (a Diagnostic is a FlatVector)");

// What went wrong in a step, as messages in order: empty when the step
// succeeded. As a condition it is true when the step failed, so that
// `if (Diagnostic error = step())` reads as the step's failure.
class [[nodiscard]] Diagnostic {
 public:
  FlatVector<DiagnosticMessage> messages;

  bool ok() const noexcept { return messages.empty(); }
  bool failed() const noexcept { return !messages.empty(); }
  explicit operator bool() const noexcept { return failed(); }

  // One message at `span`.
  static Diagnostic single(Text text, SpanRange span);
  // One message whose span is decided later, by place().
  static Diagnostic unplaced(Text text);

  // Appends `other`'s messages after this one's.
  void append(const Diagnostic& other);
  // Places a lone unplaced message at `span`; a placed one keeps its span.
  // A diagnostic of several messages was put together from parts that were
  // each placed, or not, by the reader that made them, and is left as it is.
  void place(SpanRange span);
  Diagnostic&& placed_at(SpanRange span) && {
    place(span);
    return static_cast<Diagnostic&&>(*this);
  }
  // Puts `key` in front of every message's locations.
  Diagnostic&& at_location(Text key) &&;
};

// The diagnostic of one message (a parse or lex error), as it is.
inline Diagnostic diagnostic_of(const DiagnosticMessage& message) {
  Diagnostic d;
  d.messages.push_back(message);
  return d;
}

// Gathers the diagnostics of a sequence of steps, in order, so that no error
// is lost; steps that report into it take it by reference. The sequence is
// always read to its end.
class DiagnosticCollector {
 public:
  void add(const Diagnostic& diagnostic) { gathered_.append(diagnostic); }
  bool empty() const { return gathered_.messages.empty(); }
  // Empty when no step failed, else every message in the order added.
  [[nodiscard]] Diagnostic finish() && {
    return static_cast<Diagnostic&&>(gathered_);
  }

 private:
  Diagnostic gathered_;
};

// A value, or what stopped it from being made: a diagnostic, or a single
// message where a stage stops at its first failure (the wire decoder).
// The value is default-constructed when there is none.
template <class T, class Error = Diagnostic>
class [[nodiscard]] Result {
 public:
  Result(T value)  // NOLINT: implicit
      : value_(static_cast<T&&>(value)), ok_(true) {}
  Result(Error error)  // NOLINT: implicit
      : error_(static_cast<Error&&>(error)) {}

  bool ok() const { return ok_; }
  // Call only when ok().
  T& value() { return value_; }
  const T& value() const { return value_; }
  // Call only when !ok().
  const Error& error() const { return error_; }

 private:
  T value_{};
  Error error_{};
  bool ok_ = false;
};

}  // namespace quillon

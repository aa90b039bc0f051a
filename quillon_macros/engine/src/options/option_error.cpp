/*
 * Represents a rejected option as an error value and turns it into diagnostics at the end. The
 * factories record a kind, its text and, where a token or expression is at hand, a span; the
 * message is worded only when asked for. While an error travels outward it can gain a span and
 * locations, and several errors can be combined into a tree. to_diagnostic flattens that tree into
 * messages in source order of the members, passing the locations of each combined error down to
 * the errors below it.
 */
#include "options/option_error.hpp"

#include <utility>

namespace quillon {

namespace option_error_detail {

// Leaves the span unset, so an error stays without a position unless its factory or a later caller
// supplies one.
OptionError make(OptionError::Kind kind, std::string text) {
  OptionError error;
  error.kind = kind;
  error.text = std::move(text);
  return error;
}

std::string_view literal_kind_word(const TokenTree& literal) {
  // Booleans are identifier tokens in Rust, so this has to come before the check that calls
  // non-literals "verbatim".
  if (literal.is_ident("true") || literal.is_ident("false")) return "bool";
  if (!literal.is_literal()) return "verbatim";
  switch (literal_kind(literal.text)) {
    case LiteralKind::Str:
    case LiteralKind::RawStr:
      return "string";
    case LiteralKind::ByteStr:
    case LiteralKind::RawByteStr:
      return "byte string";
    case LiteralKind::CStr:
    case LiteralKind::RawCStr:
      return "unknown";
    case LiteralKind::Byte:
      return "byte";
    case LiteralKind::Char:
      return "char";
    case LiteralKind::Int:
      return "int";
    case LiteralKind::Float:
      return "float";
    case LiteralKind::Unknown:
      break;
  }
  return "verbatim";
}

}  // namespace option_error_detail

OptionError OptionError::custom(std::string message) {
  return option_error_detail::make(Kind::Custom, std::move(message));
}

OptionError OptionError::duplicate_field(std::string key) {
  return option_error_detail::make(Kind::DuplicateField, std::move(key));
}

OptionError OptionError::unknown_field(std::string name) {
  return option_error_detail::make(Kind::UnknownField, std::move(name));
}

OptionError OptionError::unknown_field_with_candidates(
    std::string name, const std::vector<std::string_view>& candidates) {
  OptionError error =
      option_error_detail::make(Kind::UnknownField, std::move(name));
  // Reads the name from `error.text`, since `name` has been moved from by now. The result is
  // copied into a string so that the error does not depend on the lifetime of the candidates. It
  // is empty when nothing is similar, and message() relies on that.
  error.suggestion = std::string(best_suggestion(error.text, candidates));
  return error;
}

OptionError OptionError::unsupported_format(std::string_view format) {
  return option_error_detail::make(Kind::UnsupportedFormat,
                                   std::string(format));
}

OptionError OptionError::unexpected_type(std::string_view kind_word) {
  return option_error_detail::make(Kind::UnexpectedType,
                                   std::string(kind_word));
}

OptionError OptionError::unexpected_literal_type(const TokenTree& literal) {
  OptionError error = option_error_detail::make(
      Kind::UnexpectedType,
      std::string(option_error_detail::literal_kind_word(literal)));
  error.span = SpanRange::of(literal.span);
  return error;
}

OptionError OptionError::unexpected_expr_type(const Expr& expr) {
  OptionError error = option_error_detail::make(
      Kind::UnexpectedType, std::string(expr_kind_word(expr.kind)));
  error.span = span_range_of(expr.tokens);
  return error;
}

OptionError OptionError::unknown_value_from_string(const TokenTree& literal) {
  std::string value;
  // Falls back to the literal as written when its contents cannot be extracted.
  if (!string_literal_value(literal.text, value)) value = literal.text;
  OptionError error =
      option_error_detail::make(Kind::UnknownValue, std::move(value));
  error.span = SpanRange::of(literal.span);
  return error;
}

OptionError OptionError::from_parse_error(const ParseError& error) {
  OptionError out = option_error_detail::make(Kind::Custom, error.message);
  out.span = error.span;
  return out;
}

OptionError OptionError::combine(std::vector<OptionError> errors) {
  // A single error is returned unwrapped, so it keeps its own kind, span and message. An empty
  // list would give a combined error without members, which yields no messages;
  // ErrorCollector::finish returns before that can happen.
  if (errors.size() == 1) return std::move(errors.front());
  OptionError out;
  out.kind = Kind::Multiple;
  out.members = std::move(errors);
  return out;
}

OptionError&& OptionError::with_span(SpanRange at) && {
  place(at);
  return std::move(*this);
}

OptionError&& OptionError::at_location(std::string key) && {
  // Inserted in front because locations are added from the inside out: "b" and then "a" are stored
  // as a, b and shown as `a/b`.
  locations.insert(locations.begin(), std::move(key));
  return std::move(*this);
}

std::string OptionError::message() const {
  switch (kind) {
    case Kind::Custom:
      return text;
    case Kind::DuplicateField:
      return format_message<MessageId::DuplicateField>(text);
    case Kind::UnknownField:
      if (suggestion.empty()) {
        return format_message<MessageId::UnknownField>(text);
      }
      return format_message<MessageId::UnknownFieldDidYouMean>(text,
                                                               suggestion);
    case Kind::UnsupportedFormat:
      return format_message<MessageId::UnsupportedFormat>(text);
    case Kind::UnexpectedType:
      return format_message<MessageId::UnexpectedType>(text);
    case Kind::UnknownValue:
      return format_message<MessageId::UnknownLiteralValue>(text);
    case Kind::Multiple:
      break;
  }
  // A combined error has no message of its own; its members' messages are
  // listed one per line.
  std::string out;
  // Goes through to_diagnostic so that nested members are flattened too. That function calls
  // message() only on errors that are not combined, so the two do not recurse without end.
  for (const DiagnosticMessage& m : to_diagnostic().messages) {
    if (!out.empty()) out.push_back('\n');
    out += m.text;
  }
  return out;
}

Diagnostic OptionError::to_diagnostic() const {
  // Depth-first over the combined errors, with an explicit stack so that
  // deeply combined errors cannot exhaust the call stack. Each entry carries
  // the locations inherited from the combined errors above it.
  struct Pending {
    // Points into the tree owned by `this`, which stays unchanged for the whole walk.
    const OptionError* error;
    std::vector<std::string> prefix;
  };
  Diagnostic out;
  std::vector<Pending> stack;
  stack.push_back({this, {}});
  while (!stack.empty()) {
    // Moved out before the pop, because the pop destroys the entry and the pushes below may
    // reallocate the stack.
    Pending top = std::move(stack.back());
    stack.pop_back();
    const OptionError& error = *top.error;
    std::vector<std::string> locations = std::move(top.prefix);
    // The inherited locations come first, so the path reads from the outside in: "top" from above
    // and "a" from this error give `top/a`.
    locations.insert(locations.end(), error.locations.begin(),
                     error.locations.end());
    if (error.kind == Kind::Multiple) {
      // Pushed in reverse because the stack hands back the last entry first: members 1, 2, 3 go in
      // as 3, 2, 1 and come out in order. Each member gets its own copy of the locations.
      for (auto it = error.members.rbegin(); it != error.members.rend(); ++it) {
        stack.push_back({&*it, locations});
      }
      continue;
    }
    // A span already shows the user where the error is, so the locations are left out of the text.
    if (error.span) {
      out.messages.push_back({error.message(), *error.span});
      continue;
    }
    std::string text = error.message();
    if (!locations.empty()) {
      std::string path;
      for (std::size_t i = 0; i < locations.size(); ++i) {
        if (i > 0) path.push_back('/');
        path += locations[i];
      }
      text = format_message<MessageId::AtLocation>(text, path);
    }
    // Without a span the message points at the macro call as a whole, and the location path in its
    // text has to narrow it down.
    out.messages.push_back({std::move(text), SpanRange::of(kCallSite)});
  }
  return out;
}

std::optional<OptionError> ErrorCollector::finish() && {
  // Separates "no errors" from a combined error with no members, so callers can test the result.
  // The collected errors are moved out, which is why this can only be called on an expiring
  // collector.
  if (errors_.empty()) return std::nullopt;
  return OptionError::combine(std::move(errors_));
}

}  // namespace quillon

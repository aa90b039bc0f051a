#include "options/option_diagnostics.hpp"

#include "utils/messages.hpp"

namespace quillon {

Diagnostic duplicate_field(StringView key) {
  return Diagnostic::unplaced(format_message(MessageId::DuplicateField, key));
}

Diagnostic unknown_field(StringView name, NameList candidates) {
  StringView suggestion = best_suggestion(name, candidates);
  if (suggestion.empty()) {
    return Diagnostic::unplaced(format_message(MessageId::UnknownField, name));
  }
  return Diagnostic::unplaced(
      format_message(MessageId::UnknownFieldDidYouMean, name, suggestion));
}

Diagnostic unsupported_format(StringView form) {
  return Diagnostic::unplaced(
      format_message(MessageId::UnsupportedFormat, form));
}

StringView literal_kind_word(const TokenTree& literal) {
  if (literal.is_ident("true") || literal.is_ident("false")) return "bool";
  if (!literal.is_literal()) return "verbatim";
  // The word of each LiteralKind, in the enumeration's order.
  static constexpr StringView kKindWords[] = {
      "string", "string", "byte string", "byte string", "unknown", "unknown",
      "byte",   "char",   "int",         "float",       "verbatim"};
  static_assert(sizeof kKindWords / sizeof kKindWords[0] ==
                static_cast<std::size_t>(LiteralKind::Unknown) + 1);
  return kKindWords[static_cast<std::size_t>(literal_kind(literal.text))];
}

Diagnostic unexpected_literal_type(const TokenTree& literal) {
  return Diagnostic::single(
      format_message(MessageId::UnexpectedType, literal_kind_word(literal)),
      SpanRange::of(literal.span));
}

Diagnostic unexpected_expr_type(const Expr& expr) {
  return Diagnostic::single(
      format_message(MessageId::UnexpectedType, expr_kind_word(expr.kind)),
      span_range_of(expr.tokens));
}

Diagnostic unknown_literal_value(const TokenTree& literal) {
  Text value;
  if (!string_literal_value(literal.text, value)) value = literal.text;
  return Diagnostic::single(
      format_message(MessageId::UnknownLiteralValue, value),
      SpanRange::of(literal.span));
}

}  // namespace quillon

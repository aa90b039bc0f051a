// The error value of the option readers, its collector, and its rendering
// into diagnostics.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.hpp"
#include "syntax/ast.hpp"
#include "syntax/cursor.hpp"

namespace quillon {

struct OptionError {
  enum class Kind : std::uint8_t {
    Custom,             // text
    DuplicateField,     // text = the key
    UnknownField,       // text = the name, suggestion = candidate or empty
    UnsupportedFormat,  // text = "word", "list" or "literal"
    UnexpectedType,     // text = the kind word
    UnknownValue,       // text = the value's text
    Multiple,           // members
  };
  Kind kind = Kind::Custom;
  std::string text;
  std::string suggestion;
  std::optional<SpanRange> span;
  std::vector<std::string> locations;  // outermost first
  std::vector<OptionError> members;    // Multiple only

  // Constructors; all give an unplaced error with no locations unless noted.
  static OptionError custom(std::string message);
  static OptionError duplicate_field(std::string key);
  static OptionError unknown_field(std::string name);
  // The suggestion is chosen among `candidates` by the similarity rule.
  static OptionError unknown_field_with_candidates(
      std::string name, const std::vector<std::string_view>& candidates);
  static OptionError unsupported_format(std::string_view format);
  static OptionError unexpected_type(std::string_view kind_word);
  // Placed at the literal; names its kind ("string", "int", ...).
  static OptionError unexpected_literal_type(const TokenTree& literal);
  // Placed at the expression; names its kind ("path", "binary", ...).
  static OptionError unexpected_expr_type(const Expr& expr);
  // Placed at the literal; names its contents with escapes resolved.
  static OptionError unknown_value_from_string(const TokenTree& literal);
  // A custom error with the parse error's message, at its span.
  static OptionError from_parse_error(const ParseError& error);
  // One error stays itself; two or more become a Multiple. Never empty.
  static OptionError combine(std::vector<OptionError> errors);

  // Places an unplaced error at `span`; a placed error is unchanged.
  OptionError&& with_span(SpanRange at) &&;
  void place(SpanRange at) {
    if (!span) span = at;
  }
  // Puts `key` in front of the locations.
  OptionError&& at_location(std::string key) &&;

  // The kind's message (not for Multiple).
  std::string message() const;
  // Flattens and renders: placed errors at their span without locations,
  // unplaced ones at the call site with " at a/b".
  Diagnostic to_diagnostic() const;
};

// Jaro-Winkler similarity over Unicode scalar values, case-sensitive.
double jaro_winkler(std::string_view a, std::string_view b);
// The candidate scoring strictly above 0.8, highest first, earliest on ties;
// empty when none.
std::string_view best_suggestion(
    std::string_view name, const std::vector<std::string_view>& candidates);

// Gathers the errors of one reading of one record.
class ErrorCollector {
 public:
  void record(OptionError error) { errors_.push_back(std::move(error)); }
  bool empty() const { return errors_.empty(); }
  // Success (nullopt) when nothing was recorded, else the combination.
  [[nodiscard]] std::optional<OptionError> finish() &&;

 private:
  std::vector<OptionError> errors_;
};

}  // namespace quillon

// The diagnostics of the option readers: one constructor for each kind of
// rejected option, and the similarity rule behind "Did you mean".
//
// Errors about a word or a list are made unplaced, so that the reader
// places them at the whole item; errors about a literal or an expression
// are placed at it.
#pragma once

#include <cstddef>

#include "diagnostics/diagnostic.hpp"
#include "syntax/ast.hpp"
#include "utils/string_view.hpp"

namespace quillon {

// Names viewed where they are (an array, a FlatVector): the candidates of a
// suggestion.
class NameList {
 public:
  NameList() = default;
  NameList(const StringView* names, std::size_t count)
      : names_(names), count_(count) {}
  template <std::size_t N>
  NameList(const StringView (&names)[N])  // NOLINT: implicit
      : names_(names), count_(N) {}
  const StringView* begin() const { return names_; }
  const StringView* end() const { return names_ + count_; }
  std::size_t size() const { return count_; }

 private:
  const StringView* names_ = nullptr;
  std::size_t count_ = 0;
};

// "Duplicate field `key`", unplaced.
Diagnostic duplicate_field(StringView key);
// "Unknown field: `name`", with ". Did you mean `candidate`?" when one of
// `candidates` is similar enough (best_suggestion); unplaced.
Diagnostic unknown_field(StringView name, NameList candidates);
// "Unexpected meta-item format `form`" for the form "word", "list" or
// "literal"; unplaced.
Diagnostic unsupported_format(StringView form);
// "Unexpected type `kind`", at the literal, naming its kind ("string",
// "int", "bool", ...).
Diagnostic unexpected_literal_type(const TokenTree& literal);
// "Unexpected type `kind`", at the expression, naming its kind ("path",
// "binary", ...).
Diagnostic unexpected_expr_type(const Expr& expr);
// "Unknown literal value `contents`", at the string literal, its contents
// with escapes resolved.
Diagnostic unknown_literal_value(const TokenTree& literal);

// The kind word of a literal token, as "Unexpected type" names it.
StringView literal_kind_word(const TokenTree& literal);

// Jaro-Winkler similarity over Unicode scalar values, case-sensitive.
double jaro_winkler(StringView a, StringView b);
// The candidate scoring strictly above 0.8, highest first, earliest on ties;
// empty when none.
StringView best_suggestion(StringView name, NameList candidates);

}  // namespace quillon

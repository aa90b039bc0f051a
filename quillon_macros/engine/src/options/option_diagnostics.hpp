// The diagnostics of the option readers: one constructor for each kind of
// rejected option, and the similarity rule behind "Did you mean".
//
// Errors about a word or a list are made unplaced, so that the reader
// places them at the whole item; errors about a literal or an expression
// are placed at it.
#pragma once

#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.hpp"
#include "syntax/ast.hpp"

namespace quillon {

// "Duplicate field `key`", unplaced.
Diagnostic duplicate_field(std::string_view key);
// "Unknown field: `name`", with ". Did you mean `candidate`?" when one of
// `candidates` is similar enough (best_suggestion); unplaced.
Diagnostic unknown_field(std::string_view name,
                         const std::vector<std::string_view>& candidates);
// "Unexpected meta-item format `form`" for the form "word", "list" or
// "literal"; unplaced.
Diagnostic unsupported_format(std::string_view form);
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
std::string_view literal_kind_word(const TokenTree& literal);

// Jaro-Winkler similarity over Unicode scalar values, case-sensitive.
double jaro_winkler(std::string_view a, std::string_view b);
// The candidate scoring strictly above 0.8, highest first, earliest on ties;
// empty when none.
std::string_view best_suggestion(
    std::string_view name, const std::vector<std::string_view>& candidates);

}  // namespace quillon

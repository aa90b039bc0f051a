// `skip_serializing_none`: every `Option` field gets
// `#[serde(skip_serializing_if = "Option::is_none")]` unless it opts out with
// `#[serialize_always]` or already names `skip_serializing_if`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/ast.hpp"

namespace quillon {

inline constexpr std::string_view kSerializeAlwaysNotOptionMessage =
    "`serialize_always` may only be used on fields of type `Option`.";
inline constexpr std::string_view kSerializeAlwaysConflictMessage =
    "The attributes `serialize_always` and `serde(skip_serializing_if = "
    "\"...\")` cannot be used on the same field";

// Whether the type is written as the standard `Option`: `Option`,
// `std::option::Option` or `core::option::Option` (with or without a leading
// `::` on the three-segment forms), looking through parentheses, invisible
// groups and a qualified self. Generic arguments are not examined.
bool is_std_option(const Type& type);

// Whether one of the field's `#[namespace(...)]` attributes lists `name` as a
// bare path or as `name = value`. Lists that do not parse as meta items are
// skipped; nested lists are not searched.
bool field_has_attribute(const Field& field, std::string_view namespace_name,
                         std::string_view name);
// The same test on one attribute.
bool attribute_has_key(const Attribute& attr, std::string_view namespace_name,
                       std::string_view name);

// The conditions (see syntax/cfg_attr.hpp) of the field's `cfg_attr`s that
// hold `#[namespace(name)]` in the sense of `attribute_has_key`, each once,
// in source order. An opt-out held this way applies exactly when its
// condition holds.
std::vector<TokenStream> conditional_keys(const Field& field,
                                          std::string_view namespace_name,
                                          std::string_view name);

// The per-field step: success, or a message for the walker to place at the
// field. A marker held in `#[cfg_attr(PRED, ...)]` is removed like a written
// one (a `cfg_attr` left empty goes too), and the generated attribute is then
// written inside `#[cfg_attr(not(PRED), ...)]`, so `None` is written exactly
// when PRED holds.
std::optional<std::string> skip_serializing_none_add_attr_to_field(
    Field& field);

}  // namespace quillon

// Queries on fields and their types that several macros ask: whether a type
// is the standard `Option`, whether a field's attributes name a key, and
// under which `cfg_attr` conditions they do.
#pragma once

#include "syntax/ast.hpp"
#include "utils/function_ref.hpp"
#include "utils/string_view.hpp"

namespace quillon {

// Whether the type is written as the standard `Option`: `Option`,
// `std::option::Option` or `core::option::Option` (with or without a leading
// `::` on the three-segment forms), looking through parentheses, invisible
// groups and a qualified self. Generic arguments are not examined.
bool is_std_option(const Type& type);

// Whether one of the field's `#[namespace(...)]` attributes lists `name` as a
// bare path or as `name = value`. Lists that do not parse as meta items are
// skipped; nested lists are not searched.
bool field_has_attribute(const Field& field, StringView namespace_name,
                         StringView name);
// The same test on one attribute.
bool attribute_has_key(const Attribute& attr, StringView namespace_name,
                       StringView name);

// The conditions (see syntax/cfg_attr.hpp) of the field's `cfg_attr`s that
// hold `#[namespace(name)]` in the sense of `attribute_has_key`, each once,
// in source order. An opt-out held this way applies exactly when its
// condition holds.
NodeVector<TokenSlice> conditional_keys(const Field& field,
                                        StringView namespace_name,
                                        StringView name);

// The conditions of the field's `cfg_attr`s that hold an attribute for which
// `matches` is true, each once, in source order.
NodeVector<TokenSlice> held_attribute_conditions(
    const Field& field, FunctionRef<bool(const Attribute&)> matches);

}  // namespace quillon

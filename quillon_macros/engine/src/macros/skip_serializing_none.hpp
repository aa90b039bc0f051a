// `skip_serializing_none`: every `Option` field gets
// `#[serde(skip_serializing_if = "Option::is_none")]` unless it opts out with
// `#[serialize_always]` or already names `skip_serializing_if`.
#pragma once

#include "diagnostics/diagnostic.hpp"
#include "syntax/ast.hpp"
#include "utils/string_view.hpp"

namespace quillon {

// The per-field step: success, or an unplaced message for the walker to
// place at the field. A marker held in `#[cfg_attr(PRED, ...)]` is removed like
// a written one (a `cfg_attr` left empty goes too), and the generated attribute
// is then written inside `#[cfg_attr(not(PRED), ...)]`, so `None` is written
// exactly when PRED holds.
Diagnostic skip_serializing_none_add_attr_to_field(Field& field);

}  // namespace quillon

// Field walkers: parse the item handed to an attribute macro as a struct or
// an enum, run a per-field step on every field, collect every failure, and
// hand back what changed: splices over the item, or the changed item whole.
#pragma once

#include "diagnostics/diagnostic.hpp"
#include "syntax/ast.hpp"
#include "tokens/expansion.hpp"

namespace quillon {

// What a walker runs on the item.
class FieldStep {
 public:
  virtual ~FieldStep() = default;
  // Called once the item has parsed as a struct or an enum, before any
  // field, with the item's outer attributes, which it may edit. A diagnostic
  // ends the walk as its result.
  virtual Diagnostic visit_item_attributes(NodeList<Attribute>& /*attrs*/) {
    return {};
  }
  // Nothing, or what is wrong with the field: the walker places a lone
  // unplaced message at the field.
  virtual Diagnostic run(Field& field) = 0;
};

// The changed item, or the diagnostics of every failed field in order. An
// item that is neither a struct nor an enum is an error at the call site.
// With ItemSpans::Unique, the result keeps the item and splices in the
// attribute lists that the step changed (the item's own and each field's);
// with ItemSpans::Shared, it holds the whole changed item.
Result<Expansion> apply_function_to_struct_and_enum_fields(TokenSlice item,
                                                           FieldStep& step,
                                                           ItemSpans spans);

// As apply_function_to_struct_and_enum_fields, for the macros that read
// `serde_as` options: a `serde_as` attribute on an enum variant, written or
// held in `cfg_attr`, is an error at that attribute, and the changed item
// gets `#[derive(<runtime_path>::__private_consume_serde_as_attributes)]`
// (`runtime_path` as it stands).
Result<Expansion> apply_function_to_struct_and_enum_fields_with_options(
    TokenSlice item, TokenSlice runtime_path, FieldStep& step, ItemSpans spans);

}  // namespace quillon

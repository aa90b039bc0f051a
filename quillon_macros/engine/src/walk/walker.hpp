// Field walkers: parse the item handed to an attribute macro as a struct or
// an enum, run a per-field step on every field, collect every failure, and
// print the changed item back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.hpp"
#include "options/option_error.hpp"
#include "syntax/ast.hpp"

namespace quillon {

// A per-field step of the plain walker: success (nullopt) or a message that
// the walker places at the field.
class FieldStep {
 public:
  virtual ~FieldStep() = default;
  virtual std::optional<std::string> run(Field& field) = 0;
};

// A per-field step of the option-parsing walker.
class OptionFieldStep {
 public:
  virtual ~OptionFieldStep() = default;
  // Called once the item has parsed as a struct or an enum, before any
  // field, with the item's outer attributes, which it may edit. An error
  // ends the walk as the walker's result.
  virtual std::optional<OptionError> visit_item_attributes(
      ArenaVector<Attribute>& /*attrs*/) {
    return std::nullopt;
  }
  virtual std::optional<OptionError> run(Field& field) = 0;
};

struct WalkResult {
  bool ok = false;
  TokenStream tokens;     // ok: the changed item
  Diagnostic diagnostic;  // !ok
};

WalkResult apply_function_to_struct_and_enum_fields(TokenSlice item,
                                                    FieldStep& step);

struct OptionWalkResult {
  bool ok = false;
  TokenStream tokens;  // ok: the changed item with the consume derive
  OptionError error;   // !ok
};

// `runtime_path` is printed as it stands into
// `#[derive(<runtime_path>::__private_consume_serde_as_attributes)]`. A
// `serde_as` attribute on an enum variant, written or held in `cfg_attr`, is
// an error at that attribute.
OptionWalkResult apply_function_to_struct_and_enum_fields_with_options(
    TokenSlice item, TokenSlice runtime_path, OptionFieldStep& step);

}  // namespace quillon

// `apply`: copies attribute lists onto every field whose type matches a
// pattern.
//
//   #[apply(crate = "::x::quillon", Option => #[serde(default)], _ => #[a])]
#pragma once

#include "macros/quillon_keys.hpp"
#include "macros/serde_as.hpp"
#include "syntax/ast.hpp"
#include "syntax/cursor.hpp"
#include "utils/maybe.hpp"
#include "walk/walker.hpp"

namespace quillon {

// One rule: a type pattern (`_` allowed wherever a type stands) and the
// attributes to copy onto matching fields, in the order written.
struct AddAttributesRule {
  Type ty;
  NodeList<Attribute> attrs;
};

// The parsed arguments: option items first, then the rules.
struct ApplyInput {
  NodeVector<MetaItem> options;
  NodeVector<AddAttributesRule> rules;
};

bool parse_add_attributes_rule(Cursor& cursor, AddAttributesRule& out);
// Succeeds only when the whole argument list is consumed.
bool parse_apply_input(TokenSlice args, ApplyInput& out,
                       DiagnosticMessage& error);

// Whether `type` matches `pattern` by written form.
bool ty_pattern_matches_ty(const Type& pattern, const Type& type);
bool path_pattern_matches_path(const Path& pattern, const Path& path);

// The per-field step: skips fields marked `#[quillon(skip_apply)]`, and
// appends the attributes of every matching rule, in rule order. Under
// `#[cfg_attr(PRED, quillon(skip_apply))]` the rules' attributes are written
// inside `#[cfg_attr(not(PRED), ...)]`.
//
// When the item carries a bare `#[serde_as]` or `#[serde_as(...)]` (written
// below `apply`, so not yet expanded), the step removes it and runs the
// `serde_as` rewrite on every field after the rules, with that attribute's
// container options: the attributes `apply` adds are then read by it. One
// held in an item's `#[cfg_attr(PRED, ...)]` (when no written one is there)
// is taken out of it the same way, and what the rewrite adds to the fields
// is then held in `#[cfg_attr(PRED, ...)]`.
class ApplyFieldStep : public FieldStep {
 public:
  explicit ApplyFieldStep(NodeVector<AddAttributesRule> rules)
      : rules_(move(rules)) {}
  Diagnostic visit_item_attributes(NodeList<Attribute>& attrs) override;
  Diagnostic run(Field& field) override;

  // Whether the item's derives have already run while the step changed what
  // they would read: `apply` then stands below the derive.
  bool misplaced() const {
    return derives_already_ran_ && changed_what_derives_read_;
  }
  // The bare `serde_as` attribute that the step took off the item, if any,
  // in its `cfg_attr` when it was held in one.
  const Maybe<Attribute>& serde_as_attribute() const {
    return serde_as_attribute_;
  }
  // The fields' `#[quillon(...)]` keys that no macro reads, when this is the
  // first macro with `serde_as` options on the item (macros/quillon_keys.hpp).
  const FlatVector<UnknownQuillonKey>& unknown_quillon_keys() const {
    return unknown_quillon_keys_;
  }

 private:
  // Reads the container options of the `serde_as` attribute to run.
  Diagnostic take_serde_as(const Attribute& serde_as);

  NodeVector<AddAttributesRule> rules_;
  Maybe<Attribute> serde_as_attribute_;
  Maybe<TokenStream> serde_as_runtime_path_;
  Maybe<TokenStream> serde_as_condition_;  // held in `cfg_attr`
  SerdeAsItemParts serde_as_item_parts_;
  FlatVector<UnknownQuillonKey> unknown_quillon_keys_;
  bool derives_already_ran_ = false;
  bool changed_what_derives_read_ = false;
  bool checks_quillon_keys_ = false;
};

ApplyFieldStep prepare_apply_attribute_to_field(ApplyInput input);

}  // namespace quillon

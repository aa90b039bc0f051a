// `serde_as`: turns `#[serde_as(as = "...")]`, `deserialize_as` and
// `serialize_as` on fields into serde's `with`, `deserialize_with` and
// `serialize_with` attributes routed through `<runtime path>::As`, adding
// `#[serde(borrow)]` and `#[serde(default)]` where the conversion needs them.
#pragma once

#include "macros/quillon_keys.hpp"
#include "options/option_diagnostics.hpp"
#include "options/reader.hpp"
#include "syntax/ast.hpp"
#include "utils/maybe.hpp"
#include "utils/string_view.hpp"
#include "walk/walker.hpp"

namespace quillon {

namespace serde_as_macro {

// The arguments of the container attribute `#[serde_as(...)]`. `apply` has
// a record of the same name with its own keys, hence the namespace; name it
// qualified, since the engine is also built as one translation unit.
struct SerdeContainerOptions {
  Maybe<Path> crate_path;  // `crate`
  Maybe<bool> schemars;    // read and validated, otherwise unused

  // Reads the items; empty on success, else every error found, in order.
  static Diagnostic read(const NodeVector<MetaItem>& items,
                         SerdeContainerOptions& out);
};

}  // namespace serde_as_macro

// What a field's `#[serde_as(...)]` attributes ask for.
struct SerdeAsOptions {
  // The field's declared type: the one given to from_attributes (or the
  // field's own), which must outlive the record.
  const Type* ty = nullptr;
  Maybe<Type> as;
  Maybe<Type> deserialize_as;
  Maybe<Type> serialize_as;
  Maybe<SpanRange> no_default;  // the span of the word

  // Whether one of `as`, `deserialize_as`, `serialize_as` is given.
  bool has_any_set() const;

  // Reads every `#[serde_as(...)]` attribute of the field (the `as` keys
  // already respelled `r#as`). Leaves `out` alone on error.
  static Diagnostic from_field(const Field& field, SerdeAsOptions& out);
  // The same over the given attributes, for a field of type `ty`.
  static Diagnostic from_attributes(NodeList<Attribute> attrs, const Type& ty,
                                    SerdeAsOptions& out);
};

// The keys of a field's `#[serde(...)]` attributes that `serde_as` cares
// about; every other key is ignored.
struct SerdeOptions {
  Maybe<Text> with;
  Maybe<Text> deserialize_with;
  Maybe<Text> serialize_with;
  Maybe<WordOrString> borrow;
  Maybe<WordOrString> default_value;  // `default`

  // Whether one of `with`, `deserialize_with`, `serialize_with` is given.
  bool has_any_set() const;

  static Diagnostic from_field(const Field& field, SerdeOptions& out);
  static Diagnostic from_attributes(NodeList<Attribute> attrs,
                                    SerdeOptions& out);
};

// The per-field step. `runtime_path` is the tokens of the path that names
// the runtime library (`::quillon` by default).
//
// A `serde_as` attribute held in `#[cfg_attr(PRED, ...)]` is read like a
// written one, and what it generates is wrapped in `#[cfg_attr(PRED, ...)]`
// (`all(A, B)` for nested layers), so the conversion exists exactly when
// PRED holds. The `serde_as` attributes under one condition are read
// together, as one record, with the field's plain `serde` attributes and
// those under the same condition; records under different conditions are
// independent of each other.
Diagnostic serde_as_add_attr_to_field(Field& field, TokenSlice runtime_path);
// The adapter attributes built from one conversion text, one per key.
struct SerdeAsConversionAttributes {
  NodeRef<Attribute> with;
  NodeRef<Attribute> deserialize_with;
  NodeRef<Attribute> serialize_with;
};

// What the fields of one item share, each part built the first time a field
// needs it.
struct SerdeAsItemParts {
  Maybe<Type> same;  // `<runtime path>::Same`, standing in for `_`
  // The text of `<runtime path>::As::<`, the start of every adapter path's
  // string; empty until built.
  Text adapter_prefix;
  // `#[serde(default)]` and `#[serde(borrow)]`, the same for every field.
  NodeRef<Attribute> default_attribute;
  NodeRef<Attribute> borrow_attribute;
  // The conversion strings' contents lexed so far, and under each entry the
  // attributes built from it: a conversion written again on another field
  // is neither lexed nor turned into its attribute again. Both depend on the
  // text alone; the type is still parsed for every field, from tokens at
  // that field's literal.
  LexedStrings conversions;
  SerdeAsConversionAttributes conversion_attributes[LexedStrings::kMostEntries];
  // Scratch room, used again by every field rather than taken afresh and
  // left behind: the attributes a field's record generates, before they
  // join the field's, and each adapter path and its flattened form on the
  // way to the attribute's string.
  NodeVector<Attribute> generated;
  TokenStream adapter_path;
  TokenStream flat_adapter_path;
};
// The same, for one field of an item whose fields share `parts`.
Diagnostic serde_as_add_attr_to_field(Field& field, TokenSlice runtime_path,
                                      SerdeAsItemParts& parts);

// Reads the container arguments of `#[serde_as(...)]` (`args`, the tokens
// inside its parentheses; `end_span` where an unexpected end is reported)
// into the runtime path: the `crate` value, else `::quillon`.
Diagnostic serde_as_runtime_path(TokenSlice args, SpanId end_span,
                                 TokenStream& runtime_path);

// The per-field step of `serde_as` as the option-parsing walker runs it. It
// also notes whether the item's derives have already run and whether any
// field got an attribute for the derive that is not held under a condition:
// both mean `#[serde_as]` stands below the derive.
class SerdeAsFieldStep : public FieldStep {
 public:
  explicit SerdeAsFieldStep(TokenSlice runtime_path)
      : runtime_path_(runtime_path) {}
  Diagnostic visit_item_attributes(NodeList<Attribute>& attrs) override;
  Diagnostic run(Field& field) override;

  bool rewrote_a_field() const { return rewrote_a_field_; }
  bool derives_already_ran() const { return derives_already_ran_; }
  // The fields' `#[quillon(...)]` keys that no macro reads, when this is the
  // first macro with `serde_as` options on the item (macros/quillon_keys.hpp).
  const FlatVector<UnknownQuillonKey>& unknown_quillon_keys() const {
    return unknown_quillon_keys_;
  }

 private:
  TokenSlice runtime_path_;
  SerdeAsItemParts item_parts_;
  FlatVector<UnknownQuillonKey> unknown_quillon_keys_;
  bool rewrote_a_field_ = false;
  bool derives_already_ran_ = false;
  bool checks_quillon_keys_ = false;
};

}  // namespace quillon

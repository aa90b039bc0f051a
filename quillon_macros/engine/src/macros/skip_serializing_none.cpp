/*
 * Gives `Option` fields a serde attribute that skips `None`, taking `serialize_always` markers off
 * them on the way. One step object goes through the walker, which hands it the item's attributes
 * and the fields. The step rewrites each field in place and keeps two flags for the whole item.
 * They are read once the walk has succeeded, to decide on a placement warning. A failed walk gives
 * the rendered error in place of the item.
 */
#include "macros/skip_serializing_none.hpp"

#include "macros/entries.hpp"
#include "macros/placement.hpp"
#include "syntax/cfg_attr.hpp"
#include "syntax/field_queries.hpp"
#include "syntax/parse.hpp"
#include "tokens/compile_error.hpp"
#include "tokens/quote.hpp"
#include "utils/sequence.hpp"
#include "walk/walker.hpp"

namespace quillon {
namespace {

bool is_serialize_always(const Attribute& attr) {
  return attr.path_is("serialize_always");
}

// The conditions of the markers held in the field's `cfg_attr`s.
NodeVector<TokenSlice> conditional_markers(const Field& field) {
  return held_attribute_conditions(field, is_serialize_always);
}

// Removes the markers held in `cfg_attr`s, and the `cfg_attr`s that this
// leaves empty.
void remove_conditional_markers(Field& field) {
  // Edits and selects in one pass: `cfg_attr(x, serialize_always, serde(rename = "b"))` loses its
  // marker and stays, while `cfg_attr(x, serialize_always)` has nothing left and is erased.
  auto emptied = [](Attribute& attr) {
    return !edit_held_attributes(
        attr, [](Attribute& held, NodeList<TokenSlice>) {
          return is_serialize_always(held) ? HeldEdit::Remove : HeldEdit::Keep;
        });
  };
  NodeVector<Attribute> attrs = field.attrs.vector();
  erase_if(attrs, emptied);
  field.attrs = keep_nodes(move(attrs));
}

// The step, telling whether it added an attribute that serde's derive reads
// (one held under a condition may go with a derive configured out by it).
Diagnostic add_skip_attribute_to_field(Field& field,
                                       bool& added_for_the_derive) {
  added_for_the_derive = false;
  if (is_std_option(field.ty)) {
    bool has_skip = field_has_attribute(field, "serde", "skip_serializing_if");
    // Must be read before the markers are removed below, since the negated condition is built from
    // them.
    NodeVector<TokenSlice> marker_conditions = conditional_markers(field);
    bool had_marker = false;
    if (seq::any_of(field.attrs.begin(), field.attrs.end(),
                    is_serialize_always)) {
      NodeVector<Attribute> attrs = field.attrs.vector();
      had_marker = erase_if(attrs, is_serialize_always) != 0;
      field.attrs = keep_nodes(move(attrs));
    }
    if (!marker_conditions.empty()) remove_conditional_markers(field);
    // The markers are already off the field here, so an error placed at it starts at what remains.
    if (has_skip && (had_marker || !marker_conditions.empty())) {
      if (field.ident) {
        return Diagnostic::unplaced(format_message(
            MessageId::SerializeAlwaysWithSkip, field.ident->text));
      }
      return Diagnostic::unplaced(
          format_message(MessageId::SerializeAlwaysWithSkipUnnamed));
    }
    // A written marker outranks conditional ones: with both, all are removed and nothing is added.
    if (has_skip || had_marker) return {};
    static constinit QuoteTemplate skip_if_none(
        "serde(skip_serializing_if = \"Option::is_none\")");
    Attribute skip = make_attribute(quote(skip_if_none));
    // Conditions `all(x, y)` and `z` give `cfg_attr(not(any(all(x, y), z)), ...)`. The flag stays
    // false on that branch.
    if (marker_conditions.empty()) {
      field.attrs = appended(field.attrs, skip);
      added_for_the_derive = true;
    } else {
      field.attrs = appended(
          field.attrs,
          conditional_attribute(negated_conditions(marker_conditions), skip));
    }
    return {};
  }
  // The marker is left in place on a field that is not an `Option`, so the error's span can begin
  // at it.
  if (seq::any_of(field.attrs.begin(), field.attrs.end(),
                  is_serialize_always) ||
      !conditional_markers(field).empty()) {
    return Diagnostic::unplaced(
        format_message(MessageId::SerializeAlwaysNotOption));
  }
  return {};
}

// Notes whether the item's derives have already run and whether a field got
// an attribute for the derive: both mean `#[skip_serializing_none]` stands
// below the derive.
class SkipSerializingNoneStep : public FieldStep {
 public:
  Diagnostic visit_item_attributes(NodeList<Attribute>& attrs) override {
    derives_already_ran_ = derives_already_ran(attrs);
    return {};
  }
  Diagnostic run(Field& field) override {
    bool added = false;
    Diagnostic error = add_skip_attribute_to_field(field, added);
    // Sticky across fields: a later field that gets nothing must not clear it.
    if (added) added_for_the_derive_ = true;
    return error;
  }

  bool misplaced() const {
    return derives_already_ran_ && added_for_the_derive_;
  }

 private:
  bool derives_already_ran_ = false;
  bool added_for_the_derive_ = false;
};

}  // namespace

// Drops the flag, so a caller working on one field learns nothing about placement.
Diagnostic skip_serializing_none_add_attr_to_field(Field& field) {
  bool added = false;
  return add_skip_attribute_to_field(field, added);
}

Expansion skip_serializing_none(TokenSlice /*args*/, TokenSlice item,
                                ItemSpans spans) {
  SkipSerializingNoneStep step;
  Result<Expansion> result =
      apply_function_to_struct_and_enum_fields(item, step, spans);
  if (!result.ok()) {
    return Expansion::generated(render_diagnostic(result.error()));
  }
  // Asked after the walk, when both flags are final. The warning is appended to the tokens, so the
  // rewritten item is still emitted.
  if (step.misplaced()) {
    append_placement_warning(
        result.value().tokens, "skip_serializing_none",
        message_text(MessageId::SkipSerializingNoneBelowDerive));
  }
  return move(result.value());
}

}  // namespace quillon

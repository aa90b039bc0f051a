/*
 * Reads the arguments of `apply` as options followed by `type => attributes` rules, and adds a
 * rule's attributes to the struct and enum fields whose type it matches, unless a field opts out.
 * apply() parses, settles the runtime path and hands an ApplyFieldStep to the shared field walker.
 * The step carries state: visit_item_attributes() records a serde_as found on the item and run()
 * carries it out on a field after the rules, so the item has to be visited before its fields. What
 * the step recorded then decides which extra tokens are appended to the expansion.
 */
#include "macros/apply/apply.hpp"

#include "diagnostics/diagnostic.hpp"
#include "macros/entries.hpp"
#include "macros/placement.hpp"
#include "macros/serde_as.hpp"
#include "options/reader.hpp"
#include "syntax/cfg_attr.hpp"
#include "syntax/field_queries.hpp"
#include "syntax/parse.hpp"
#include "tokens/compile_error.hpp"
#include "tokens/quote.hpp"
#include "utils/sequence.hpp"
#include "utils/traits.hpp"

namespace quillon {
namespace apply_macro {

// apply's container options: only `crate`, read by the same rules as the
// derives' `#[quillon(crate = ...)]`.
struct ApplyOptions {
  // Unset when the user gives no `crate`; apply() then falls back to `::quillon`.
  Maybe<Path> crate_path;
};

}  // namespace apply_macro

namespace {

// An option item is told from a rule by its second token: `crate = ...` is
// an option, `Option => ...` and `Vec<u8> => ...` are rules. `=>` and `==`
// are tokens of their own, not `=`.
bool at_option_item(const Cursor& cursor) {
  // Only peeks, so when the answer is no the type of the rule is still unread and
  // parse_add_attributes_rule() can start from it.
  return cursor.peek_punct('=', 1) && !cursor.peek_op("=>", 1) &&
         !cursor.peek_op("==", 1);
}

Diagnostic read_container_options(const NodeVector<MetaItem>& items,
                                  apply_macro::ApplyOptions& out) {
  // The key table refers to out.crate_path, so reading the items fills `out` directly and only the
  // errors have to be returned.
  const KeySpec keys[] = {path_key("crate", out.crate_path)};
  FlatVector<bool> seen;
  DiagnosticCollector errors;
  read_record_items(items, keys, false, seen, errors);
  return move(errors).finish();
}

// `const _: () = { #[serde_as...] #[allow(dead_code)] struct SerdeAsInScope;
// };` with the `serde_as` attribute that apply ran in its place, as written.
// The compiler resolves the name where the user wrote it, so the import it
// names counts as used, and a missing import is reported at the attribute.
void append_serde_as_use(TokenStream& out, const Attribute& serde_as) {
  TokenStream attr;
  attribute_to_tokens(serde_as, attr);
  static constinit QuoteTemplate serde_as_in_scope(
      "const _: () = { #attr #[allow(dead_code)] struct SerdeAsInScope; "
      "};");
  quote_into(out, serde_as_in_scope, {{"attr", &attr}});
}

// A `serde_as` attribute that apply runs: bare and not in name-value form.
bool is_runnable_serde_as(const Attribute& attr) {
  // `#[serde_as]` and `#[serde_as(...)]` pass, `#[serde_as = "x"]` does not and stays on the item.
  return attr.path_is("serde_as") && attr.shape != Attribute::Shape::NameValue;
}

}  // namespace

bool parse_add_attributes_rule(Cursor& cursor, AddAttributesRule& out) {
  if (!parse_type(cursor, out.ty)) return false;
  if (!cursor.eat_op("=>")) return cursor.fail_expected("`=>`");
  NodeVector<Attribute> attrs;
  // Reads attributes for as long as a `#` follows, so a rule may have several or none; the caller
  // checks for the comma after them.
  while (cursor.peek_punct('#')) {
    Attribute attr;
    if (!parse_outer_attribute(cursor, attr)) return false;
    attrs.push_back(attr);
  }
  out.attrs = keep_nodes(move(attrs));
  return true;
}

// Options come first: once an item does not look like `key = ...`, the rest is read as rules.
// `crate = "x", Option => #[a], u8 => #[b]` gives one option and two rules. On failure `out` may
// hold what was read so far, and only `error` is to be used.
bool parse_apply_input(TokenSlice args, ApplyInput& out,
                       DiagnosticMessage& error) {
  ParseContext context;
  Cursor cursor(args, context);
  bool ok = true;
  while (ok && at_option_item(cursor)) {
    MetaItem item;
    ok = parse_meta_item(cursor, item);
    if (!ok) break;
    out.options.push_back(move(item));
    if (!cursor.eat_punct(',')) break;
  }
  while (ok && !cursor.at_end()) {
    AddAttributesRule rule;
    ok = parse_add_attributes_rule(cursor, rule);
    if (!ok) break;
    out.rules.push_back(rule);
    if (cursor.at_end()) break;
    // After a comma the loop tests for the end again, so a trailing comma is accepted, while two
    // rules with no comma between them are an error.
    if (!cursor.eat_punct(',')) ok = cursor.fail_expected("`,`");
  }
  // The parse functions leave their message in the context, which is local, so it is copied out
  // before returning.
  if (!ok) error = context.error;
  return ok;
}

Diagnostic ApplyFieldStep::take_serde_as(const Attribute& serde_as) {
  TokenSlice args;
  // A bare `#[serde_as]` has no list, so its arguments stay empty and the bracket group stands in
  // as the end span passed along with them.
  SpanId end_span = serde_as.bracket->span;
  if (const TokenTree* list = serde_as.list()) {
    args = list->children;
    end_span = list->span;
  }
  TokenStream runtime_path;
  if (Diagnostic error = serde_as_runtime_path(args, end_span, runtime_path)) {
    return error;
  }
  // Stored only on success. Its presence is what makes run() go on to the serde_as step.
  serde_as_runtime_path_ = move(runtime_path);
  return {};
}

Diagnostic ApplyFieldStep::visit_item_attributes(
    NodeList<Attribute>& item_attrs) {
  // Asked of the list as written, before a serde_as is taken out of it.
  checks_quillon_keys_ = !carries_consume_derive(item_attrs);
  NodeVector<Attribute> attrs = item_attrs.vector();
  // A serde_as written directly wins over one inside a `cfg_attr`, even one that stands earlier,
  // and only the first is taken.
  auto written = seq::find_if(attrs.begin(), attrs.end(), is_runnable_serde_as);
  if (written != attrs.end()) {
    if (Diagnostic error = take_serde_as(*written)) {
      return error;
    }
    // Moved out before the erase, which invalidates `written`.
    serde_as_attribute_ = move(*written);
    attrs.erase(written);
  } else {
    // A `serde_as` held in an item's `cfg_attr` runs under its condition.
    for (auto attr = attrs.begin(); attr != attrs.end(); ++attr) {
      if (!is_cfg_attr(*attr)) continue;
      Maybe<Attribute> held;
      TokenStream condition;
      bool stays = edit_held_attributes(
          *attr, [&](Attribute& inner, NodeList<TokenSlice> preds) {
            // Once one is held, later matches are kept, so at most one serde_as is run and
            // removed.
            if (held || !is_runnable_serde_as(inner)) return HeldEdit::Keep;
            // The predicates are the editor's for this call only.
            held = inner;
            condition = combined_predicate(preds);
            return HeldEdit::Remove;
          });
      if (!held) continue;
      if (Diagnostic error = take_serde_as(*held)) {
        return error;
      }
      serde_as_condition_ = move(condition);
      // Uses the stored condition because `condition` was moved from on the line before. Wrapping
      // the attribute keeps the use that apply() appends under the same condition as the original.
      serde_as_attribute_ = conditional_attribute(*serde_as_condition_, *held);
      // The erase invalidates `attr`, so the loop has to be left right after it.
      if (!stays) attrs.erase(attr);
      break;
    }
  }
  derives_already_ran_ = derives_already_ran(attrs);
  // The item's list is replaced only here; the error returns above skip this assignment.
  item_attrs = keep_nodes(move(attrs));
  return {};
}

Diagnostic ApplyFieldStep::run(Field& field) {
  if (checks_quillon_keys_) {
    // Runs before the rules add anything, so the keys gathered are those already on the field.
    find_unknown_quillon_keys(field, unknown_quillon_keys_);
  }
  NodeVector<Attribute> added;
  // An unconditional `skip_apply` passes over the rules only; the serde_as step below still runs.
  // One held under a condition such as `test` keeps the rules but adds their attributes under the
  // negation of `test`.
  if (!field_has_attribute(field, "quillon", "skip_apply")) {
    NodeVector<TokenSlice> skipped_when =
        conditional_keys(field, "quillon", "skip_apply");
    TokenStream condition;
    if (!skipped_when.empty()) condition = negated_conditions(skipped_when);
    for (const AddAttributesRule& rule : rules_) {
      // No match ends the loop, so a field that fits two rules gets the attributes of both, in
      // rule order.
      if (!ty_pattern_matches_ty(rule.ty, field.ty)) continue;
      for (const Attribute& attr : rule.attrs) {
        if (condition.empty() && derive_reads_field_attribute(attr)) {
          changed_what_derives_read_ = true;
        }
        added.push_back(
            condition.empty() ? attr : conditional_attribute(condition, attr));
      }
    }
  }
  if (!added.empty()) {
    field.attrs = appended(field.attrs, added.data(), added.size());
  }
  // The serde_as step comes after the rules, so the field it is given already carries what they
  // added.
  if (!serde_as_runtime_path_) return {};
  // Counted after the rules have added theirs, so the wrapping below leaves those alone: with two
  // attributes here it starts at index 2. An index is kept because field.attrs may be replaced in
  // between.
  std::size_t before = field.attrs.size();
  Diagnostic error = serde_as_add_attr_to_field(field, *serde_as_runtime_path_,
                                                serde_as_item_parts_);
  if (error) return error;
  if (serde_as_condition_ && field.attrs.size() > before) {
    NodeVector<Attribute> conditional = field.attrs.vector();
    for (std::size_t i = before; i < conditional.size(); ++i) {
      conditional[i] =
          conditional_attribute(*serde_as_condition_, conditional[i]);
    }
    field.attrs = keep_nodes(move(conditional));
  }
  if (seq::any_of(field.attrs.begin() + static_cast<std::ptrdiff_t>(before),
                  field.attrs.end(), derive_reads_field_attribute)) {
    changed_what_derives_read_ = true;
  }
  return {};
}

ApplyFieldStep prepare_apply_attribute_to_field(ApplyInput input) {
  return ApplyFieldStep(move(input.rules));
}

Expansion apply(TokenSlice args, TokenSlice item, ItemSpans spans) {
  ApplyInput input;
  DiagnosticMessage parse_error;
  if (!parse_apply_input(args, input, parse_error)) {
    return Expansion::generated(render_diagnostic(diagnostic_of(parse_error)));
  }
  apply_macro::ApplyOptions options;
  if (Diagnostic error = read_container_options(input.options, options)) {
    return Expansion::generated(render_diagnostic(error));
  }
  static constinit QuoteTemplate default_runtime_path("::quillon");
  TokenStream runtime_path = options.crate_path
                                 ? path_tokens(*options.crate_path)
                                 : quote(default_runtime_path);
  // `input` is given up here, so its options have to be read before this call.
  ApplyFieldStep step = prepare_apply_attribute_to_field(move(input));
  Result<Expansion> result =
      apply_function_to_struct_and_enum_fields_with_options(item, runtime_path,
                                                            step, spans);
  if (!result.ok()) {
    return Expansion::generated(render_diagnostic(result.error()));
  }
  // Refers into `result`, so the tokens appended below are part of what the final move returns.
  TokenStream& after = result.value().tokens;
  if (step.serde_as_attribute()) {
    append_serde_as_use(after, *step.serde_as_attribute());
  }
  if (step.misplaced()) {
    append_placement_warning(after, "apply",
                             message_text(MessageId::ApplyBelowDerive));
  }
  append_unknown_quillon_key_warnings(after, step.unknown_quillon_keys());
  return move(result.value());
}

}  // namespace quillon

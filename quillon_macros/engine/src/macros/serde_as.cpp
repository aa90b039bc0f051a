#include "macros/serde_as.hpp"

#include "diagnostics/diagnostic.hpp"
#include "macros/entries.hpp"
#include "macros/placement.hpp"
#include "syntax/cfg_attr.hpp"
#include "syntax/field_queries.hpp"
#include "syntax/parse.hpp"
#include "syntax/type_ops.hpp"
#include "tokens/compile_error.hpp"
#include "tokens/printer.hpp"
#include "tokens/quote.hpp"
#include "utils/sequence.hpp"
#include "utils/traits.hpp"
#include "walk/walker.hpp"

namespace quillon {
namespace {

// `as` is a keyword, so the key is matched in its raw spelling. Every `as`
// directly inside a `#[serde_as(...)]` list becomes `r#as` (same span);
// nested groups and string contents are not looked into. Returns `tokens`
// itself when it holds no `as`, else the respelled tokens, stored.
TokenSlice respelled_as_tokens(TokenSlice tokens, int depth) {
  TokenStream respelled;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    TokenTree token = tokens[i];
    if (token.is_ident("as")) {
      token.text = "r#as";
    } else if (token.is_group(Delimiter::None) && depth < kMaxNesting) {
      // Items forwarded by a declarative macro sit in invisible groups.
      token.children = respelled_as_tokens(token.children, depth + 1);
      if (token.children.same_as(tokens[i].children)) continue;
    } else {
      continue;
    }
    if (respelled.empty()) respelled.assign(tokens.begin(), tokens.end());
    respelled[i] = token;
  }
  return respelled.empty() ? tokens : keep_tokens(move(respelled));
}

void respell_serde_as_attribute(Attribute& attr) {
  const TokenTree* list = attr.list();
  if (!list) return;
  TokenSlice respelled = respelled_as_tokens(list->children, 0);
  if (!respelled.same_as(list->children)) {
    attr.set_stored_list_contents(respelled);
  }
}

// Respells the `serde_as` attributes of the field, those held in `cfg_attr`
// included. Returns whether the field carries one at all.
bool respell_as_keys(Field& field) {
  // Most fields carry neither; their attributes are left as they are.
  if (seq::none_of(field.attrs.begin(), field.attrs.end(),
                   [](const Attribute& attr) {
                     return attr.path_is("serde_as") || is_cfg_attr(attr);
                   })) {
    return false;
  }
  bool annotated = false;
  NodeVector<Attribute> attrs = field.attrs.vector();
  for (Attribute& attr : attrs) {
    if (attr.path_is("serde_as")) {
      annotated = true;
      respell_serde_as_attribute(attr);
      continue;
    }
    if (!is_cfg_attr(attr)) continue;
    edit_held_attributes(attr, [&](Attribute& held, NodeList<TokenSlice>) {
      if (held.path_is("serde_as")) {
        annotated = true;
        respell_serde_as_attribute(held);
      }
      return HeldEdit::Keep;
    });
  }
  field.attrs = keep_nodes(move(attrs));
  return annotated;
}

// The `serde_as` attributes of a field under one condition, read as one
// record, and the `serde` attributes that record sees: the plain ones and
// those under the same condition.
struct SerdeAsGroup {
  TokenSlice condition;  // empty: unconditional
  NodeList<Attribute> serde_as_attrs;
  NodeList<Attribute> serde_attrs;
};

NodeVector<SerdeAsGroup> serde_as_groups(const Field& field) {
  NodeVector<HeldAttribute> held = held_attributes(field.attrs);
  NodeVector<SerdeAsGroup> groups;
  for (const HeldAttribute& entry : held) {
    if (!entry.attr.path_is("serde_as")) continue;
    TokenStream condition = entry.condition();
    bool known = seq::any_of(groups.begin(), groups.end(),
                             [&](const SerdeAsGroup& group) {
                               return tokens_equal(group.condition, condition);
                             });
    if (!known) groups.push_back({keep_tokens(move(condition)), {}, {}});
  }
  // Each group's attributes, in source order.
  for (SerdeAsGroup& group : groups) {
    NodeVector<Attribute> serde_as_attrs;
    NodeVector<Attribute> serde_attrs;
    for (const HeldAttribute& entry : held) {
      bool serde_as = entry.attr.path_is("serde_as");
      if (!serde_as && !entry.attr.path_is("serde")) continue;
      bool same_condition = tokens_equal(group.condition, entry.condition());
      if (serde_as) {
        if (same_condition) serde_as_attrs.push_back(entry.attr);
      } else if (!entry.is_conditional() || same_condition) {
        serde_attrs.push_back(entry.attr);
      }
    }
    group.serde_as_attrs = keep_nodes(move(serde_as_attrs));
    group.serde_attrs = keep_nodes(move(serde_attrs));
  }
  return groups;
}

Diagnostic serde_as_conflicts(const SerdeAsOptions& serde_as_options,
                              const SerdeOptions& serde_options) {
  static constexpr MessageWithHoles<0> kConflicts[] = {
      MessageId::EmptySerdeAs, MessageId::SerdeAsWithSerdeWith,
      MessageId::AsWithDeserializeAs, MessageId::AsWithSerializeAs};
  const bool any_set = serde_as_options.has_any_set();
  const bool has_as = serde_as_options.as.has_value();
  const bool has_deserialize_as = serde_as_options.deserialize_as.has_value();
  // Which of kConflicts the record has, in the order they are reported.
  const bool found[] = {
      !any_set, any_set && serde_options.has_any_set(),
      has_as && has_deserialize_as,
      has_as && !has_deserialize_as && serde_as_options.serialize_as};
  DiagnosticCollector errors;
  for (std::size_t i = 0; i < sizeof found; ++i) {
    if (found[i]) {
      errors.add(Diagnostic::unplaced(format_message(kConflicts[i])));
    }
  }
  return move(errors).finish();
}

// `<runtime path>::Same`, the type that stands in for `_`.
Type serde_as_identity_adapter(TokenSlice runtime_path) {
  static constinit QuoteTemplate identity("#path::Same");
  // Stored, as the type views the tokens it is parsed from.
  TokenSlice tokens = store_tokens(quote(identity, {{"path", &runtime_path}}));
  Type type;
  if (!parse_type_from(tokens, type, nullptr)) {
    // Every path the option reader accepts extends to a type; keep the
    // tokens as they are should one ever not.
    type = Type{};
    type.kind = TypeKind::Verbatim;
    type.tokens = tokens;
  }
  return type;
}

// `<runtime path>::As::<`, spaced as in `<runtime path>::As::<T>`.
TokenStream serde_as_adapter_prefix(TokenSlice runtime_path) {
  static constinit QuoteTemplate adapter_type("#path::As::<#adapter>");
  const TokenStream no_tokens;
  TokenStream prefix =
      quote(adapter_type, {{"path", &runtime_path}, {"adapter", &no_tokens}});
  prefix.pop_back();  // the closing `>`
  return prefix;
}

// Marks every punct that a punct follows joint, so that the compact printer
// writes `Vec<::quillon::Same>>` rather than `Vec< ::quillon::Same> >`. The
// token sequence stays the same; the printer itself keeps `/` apart from a
// following `/` or `*`. Only tokens from `from` on are looked at.
void join_serde_as_puncts(TokenStream& tokens, std::size_t from) {
  for (std::size_t i = from; i + 1 < tokens.size(); ++i) {
    if (tokens[i].is_punct() && tokens[i + 1].is_punct()) {
      tokens[i].spacing = Spacing::Joint;
    }
  }
}

// Copies `in` to `out` with invisible groups spliced into the sequence
// (they print as their contents anyway) and puncts joined at every level.
// A group's children are built at the end of `out`, then stored.
void flatten_serde_as_text(TokenSlice in, TokenStream& out, int depth) {
  for (const TokenTree& token : in) {
    if (token.is_group() && depth < kMaxNesting) {
      if (token.delimiter == Delimiter::None) {
        flatten_serde_as_text(token.children, out, depth + 1);
        continue;
      }
      std::size_t first = out.size();
      flatten_serde_as_text(token.children, out, depth + 1);
      join_serde_as_puncts(out, first);
      fold_into_group(out, first, token);
      continue;
    }
    out.push_back(token);
  }
}

// The text of a path or type for a serde attribute string; `flat` is
// scratch room.
Text serde_as_attribute_text(TokenSlice tokens, TokenStream& flat) {
  flat.clear();
  flat.reserve(tokens.size());
  flatten_serde_as_text(tokens, flat, 0);
  join_serde_as_puncts(flat, 0);
  TextBuilder text;
  print_tokens_compact(flat, text);
  return text.finish();
}

// `#[serde(<word>)]`.
Attribute serde_word_attribute(StringView word) {
  TokenStream inner;
  inner.push_back(make_ident(word));
  return make_list_attribute(make_ident("serde"),
                             make_group(Delimiter::Parenthesis, move(inner)));
}

// The text a conversion was read from, when the memo has it. A type holds
// a name only where its text does (the tokens are lexed from it), so a text
// without the name answers a search without walking the type.
struct ConversionText {
  bool known = false;
  StringView text;

  bool may_hold(StringView name) const {
    return !known || text.find(name) != StringView::npos;
  }
};

ConversionText conversion_text(const SerdeAsItemParts& parts,
                               std::uint32_t entry) {
  if (entry == LexedStrings::kNoEntry) return {};
  return {true, parts.conversions.contents(entry)};
}

// Appends `#[serde(<key> = "<runtime path>::As::<R><suffix>")]`, where R is
// `conversion` with `_` replaced by `parts.same`, built in the scratch room
// of `parts`. `function` is empty or names the function of `As` to call
// (`deserialize`, `serialize`). With `built`, the attribute is taken from
// there when it holds one, else kept there: the caller gives the slot of
// the conversion's text, for the same key.
void append_serde_with_attribute(NodeVector<Attribute>& out, StringView key,
                                 SerdeAsItemParts& parts, Type conversion,
                                 ConversionText text, StringView function,
                                 NodeRef<Attribute>* built) {
  if (built && *built) {
    out.push_back(**built);
    return;
  }
  // Without a `_` in the text there is no placeholder to replace.
  if (text.may_hold("_")) replace_infer_type_in_place(conversion, *parts.same);
  // The text of the adapter path is the prefix's text, printed once per
  // item, followed by the rest's: the compact printer writes nothing between
  // the prefix's closing `<` and a type, whatever the `<`'s spacing (only a
  // literal could take a space there, and no type begins with one).
  TokenStream& rest = parts.adapter_path;
  rest.clear();
  rest.reserve(24);
  type_to_tokens(move(conversion), rest);
  rest.push_back(make_punct('>'));
  if (!function.empty()) {
    append_punct(rest, "::");
    rest.push_back(make_ident(function));
  }
  TokenStream& flat = parts.flat_adapter_path;
  flat.clear();
  // Groups' children join the flat form: some room for them up front keeps
  // it from growing away from its first room.
  flat.reserve(rest.size() + 8);
  flatten_serde_as_text(rest, flat, 0);
  join_serde_as_puncts(flat, 0);
  // The literal is written in place: its quote, the prefix, the rest.
  // Room for the usual length up front keeps the text from growing.
  TextBuilder literal;
  literal.reserve(parts.adapter_prefix.size() + 8 * flat.size() + 2);
  literal.push_back('"');
  literal += parts.adapter_prefix;
  print_tokens_compact(flat, literal);
  // The three tokens are stored once, as the group's children.
  const TokenTree inner[3] = {make_ident(key), make_punct('='),
                              finish_string_literal(literal)};
  Attribute attribute = make_list_attribute(
      make_ident("serde"),
      make_group(Delimiter::Parenthesis, TokenSlice(inner, 3)));
  if (built) *built = keep_node(attribute);
  out.push_back(attribute);
}

// The slot for the attribute of `key` built from the text of memo entry
// `entry`, or nullptr when the text has no entry.
NodeRef<Attribute>* conversion_attribute_slot(
    SerdeAsItemParts& parts, std::uint32_t entry,
    NodeRef<Attribute> SerdeAsConversionAttributes::*key) {
  if (entry == LexedStrings::kNoEntry) return nullptr;
  return &(parts.conversion_attributes[entry].*key);
}

// The memo entries of a record's three conversions.
struct ConversionEntries {
  std::uint32_t as = LexedStrings::kNoEntry;
  std::uint32_t deserialize_as = LexedStrings::kNoEntry;
  std::uint32_t serialize_as = LexedStrings::kNoEntry;
};

// SerdeAsOptions::from_attributes, the conversions' strings lexed through
// `strings` when given, and their entries there in `entries`.
Diagnostic read_serde_as_options(NodeList<Attribute> attrs, const Type& ty,
                                 LexedStrings* strings, SerdeAsOptions& out,
                                 ConversionEntries& entries) {
  SerdeAsOptions options;
  MemoizedType as{&options.as, strings};
  MemoizedType deserialize_as{&options.deserialize_as, strings};
  MemoizedType serialize_as{&options.serialize_as, strings};
  const KeySpec keys[] = {memoized_type_key("r#as", as),
                          memoized_type_key("deserialize_as", deserialize_as),
                          memoized_type_key("serialize_as", serialize_as),
                          flag_key("no_default", options.no_default)};
  DiagnosticCollector errors;
  FlatVector<bool> seen;
  read_record_attributes(attrs, "serde_as", keys, false, seen, errors);
  if (Diagnostic error = move(errors).finish()) {
    return error;
  }
  options.ty = &ty;
  out = move(options);
  entries = {as.entry, deserialize_as.entry, serialize_as.entry};
  return {};
}

bool wants_borrow_annotation(const SerdeOptions& serde_options,
                             const Type& conversion, ConversionText text) {
  return !serde_options.borrow && text.may_hold("BorrowCow") &&
         has_type_embedded(conversion, make_ident("BorrowCow"));
}

bool wants_default_annotation(const SerdeAsOptions& serde_as_options,
                              const SerdeOptions& serde_options,
                              const Type& conversion, ConversionText text,
                              const Type& field_type) {
  return !serde_as_options.no_default && !serde_options.default_value &&
         text.may_hold("Option") && is_std_option(conversion) &&
         is_std_option(field_type);
}

// Appends `#[serde(<word>)]`, built the first time into `cached`.
void append_cached_word_attribute(NodeRef<Attribute>& cached, StringView word,
                                  NodeVector<Attribute>& out) {
  if (!cached) cached = keep_node(serde_word_attribute(word));
  out.push_back(*cached);
}

// Appends `#[serde(borrow)]` when `conversion` mentions `BorrowCow` and the
// field has no serde `borrow` key yet, and `#[serde(default)]` when
// `no_default` is absent, the field has no serde `default` key, and both
// `conversion` and the field's type `field_type` are written as `Option`;
// both from the attributes `parts` keeps. `text` is what `conversion` was
// read from.
void emit_annotations(const SerdeAsOptions& serde_as_options,
                      const SerdeOptions& serde_options, const Type& conversion,
                      ConversionText text, const Type& field_type,
                      SerdeAsItemParts& parts, NodeVector<Attribute>& out) {
  if (wants_borrow_annotation(serde_options, conversion, text)) {
    append_cached_word_attribute(parts.borrow_attribute, "borrow", out);
  }
  if (wants_default_annotation(serde_as_options, serde_options, conversion,
                               text, field_type)) {
    append_cached_word_attribute(parts.default_attribute, "default", out);
  }
}

// Reads one record from `serde_as_attrs` and `serde_attrs` (the readers
// pick the attributes of their name) for a field of type `field_type`,
// validates it and appends what it generates to `generated`.
Diagnostic rewrite_serde_as_record(NodeList<Attribute> serde_as_attrs,
                                   NodeList<Attribute> serde_attrs,
                                   const Type& field_type,
                                   TokenSlice runtime_path,
                                   SerdeAsItemParts& parts,
                                   NodeVector<Attribute>& generated) {
  SerdeAsOptions serde_as_options;
  ConversionEntries entries;
  if (Diagnostic error =
          read_serde_as_options(serde_as_attrs, field_type, &parts.conversions,
                                serde_as_options, entries)) {
    return error;
  }
  SerdeOptions serde_options;
  if (Diagnostic error =
          SerdeOptions::from_attributes(serde_attrs, serde_options)) {
    return error;
  }
  if (Diagnostic error = serde_as_conflicts(serde_as_options, serde_options)) {
    return error;
  }

  if (!parts.same) parts.same = serde_as_identity_adapter(runtime_path);
  if (parts.adapter_prefix.empty()) {
    TokenStream flat_prefix;
    parts.adapter_prefix = serde_as_attribute_text(
        serde_as_adapter_prefix(runtime_path), flat_prefix);
  }
  // The conversions are read for this record only: each is moved into the
  // attribute built from it once the annotations have looked at it.
  if (serde_as_options.as) {
    ConversionText text = conversion_text(parts, entries.as);
    emit_annotations(serde_as_options, serde_options, *serde_as_options.as,
                     text, field_type, parts, generated);
    append_serde_with_attribute(
        generated, "with", parts, move(*serde_as_options.as), text, {},
        conversion_attribute_slot(parts, entries.as,
                                  &SerdeAsConversionAttributes::with));
  }
  if (serde_as_options.deserialize_as) {
    ConversionText text = conversion_text(parts, entries.deserialize_as);
    emit_annotations(serde_as_options, serde_options,
                     *serde_as_options.deserialize_as, text, field_type, parts,
                     generated);
    append_serde_with_attribute(
        generated, "deserialize_with", parts,
        move(*serde_as_options.deserialize_as), text, "deserialize",
        conversion_attribute_slot(
            parts, entries.deserialize_as,
            &SerdeAsConversionAttributes::deserialize_with));
  }
  if (serde_as_options.serialize_as) {
    append_serde_with_attribute(
        generated, "serialize_with", parts,
        move(*serde_as_options.serialize_as),
        conversion_text(parts, entries.serialize_as), "serialize",
        conversion_attribute_slot(
            parts, entries.serialize_as,
            &SerdeAsConversionAttributes::serialize_with));
  }
  return {};
}

}  // namespace

Diagnostic serde_as_macro::SerdeContainerOptions::read(
    const NodeVector<MetaItem>& items, SerdeContainerOptions& out) {
  serde_as_macro::SerdeContainerOptions options;
  const KeySpec keys[] = {path_key("crate", options.crate_path),
                          bool_key("schemars", options.schemars)};
  DiagnosticCollector errors;
  FlatVector<bool> seen;
  read_record_items(items, keys, false, seen, errors);
  if (Diagnostic error = move(errors).finish()) {
    return error;
  }
  out = move(options);
  return {};
}

bool SerdeAsOptions::has_any_set() const {
  return as || deserialize_as || serialize_as;
}

Diagnostic SerdeAsOptions::from_field(const Field& field, SerdeAsOptions& out) {
  return from_attributes(field.attrs, field.ty, out);
}

Diagnostic SerdeAsOptions::from_attributes(NodeList<Attribute> attrs,
                                           const Type& ty,
                                           SerdeAsOptions& out) {
  ConversionEntries entries;
  return read_serde_as_options(attrs, ty, nullptr, out, entries);
}

bool SerdeOptions::has_any_set() const {
  return with || deserialize_with || serialize_with;
}

Diagnostic SerdeOptions::from_field(const Field& field, SerdeOptions& out) {
  return from_attributes(field.attrs, out);
}

Diagnostic SerdeOptions::from_attributes(NodeList<Attribute> attrs,
                                         SerdeOptions& out) {
  SerdeOptions options;
  const KeySpec keys[] = {
      string_key("with", options.with),
      string_key("deserialize_with", options.deserialize_with),
      string_key("serialize_with", options.serialize_with),
      word_or_string_key("borrow", options.borrow),
      word_or_string_key("default", options.default_value)};
  DiagnosticCollector errors;
  FlatVector<bool> seen;
  read_record_attributes(attrs, "serde", keys, true, seen, errors);
  if (Diagnostic error = move(errors).finish()) {
    return error;
  }
  out = move(options);
  return {};
}

Diagnostic serde_as_add_attr_to_field(Field& field, TokenSlice runtime_path) {
  SerdeAsItemParts parts;
  return serde_as_add_attr_to_field(field, runtime_path, parts);
}

Diagnostic serde_as_add_attr_to_field(Field& field, TokenSlice runtime_path,
                                      SerdeAsItemParts& parts) {
  if (!respell_as_keys(field)) return {};

  if (!has_cfg_attr(field.attrs)) {
    // One unconditional record, read from the field's own attributes.
    NodeVector<Attribute>& generated = parts.generated;
    generated.clear();
    if (Diagnostic error =
            rewrite_serde_as_record(field.attrs, field.attrs, field.ty,
                                    runtime_path, parts, generated)) {
      return error;
    }
    field.attrs = appended(field.attrs, generated.data(), generated.size());
    return {};
  }

  NodeVector<SerdeAsGroup> groups = serde_as_groups(field);
  NodeVector<Attribute> generated;
  // A lone failed record's errors are returned as they are; with several,
  // each record's errors stand at the field, as a single record's would.
  std::size_t failed_records = 0;
  Diagnostic first_error;
  DiagnosticCollector placed;
  for (const SerdeAsGroup& group : groups) {
    NodeVector<Attribute> scratch;
    if (Diagnostic error =
            rewrite_serde_as_record(group.serde_as_attrs, group.serde_attrs,
                                    field.ty, runtime_path, parts, scratch)) {
      if (++failed_records == 1) {
        first_error = move(error);
        continue;
      }
      if (failed_records == 2) {
        placed.add(move(first_error).placed_at(field_span(field)));
      }
      placed.add(move(error).placed_at(field_span(field)));
      continue;
    }
    for (Attribute& attr : scratch) {
      generated.push_back(group.condition.empty()
                              ? move(attr)
                              : conditional_attribute(group.condition, attr));
    }
  }
  if (failed_records == 1) return first_error;
  if (failed_records > 1) return move(placed).finish();
  field.attrs = appended(field.attrs, generated.data(), generated.size());
  return {};
}

Diagnostic serde_as_runtime_path(TokenSlice args, SpanId end_span,
                                 TokenStream& runtime_path) {
  NodeVector<MetaItem> items;
  DiagnosticCollector parse_errors;
  if (!meta_items_from_tokens(args, end_span, items, parse_errors)) {
    if (Diagnostic error = move(parse_errors).finish()) {
      return error;
    }
  }
  serde_as_macro::SerdeContainerOptions options;
  if (Diagnostic error =
          serde_as_macro::SerdeContainerOptions::read(items, options)) {
    return error;
  }
  static constinit QuoteTemplate default_runtime_path("::quillon");
  runtime_path = options.crate_path ? path_tokens(*options.crate_path)
                                    : quote(default_runtime_path);
  return {};
}

Diagnostic SerdeAsFieldStep::visit_item_attributes(NodeList<Attribute>& attrs) {
  derives_already_ran_ = quillon::derives_already_ran(attrs);
  checks_quillon_keys_ = !carries_consume_derive(attrs);
  return {};
}

Diagnostic SerdeAsFieldStep::run(Field& field) {
  if (checks_quillon_keys_) {
    find_unknown_quillon_keys(field, unknown_quillon_keys_);
  }
  std::size_t before = field.attrs.size();
  Diagnostic error =
      serde_as_add_attr_to_field(field, runtime_path_, item_parts_);
  if (error) return error;
  // Attributes held under a condition may be meant for a derive that is
  // configured out with them; only the others count.
  if (seq::any_of(field.attrs.begin() + static_cast<std::ptrdiff_t>(before),
                  field.attrs.end(), derive_reads_field_attribute)) {
    rewrote_a_field_ = true;
  }
  return {};
}

Expansion serde_as(TokenSlice args, TokenSlice item, ItemSpans spans) {
  TokenStream runtime_path;
  if (Diagnostic error = serde_as_runtime_path(args, kCallSite, runtime_path)) {
    return Expansion::generated(render_diagnostic(error));
  }
  SerdeAsFieldStep step(runtime_path);
  Result<Expansion> result =
      apply_function_to_struct_and_enum_fields_with_options(item, runtime_path,
                                                            step, spans);
  if (!result.ok()) {
    return Expansion::generated(render_diagnostic(result.error()));
  }
  TokenStream& after = result.value().tokens;
  if (step.derives_already_ran() && step.rewrote_a_field()) {
    append_placement_warning(after, "serde_as",
                             message_text(MessageId::SerdeAsBelowDerive));
  }
  append_unknown_quillon_key_warnings(after, step.unknown_quillon_keys());
  return move(result.value());
}

}  // namespace quillon

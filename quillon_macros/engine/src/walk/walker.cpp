#include "walk/walker.hpp"

#include <type_traits>
#include <utility>

#include "syntax/cfg_attr.hpp"
#include "syntax/parse.hpp"
#include "tokens/quote.hpp"
#include "utils/sequence.hpp"

namespace quillon {
namespace {

// What to report when the item is not a struct or enum definition: the
// generic message, unless the parse stopped because the input nests too
// deeply, which is worth saying at the offending token. The item's keyword
// decides which parse runs past the attributes and visibility, so `error` is
// the struct parse's for a `struct` and the enum parse's for an `enum`.
Diagnostic not_struct_or_enum(const DiagnosticMessage& error) {
  if (error.kind == DiagnosticKind::TooDeep) return diagnostic_of(error);
  return Diagnostic::single(format_message(MessageId::NotStructOrEnum),
                            SpanRange::of(kCallSite));
}

void walk_fields(Fields& fields, FieldStep& step, DiagnosticCollector& errors) {
  if (fields.fields.empty()) return;
  NodeVector<Field> walked = fields.fields.vector();
  for (Field& field : walked) {
    if (Diagnostic error = step.run(field)) {
      errors.add(std::move(error).placed_at(field_span(field)));
    }
  }
  fields.fields = keep_nodes(std::move(walked));
}

// A `cfg_attr` that holds a `serde_as` attribute, at any depth.
bool holds_serde_as(const Attribute& attr) {
  if (!is_cfg_attr(attr)) return false;
  NodeVector<HeldAttribute> held =
      held_attributes(NodeList<Attribute>(&attr, 1));
  return seq::any_of(held.begin(), held.end(), [](const HeldAttribute& h) {
    return h.is_conditional() && h.attr.path_is("serde_as");
  });
}

// `#[derive(<runtime path>::__private_consume_serde_as_attributes)]`.
Attribute consume_attribute(TokenSlice runtime_path) {
  static constinit QuoteTemplate consume_path(
      "#path::__private_consume_serde_as_attributes");
  return make_list_attribute(
      make_ident("derive"),
      make_group(Delimiter::Parenthesis,
                 quote(consume_path, {{"path", &runtime_path}})));
}

// What the option-reading walk adds to the plain one: the attribute the
// changed item gets, and the check of its variants' attributes.
struct OptionWalk {
  Attribute consume;
};

template <class Item>
Result<TokenStream> walk_item(Item& item, FieldStep& step,
                              Maybe<OptionWalk>& options) {
  if (Diagnostic error = step.visit_item_attributes(item.attrs)) {
    return error;
  }
  DiagnosticCollector errors;
  if constexpr (std::is_same_v<Item, ItemStruct>) {
    walk_fields(item.fields, step, errors);
  } else {
    if (options) {
      for (const Variant& variant : item.variants) {
        for (const Attribute& attr : variant.attrs) {
          if (attr.path_is("serde_as") || holds_serde_as(attr)) {
            errors.add(Diagnostic::single(
                format_message(MessageId::SerdeAsOnVariant), attr.span()));
          }
        }
      }
    }
    NodeVector<Variant> variants = item.variants.vector();
    for (Variant& variant : variants) {
      walk_fields(variant.fields, step, errors);
    }
    item.variants = keep_nodes(std::move(variants));
  }
  if (Diagnostic failed = std::move(errors).finish()) {
    return failed;
  }
  if (options) item.attrs = appended(item.attrs, options->consume);
  TokenStream tokens;
  if constexpr (std::is_same_v<Item, ItemStruct>) {
    item_struct_to_tokens(std::move(item), tokens);
  } else {
    item_enum_to_tokens(std::move(item), tokens);
  }
  return tokens;
}

Result<TokenStream> walk_struct_or_enum(TokenSlice tokens, FieldStep& step,
                                        Maybe<OptionWalk> options) {
  ItemStruct item_struct;
  ItemEnum item_enum;
  ItemKind kind = ItemKind::Struct;
  DiagnosticMessage error;
  if (!parse_struct_or_enum(tokens, item_struct, item_enum, kind, &error)) {
    return not_struct_or_enum(error);
  }
  if (kind == ItemKind::Struct) return walk_item(item_struct, step, options);
  return walk_item(item_enum, step, options);
}

}  // namespace

Result<TokenStream> apply_function_to_struct_and_enum_fields(TokenSlice item,
                                                             FieldStep& step) {
  return walk_struct_or_enum(item, step, {});
}

Result<TokenStream> apply_function_to_struct_and_enum_fields_with_options(
    TokenSlice item, TokenSlice runtime_path, FieldStep& step) {
  return walk_struct_or_enum(item, step,
                             OptionWalk{consume_attribute(runtime_path)});
}

}  // namespace quillon

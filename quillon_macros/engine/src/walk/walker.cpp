#include "walk/walker.hpp"

#include <type_traits>
#include <utility>

#include "syntax/cfg_attr.hpp"
#include "syntax/parse.hpp"
#include "tokens/quote.hpp"
#include "utils/sequence.hpp"

namespace quillon {
namespace {

// What to report when the item is neither a struct nor an enum: the generic
// message, unless a parse stopped because the input nests too deeply, which
// is worth saying at the offending token.
Diagnostic not_struct_or_enum(const ParseError& struct_error,
                              const ParseError& enum_error) {
  if (struct_error.too_deep) return diagnostic_of(struct_error);
  if (enum_error.too_deep) return diagnostic_of(enum_error);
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
    print_item_struct(std::move(item), tokens);
  } else {
    print_item_enum(std::move(item), tokens);
  }
  return tokens;
}

Result<TokenStream> walk_struct_or_enum(TokenSlice tokens, FieldStep& step,
                                        Maybe<OptionWalk> options) {
  ParseError struct_error;
  ItemStruct item_struct;
  if (parse_item_struct(tokens, item_struct, &struct_error)) {
    return walk_item(item_struct, step, options);
  }
  ParseError enum_error;
  ItemEnum item_enum;
  if (parse_item_enum(tokens, item_enum, &enum_error)) {
    return walk_item(item_enum, step, options);
  }
  return not_struct_or_enum(struct_error, enum_error);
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

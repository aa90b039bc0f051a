#include "walk/walker.hpp"

#include <utility>
#include <vector>

#include "diagnostics/diagnostic_accumulator.hpp"
#include "syntax/cfg_attr.hpp"
#include "syntax/parse.hpp"
#include "tokens/quote.hpp"
#include "utils/sequence.hpp"

namespace quillon {
namespace {

// What to report when the item is neither a struct nor an enum: the generic
// message, unless a parse stopped because the input nests too deeply, which
// is worth saying at the offending token.
DiagnosticMessage not_struct_or_enum(const ParseError& struct_error,
                                     const ParseError& enum_error) {
  if (struct_error.too_deep) return message_of(struct_error);
  if (enum_error.too_deep) return message_of(enum_error);
  return {format_message<MessageId::NotStructOrEnum>(), SpanRange{}};
}

std::optional<Diagnostic> walk_fields(Fields& fields, FieldStep& step) {
  DiagnosticAccumulator results;
  for (Field& field : fields.fields) {
    std::optional<std::string> message = step.run(field);
    if (message) {
      results.add(Diagnostic::single(std::move(*message), field_span(field)));
    } else {
      results.add(std::nullopt);
    }
  }
  return std::move(results).finish();
}

std::optional<OptionError> walk_fields(Fields& fields, OptionFieldStep& step) {
  std::vector<OptionError> errors;
  for (Field& field : fields.fields) {
    std::optional<OptionError> error = step.run(field);
    if (!error) continue;
    error->place(field_span(field));
    errors.push_back(std::move(*error));
  }
  if (errors.empty()) return std::nullopt;
  return OptionError::combine(std::move(errors));
}

// A `cfg_attr` that holds a `serde_as` attribute, at any depth.
bool holds_serde_as(const Attribute& attr) {
  if (!is_cfg_attr(attr)) return false;
  ArenaVector<HeldAttribute> held = held_attributes({attr});
  return seq::any_of(held.begin(), held.end(), [](const HeldAttribute& h) {
    return h.is_conditional() && h.attr.path_is("serde_as");
  });
}

// `#[derive(<runtime path>::__private_consume_serde_as_attributes)]`.
Attribute consume_attribute(TokenSlice runtime_path) {
  return make_list_attribute(
      make_ident("derive"),
      make_group(Delimiter::Parenthesis,
                 quote<"#path::__private_consume_serde_as_attributes">(
                     {{"path", &runtime_path}})));
}

}  // namespace

WalkResult apply_function_to_struct_and_enum_fields(TokenSlice item,
                                                    FieldStep& step) {
  WalkResult result;
  ParseError struct_error;
  ItemStruct item_struct;
  if (parse_item_struct(item, item_struct, &struct_error)) {
    if (std::optional<Diagnostic> failed =
            walk_fields(item_struct.fields, step)) {
      result.diagnostic = std::move(*failed);
      return result;
    }
    print_item_struct(std::move(item_struct), result.tokens);
    result.ok = true;
    return result;
  }

  ParseError enum_error;
  ItemEnum item_enum;
  if (parse_item_enum(item, item_enum, &enum_error)) {
    DiagnosticAccumulator variants;
    for (Variant& variant : item_enum.variants) {
      variants.add(walk_fields(variant.fields, step));
    }
    if (std::optional<Diagnostic> failed = std::move(variants).finish()) {
      result.diagnostic = std::move(*failed);
      return result;
    }
    print_item_enum(std::move(item_enum), result.tokens);
    result.ok = true;
    return result;
  }

  result.diagnostic.messages.push_back(
      not_struct_or_enum(struct_error, enum_error));
  return result;
}

OptionWalkResult apply_function_to_struct_and_enum_fields_with_options(
    TokenSlice item, TokenSlice runtime_path, OptionFieldStep& step) {
  OptionWalkResult result;
  Attribute consume = consume_attribute(runtime_path);

  ParseError struct_error;
  ItemStruct item_struct;
  if (parse_item_struct(item, item_struct, &struct_error)) {
    if (std::optional<OptionError> failed =
            step.visit_item_attributes(item_struct.attrs)) {
      result.error = std::move(*failed);
      return result;
    }
    if (std::optional<OptionError> failed =
            walk_fields(item_struct.fields, step)) {
      result.error = std::move(*failed);
      return result;
    }
    item_struct.attrs.push_back(std::move(consume));
    print_item_struct(std::move(item_struct), result.tokens);
    result.ok = true;
    return result;
  }

  ParseError enum_error;
  ItemEnum item_enum;
  if (parse_item_enum(item, item_enum, &enum_error)) {
    if (std::optional<OptionError> failed =
            step.visit_item_attributes(item_enum.attrs)) {
      result.error = std::move(*failed);
      return result;
    }
    std::vector<OptionError> errors;
    for (const Variant& variant : item_enum.variants) {
      for (const Attribute& attr : variant.attrs) {
        if (attr.path_is("serde_as") || holds_serde_as(attr)) {
          errors.push_back(
              OptionError::custom(format_message<MessageId::SerdeAsOnVariant>())
                  .with_span(attr.span()));
        }
      }
    }
    for (Variant& variant : item_enum.variants) {
      if (std::optional<OptionError> failed =
              walk_fields(variant.fields, step)) {
        errors.push_back(std::move(*failed));
      }
    }
    if (!errors.empty()) {
      result.error = OptionError::combine(std::move(errors));
      return result;
    }
    item_enum.attrs.push_back(std::move(consume));
    print_item_enum(std::move(item_enum), result.tokens);
    result.ok = true;
    return result;
  }

  DiagnosticMessage message = not_struct_or_enum(struct_error, enum_error);
  result.error =
      OptionError::custom(std::move(message.text)).with_span(message.span);
  return result;
}

}  // namespace quillon

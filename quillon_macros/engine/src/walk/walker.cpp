#include "walk/walker.hpp"

#include "syntax/cfg_attr.hpp"
#include "syntax/parse.hpp"
#include "tokens/quote.hpp"
#include "utils/sequence.hpp"
#include "utils/traits.hpp"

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

// What the splice of a field needs of it as it was written: its attributes
// and the span id of the first token after them.
struct WrittenField {
  NodeList<Attribute> attrs;
  SpanId next = kCallSite;
};

SpanId first_token_after_attributes(const Field& field);

// Runs the step on every field where the parse stored it: the list is the
// item's own (the parse made it for this walk, and the item as written
// views it only through `written`), so no copy of the fields is made. With
// `written`, each field's attributes and the token after them are recorded
// first, in order.
void walk_fields(const Fields& fields, FieldStep& step,
                 DiagnosticCollector& errors,
                 FlatVector<WrittenField>* written) {
  if (fields.fields.empty()) return;
  Field* const walked = const_cast<Field*>(fields.fields.data());
  for (std::size_t i = 0; i < fields.fields.size(); ++i) {
    Field& field = walked[i];
    if (written) {
      written->push_back({field.attrs, first_token_after_attributes(field)});
    }
    if (Diagnostic error = step.run(field)) {
      errors.add(move(error).placed_at(field_span(field)));
    }
  }
}

// The same attribute, not only an equal one: its bracket group holds the
// very children it held (a changed attribute's group is a new group).
bool same_attribute(const Attribute& a, const Attribute& b) {
  return a.pound->span == b.pound->span &&
         a.pound->spacing == b.pound->spacing &&
         a.pound->text == b.pound->text && a.bracket->span == b.bracket->span &&
         a.bracket->delimiter == b.bracket->delimiter &&
         a.bracket->children.same_as(b.bracket->children);
}

// Records how the attributes `now` differ from `before`, the attributes
// written before the input token `next`: the first changed one and all after
// it are replaced by the new ones, or, when only some were added, the new
// ones go in before `next`.
void splice_attributes(NodeList<Attribute> before, NodeList<Attribute> now,
                       SpanId next, FlatVector<Splice>& splices) {
  std::size_t same = 0;
  while (same < before.size() && same < now.size() &&
         same_attribute(before[same], now[same])) {
    ++same;
  }
  if (same == before.size() && same == now.size()) return;
  TokenStream tokens;
  tokens.reserve(2 * (now.size() - same));
  for (std::size_t i = same; i < now.size(); ++i) {
    attribute_to_tokens(now[i], tokens);
  }
  Splice splice;
  if (same < before.size()) {
    splice.first = before[same].pound->span;
    splice.last = before.back().bracket->span;
  } else {
    splice.first = next;
  }
  splice.tokens = keep_tokens(move(tokens));
  splices.push_back(splice);
}

// The span id of the first token of `field` after its attributes.
SpanId first_token_after_attributes(const Field& field) {
  if (!field.vis.empty()) return field.vis.front().span;
  if (field.ident) return field.ident->span;
  // A parsed type keeps the tokens it was parsed from.
  if (!field.ty.source.empty()) return field.ty.source.front().span;
  TokenStream type;
  type_to_tokens(field.ty, type);
  return type.empty() ? kCallSite : type.front().span;
}

// The splices of the fields whose attributes the step changed, `written`
// the record of each as walk_fields left it, from `*next` on.
void splice_fields(const WrittenField*& next, const Fields& now,
                   FlatVector<Splice>& splices) {
  for (const Field& walked : now.fields) {
    const WrittenField& written = *next++;
    if (written.attrs.data() == walked.attrs.data() &&
        written.attrs.size() == walked.attrs.size()) {
      continue;
    }
    splice_attributes(written.attrs, walked.attrs, written.next, splices);
  }
}

SpanId first_token_after_attributes(TokenSlice vis, const TokenTree& keyword) {
  return vis.empty() ? keyword.span : vis.front().span;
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

// The item as the step left it: splices over the input when its spans name
// its tokens, else printed whole. The item is a struct (`item_struct`) or an
// enum (`item_enum`, the other null); a struct has one list of fields, an
// enum one a variant.
Result<Expansion> walk_item(ItemStruct* item_struct, ItemEnum* item_enum,
                            FieldStep& step, Maybe<OptionWalk>& options,
                            ItemSpans spans) {
  NodeList<Attribute>& attrs =
      item_struct ? item_struct->attrs : item_enum->attrs;
  const NodeList<Attribute> written_attrs = attrs;
  const std::size_t field_lists = item_struct ? 1 : item_enum->variants.size();
  auto fields_at = [&](std::size_t i) -> const Fields& {
    return item_struct ? item_struct->fields : item_enum->variants[i].fields;
  };
  if (Diagnostic error = step.visit_item_attributes(attrs)) {
    return error;
  }
  DiagnosticCollector errors;
  FlatVector<WrittenField> written_fields;
  FlatVector<WrittenField>* record =
      spans == ItemSpans::Shared ? nullptr : &written_fields;
  if (item_enum && options) {
    for (const Variant& variant : item_enum->variants) {
      for (const Attribute& attr : variant.attrs) {
        if (attr.path_is("serde_as") || holds_serde_as(attr)) {
          errors.add(Diagnostic::single(
              format_message(MessageId::SerdeAsOnVariant), attr.span()));
        }
      }
    }
  }
  if (record) {
    std::size_t fields = 0;
    for (std::size_t i = 0; i < field_lists; ++i) {
      fields += fields_at(i).fields.size();
    }
    record->reserve(fields);
  }
  for (std::size_t i = 0; i < field_lists; ++i) {
    walk_fields(fields_at(i), step, errors, record);
  }
  if (Diagnostic failed = move(errors).finish()) {
    return failed;
  }
  if (options) attrs = appended(attrs, options->consume);
  Expansion expansion;
  if (spans == ItemSpans::Shared) {
    if (item_struct) {
      item_struct_to_tokens(move(*item_struct), expansion.tokens);
    } else {
      item_enum_to_tokens(move(*item_enum), expansion.tokens);
    }
    return expansion;
  }
  expansion.keeps_item = true;
  SpanId after_attributes =
      item_struct
          ? first_token_after_attributes(item_struct->vis,
                                         *item_struct->struct_kw)
          : first_token_after_attributes(item_enum->vis, *item_enum->enum_kw);
  splice_attributes(written_attrs, attrs, after_attributes, expansion.splices);
  const WrittenField* next = written_fields.data();
  for (std::size_t i = 0; i < field_lists; ++i) {
    splice_fields(next, fields_at(i), expansion.splices);
  }
  return expansion;
}

Result<Expansion> walk_struct_or_enum(TokenSlice tokens, FieldStep& step,
                                      Maybe<OptionWalk> options,
                                      ItemSpans spans) {
  ItemStruct item_struct;
  ItemEnum item_enum;
  ItemKind kind = ItemKind::Struct;
  DiagnosticMessage error;
  if (!parse_struct_or_enum(tokens, item_struct, item_enum, kind, &error)) {
    return not_struct_or_enum(error);
  }
  const bool is_struct = kind == ItemKind::Struct;
  return walk_item(is_struct ? &item_struct : nullptr,
                   is_struct ? nullptr : &item_enum, step, options, spans);
}

}  // namespace

Result<Expansion> apply_function_to_struct_and_enum_fields(TokenSlice item,
                                                           FieldStep& step,
                                                           ItemSpans spans) {
  return walk_struct_or_enum(item, step, {}, spans);
}

Result<Expansion> apply_function_to_struct_and_enum_fields_with_options(
    TokenSlice item, TokenSlice runtime_path, FieldStep& step,
    ItemSpans spans) {
  return walk_struct_or_enum(
      item, step, OptionWalk{consume_attribute(runtime_path)}, spans);
}

}  // namespace quillon

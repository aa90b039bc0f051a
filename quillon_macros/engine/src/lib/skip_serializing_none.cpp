/*
 * Gives the fields written as a standard option an attribute that leaves out `None`. The entry
 * point hands the item to a walker, which calls a small step object for the fields; the step
 * decides from a field's type and attributes, edits the attribute list in place and returns a
 * message when they contradict. Markers held under `cfg_attr` are first read as conditions and
 * then removed, and the new attribute is written under their negation. The helpers that search
 * attributes by key change nothing.
 */
#include "lib/skip_serializing_none.hpp"

#include <vector>

#include "lib/entries.hpp"
#include "lib/walker.hpp"
#include "syntax/cfg_attr.hpp"
#include "syntax/parse.hpp"
#include "tokens/quote.hpp"
#include "utils/sequence.hpp"

namespace quillon {
namespace {

// `Option` alone counts but `::Option` does not, since a leading colon makes it a path from a
// crate. Two segments, as in `option::Option`, do not match, and a type alias is not recognised.
bool is_option_path(const Path& path) {
  const std::vector<PathSegment>& segments = path.segments;
  if (segments.size() == 1) {
    return !path.has_leading_colon() && segments[0].ident.is_ident("Option");
  }
  if (segments.size() == 3) {
    const TokenTree& root = segments[0].ident;
    return (root.is_ident("std") || root.is_ident("core")) &&
           segments[1].ident.is_ident("option") &&
           segments[2].ident.is_ident("Option");
  }
  return false;
}

bool is_serialize_always(const Attribute& attr) {
  return attr.path_is("serialize_always");
}

// Keeps the first of equal conditions, so two markers under `x` give `not(x)` without a repeated
// term. Equality is by tokens: `any(a, b)` and `any(b, a)` stay separate.
void add_condition(std::vector<TokenStream>& conditions,
                   TokenStream condition) {
  for (const TokenStream& known : conditions) {
    if (tokens_equal(known, condition)) return;
  }
  conditions.push_back(std::move(condition));
}

// The conditions of the markers held in the field's `cfg_attr`s.
std::vector<TokenStream> conditional_markers(const Field& field) {
  std::vector<TokenStream> conditions;
  if (!has_cfg_attr(field.attrs)) return conditions;
  for (const HeldAttribute& held : held_attributes(field.attrs)) {
    if (held.is_conditional() && is_serialize_always(held.attr)) {
      add_condition(conditions, held.condition());
    }
  }
  return conditions;
}

// Removes the markers held in `cfg_attr`s, and the `cfg_attr`s that this
// leaves empty.
void remove_conditional_markers(Field& field) {
  // The edit reports whether something is left, so its negation tells `erase_if` what to drop.
  // `cfg_attr(x, serialize_always, serde(default))` keeps its second attribute, while `cfg_attr(x,
  // serialize_always)` goes.
  auto emptied = [](Attribute& attr) {
    return !edit_held_attributes(
        attr, [](Attribute& held, const std::vector<TokenStream>&) {
          return is_serialize_always(held) ? HeldEdit::Remove : HeldEdit::Keep;
        });
  };
  std::erase_if(field.attrs, emptied);
}

class SkipSerializingNoneStep : public FieldStep {
 public:
  std::optional<std::string> run(Field& field) override {
    return skip_serializing_none_add_attr_to_field(field);
  }
};

}  // namespace

bool is_std_option(const Type& type) {
  // Parentheses, groups and qualified selves only ever lead to one inner
  // type, so this loops instead of recursing.
  const Type* current = &type;
  for (;;) {
    switch (current->kind) {
      case TypeKind::Group:
      case TypeKind::Paren:
        // An empty group has no inner type; without this test the next line would index an empty
        // list.
        if (current->elems.empty()) return false;
        current = &current->elems[0];
        continue;
      case TypeKind::Path:
        if (current->qself) {
          current = &*current->qself->ty;
          continue;
        }
        return is_option_path(current->path);
      default:
        return false;
    }
  }
}

bool attribute_has_key(const Attribute& attr, std::string_view namespace_name,
                       std::string_view name) {
  if (!attr.path_is(namespace_name)) return false;
  const TokenTree* list = attr.list();
  if (!list) return false;
  std::vector<MetaItem> items;
  if (!parse_meta_list_from(list->children, items, nullptr, list->span)) {
    return false;
  }
  // Only paths, lists and name-value pairs make up such a list; a literal
  // item means the attribute is not one to search.
  bool only_paths = seq::none_of(items.begin(), items.end(), [](auto& item) {
    return item.kind == MetaItem::Kind::Literal;
  });
  // Nested lists pass this test despite the flag's name, and the search below ignores them:
  // `serde(skip_serializing_if(x))` does not name the key, `serde(skip_serializing_if = "f")`
  // does.
  if (!only_paths) return false;
  return seq::any_of(items.begin(), items.end(), [&](const MetaItem& item) {
    return item.kind != MetaItem::Kind::List && item.path.is_ident(name);
  });
}

bool field_has_attribute(const Field& field, std::string_view namespace_name,
                         std::string_view name) {
  return seq::any_of(field.attrs.begin(), field.attrs.end(), [&](auto& attr) {
    return attribute_has_key(attr, namespace_name, name);
  });
}

std::vector<TokenStream> conditional_keys(const Field& field,
                                          std::string_view namespace_name,
                                          std::string_view name) {
  std::vector<TokenStream> conditions;
  if (!has_cfg_attr(field.attrs)) return conditions;
  for (const HeldAttribute& held : held_attributes(field.attrs)) {
    if (!held.is_conditional() ||
        !attribute_has_key(held.attr, namespace_name, name)) {
      continue;
    }
    add_condition(conditions, held.condition());
  }
  return conditions;
}

std::optional<std::string> skip_serializing_none_add_attr_to_field(
    Field& field) {
  if (is_std_option(field.ty)) {
    bool has_skip = field_has_attribute(field, "serde", "skip_serializing_if");
    // The conditions have to be read before the removal below, which takes away the markers they
    // come from.
    std::vector<TokenStream> marker_conditions = conditional_markers(field);
    bool had_marker = std::erase_if(field.attrs, is_serialize_always) != 0;
    if (!marker_conditions.empty()) remove_conditional_markers(field);
    if (has_skip && (had_marker || !marker_conditions.empty())) {
      std::string message(kSerializeAlwaysConflictMessage);
      if (field.ident) {
        message += ": `";
        message += field.ident->text;
        message += "`";
      }
      message += ".";
      return message;
    }
    // A written marker wins over conditional ones: both kinds are gone by now, and the field gets
    // no new attribute.
    if (has_skip || had_marker) return std::nullopt;
    Attribute skip = make_attribute(
        quote<"serde(skip_serializing_if = \"Option::is_none\")">());
    if (marker_conditions.empty()) {
      field.attrs.push_back(std::move(skip));
    } else {
      // A marker under `x` gives `cfg_attr(not(x), ...)`; markers under `x` and `y` give
      // `cfg_attr(not(any(x, y)), ...)`.
      field.attrs.push_back(
          conditional_attribute(negated_conditions(marker_conditions), skip));
    }
    return std::nullopt;
  }
  // On other types the marker is refused even under a condition, since there is nothing for it to
  // opt out of.
  if (seq::any_of(field.attrs.begin(), field.attrs.end(),
                  is_serialize_always) ||
      !conditional_markers(field).empty()) {
    return std::string(kSerializeAlwaysNotOptionMessage);
  }
  return std::nullopt;
}

TokenStream skip_serializing_none(const TokenStream& /*args*/,
                                  const TokenStream& item) {
  SkipSerializingNoneStep step;
  WalkResult result = apply_function_to_struct_and_enum_fields(item, step);
  // The item's tokens are returned on success alone; a failed walk yields just the rendered
  // diagnostic.
  if (result.ok) return std::move(result.tokens);
  return render_diagnostic(result.diagnostic);
}

}  // namespace quillon

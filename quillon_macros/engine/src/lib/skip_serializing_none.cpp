#include "lib/skip_serializing_none.hpp"

#include <algorithm>
#include <vector>

#include "lib/entries.hpp"
#include "lib/walker.hpp"
#include "syntax/parse.hpp"
#include "tokens/quote.hpp"

namespace quillon {
namespace {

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

bool field_has_attribute(const Field& field, std::string_view namespace_name,
                         std::string_view name) {
  for (const Attribute& attr : field.attrs) {
    if (!attr.path_is(namespace_name)) continue;
    const TokenTree* list = attr.list();
    if (!list) continue;
    std::vector<MetaItem> items;
    if (!parse_meta_list_from(list->children, items, nullptr, list->span)) {
      continue;
    }
    // Only paths, lists and name-value pairs make up such a list; a literal
    // item means the attribute is not one to search.
    bool only_paths = std::none_of(items.begin(), items.end(), [](auto& item) {
      return item.kind == MetaItem::Kind::Literal;
    });
    if (!only_paths) continue;
    for (const MetaItem& item : items) {
      if (item.kind == MetaItem::Kind::List) continue;
      if (item.path.is_ident(name)) return true;
    }
  }
  return false;
}

std::optional<std::string> skip_serializing_none_add_attr_to_field(
    Field& field) {
  if (is_std_option(field.ty)) {
    bool has_skip = field_has_attribute(field, "serde", "skip_serializing_if");
    auto removed = std::remove_if(field.attrs.begin(), field.attrs.end(),
                                  is_serialize_always);
    bool had_marker = removed != field.attrs.end();
    field.attrs.erase(removed, field.attrs.end());
    if (has_skip && had_marker) {
      std::string message(kSerializeAlwaysConflictMessage);
      if (field.ident) {
        message += ": `";
        message += field.ident->text;
        message += "`";
      }
      message += ".";
      return message;
    }
    if (has_skip || had_marker) return std::nullopt;
    field.attrs.push_back(make_attribute(
        quote("serde(skip_serializing_if = \"Option::is_none\")")));
    return std::nullopt;
  }
  if (std::any_of(field.attrs.begin(), field.attrs.end(),
                  is_serialize_always)) {
    return std::string(kSerializeAlwaysNotOptionMessage);
  }
  return std::nullopt;
}

TokenStream skip_serializing_none(const TokenStream& /*args*/,
                                  const TokenStream& item) {
  SkipSerializingNoneStep step;
  WalkResult result = apply_function_to_struct_and_enum_fields(item, step);
  if (result.ok) return std::move(result.tokens);
  return render_diagnostic(result.diagnostic);
}

}  // namespace quillon

/*
 * Answers questions about a field's type and attributes by reading the parsed syntax tree, which
 * it leaves unchanged. The type query strips one wrapper at a time until a plain path is left,
 * then compares that path's segments by name. The attribute queries share one test of a single
 * attribute, which parses the attribute's list again as meta items. That test runs either on the
 * attributes written directly on the field or on those held inside `cfg_attr`, where the
 * conditions are gathered without repeats.
 */
#include "syntax/field_queries.hpp"

#include "syntax/cfg_attr.hpp"
#include "syntax/parse.hpp"
#include "syntax/parse_support.hpp"
#include "utils/sequence.hpp"

namespace quillon {
namespace {

bool is_option_path(const Path& path) {
  NodeList<PathSegment> segments = path.segments;
  // A lone `Option` must have no leading colon, because `::Option` names a crate instead of the
  // prelude type.
  if (segments.size() == 1) {
    return !path.has_leading_colon() &&
           syntax_detail::is_ident_named(*segments[0].ident, "Option");
  }
  if (segments.size() == 3) {
    const TokenTree& root = *segments[0].ident;
    return (syntax_detail::is_ident_named(root, "std") ||
            syntax_detail::is_ident_named(root, "core")) &&
           syntax_detail::is_ident_named(*segments[1].ident, "option") &&
           syntax_detail::is_ident_named(*segments[2].ident, "Option");
  }
  return false;
}

void add_condition(NodeVector<TokenSlice>& conditions, TokenStream condition) {
  // The first of several equal conditions is the one kept, which preserves source order in the
  // result.
  for (TokenSlice known : conditions) {
    if (tokens_equal(known, condition)) return;
  }
  conditions.push_back(keep_tokens(move(condition)));
}

}  // namespace

bool is_std_option(const Type& type) {
  // Parentheses, groups and qualified selves only ever lead to one inner
  // type, so this loops instead of recursing.
  const Type* current = &type;
  for (;;) {
    switch (current->kind) {
      case TypeKind::Group:
      case TypeKind::Paren:
        // The emptiness check guards the index on the next line; a wrapper with nothing inside is
        // simply not an option.
        if (current->elems.empty()) return false;
        current = &current->elems[0];
        continue;
      case TypeKind::Path:
        // The self type decides and the path after it is ignored: `<Option<u8> as
        // IntoIterator>::Item` goes on with `Option<u8>` and ends up true.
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

bool attribute_has_key(const Attribute& attr, StringView namespace_name,
                       StringView name) {
  if (!attr.path_is(namespace_name)) return false;
  const TokenTree* list = attr.list();
  if (!list) return false;
  NodeVector<MetaItem> items;
  if (!parse_meta_list_from(list->children, items, nullptr, list->span)) {
    return false;
  }
  // Only paths, lists and name-value pairs make up such a list; a literal
  // item means the attribute is not one to search.
  bool only_paths = seq::none_of(items.begin(), items.end(), [](auto& item) {
    return item.kind == MetaItem::Kind::Literal;
  });
  if (!only_paths) return false;
  return seq::any_of(items.begin(), items.end(), [&](const MetaItem& item) {
    // `#[ns(key)]` and `#[ns(key = 1)]` match `key`, while `#[ns(key(x))]` is a list item and does
    // not.
    return item.kind != MetaItem::Kind::List && item.path.is_ident(name);
  });
}

bool field_has_attribute(const Field& field, StringView namespace_name,
                         StringView name) {
  return seq::any_of(field.attrs.begin(), field.attrs.end(), [&](auto& attr) {
    return attribute_has_key(attr, namespace_name, name);
  });
}

NodeVector<TokenSlice> conditional_keys(const Field& field,
                                        StringView namespace_name,
                                        StringView name) {
  return held_attribute_conditions(field, [&](const Attribute& attr) {
    return attribute_has_key(attr, namespace_name, name);
  });
}

NodeVector<TokenSlice> held_attribute_conditions(
    const Field& field, FunctionRef<bool(const Attribute&)> matches) {
  NodeVector<TokenSlice> conditions;
  if (!has_cfg_attr(field.attrs)) return conditions;
  for (const HeldAttribute& held : held_attributes(field.attrs)) {
    // Attributes that are not under a condition are passed over, since they have no condition to
    // report.
    if (held.is_conditional() && matches(held.attr)) {
      add_condition(conditions, held.condition());
    }
  }
  return conditions;
}

}  // namespace quillon

/*
 * Finds keys in a field's `#[quillon(...)]` that no macro reads and turns each into a warning at
 * the key. find_unknown_quillon_keys walks one field's attributes and check_attribute appends its
 * findings to a list the caller owns; append_unknown_quillon_key_warnings later writes one block
 * per entry. carries_consume_derive is a separate question for the caller to ask about the item,
 * since neither of the other two functions looks at it.
 */
#include "macros/quillon_keys.hpp"

#include "macros/placement.hpp"
#include "options/option_diagnostics.hpp"
#include "syntax/cfg_attr.hpp"
#include "syntax/parse.hpp"
#include "utils/messages.hpp"
#include "utils/sequence.hpp"
#include "utils/string_view.hpp"

namespace quillon {
// Named, not anonymous: the crate build compiles every engine source as one
// translation unit.
namespace quillon_keys_detail {

// Repeats the constant in placement.cpp; the two must change together, or the files would disagree
// on which derive is the consume derive.
constexpr StringView kConsumeDerive = "__private_consume_serde_as_attributes";

// The keys a field's `#[quillon(...)]` may hold, in the order suggestions
// prefer them.
constexpr StringView kKnownFieldKeys[] = {"skip_apply"};

NameList known_field_keys() { return kKnownFieldKeys; }

bool names_consume_derive(const Attribute& attr) {
  if (!attr.path_is("derive")) return false;
  const TokenTree* list = attr.list();
  if (!list) return false;
  NodeVector<MetaItem> items;
  if (!parse_meta_list_from(list->children, items, nullptr, list->span)) {
    return false;
  }
  // One match suffices, unlike the all_of test in placement.cpp: `#[derive(Serialize,
  // ::quillon::__private_consume_serde_as_attributes)]` counts here.
  return seq::any_of(items.begin(), items.end(), [](const MetaItem& item) {
    return item.kind == MetaItem::Kind::Path && !item.path.segments.empty() &&
           item.path.segments.back().ident->is_ident(kConsumeDerive);
  });
}

Text unknown_key_message(StringView name) {
  StringView suggestion = best_suggestion(name, known_field_keys());
  // An empty suggestion means no known key was close enough, and the message then names only the
  // key as written.
  if (suggestion.empty()) {
    return format_message(MessageId::UnknownQuillonKey, name);
  }
  return format_message(MessageId::UnknownQuillonKeyDidYouMean, name,
                        suggestion);
}

void check_attribute(const Attribute& attr,
                     FlatVector<UnknownQuillonKey>& out) {
  if (!attr.path_is("quillon")) return;
  const TokenTree* list = attr.list();
  if (!list) return;
  NodeVector<MetaItem> items;
  if (!parse_meta_list_from(list->children, items, nullptr, list->span)) {
    return;
  }
  for (const MetaItem& item : items) {
    // Literals are handled first, so the name lookup below runs only on items that have a path.
    if (item.kind == MetaItem::Kind::Literal) {
      out.push_back({format_message(MessageId::QuillonLiteralKey,
                                    StringView(item.literal->text)),
                     item.literal->span});
      continue;
    }
    // Known as the readers match it: the one identifier, nothing around it.
    auto known =
        seq::find_if(known_field_keys().begin(), known_field_keys().end(),
                     [&](StringView key) { return item.path.is_ident(key); });
    if (known == known_field_keys().end()) {
      TextBuilder name;
      // Puts the leading colon back so that the message shows the key as written: `::skip_apply`
      // is reported as such, not as the known key it resembles.
      if (item.path.has_leading_colon()) name += "::";
      name += item.name();
      out.push_back({unknown_key_message(name), item.span.start});
    } else if (item.kind == MetaItem::Kind::List) {
      // With `skip_apply(x)` the name is known and only its form is wrong, so this message
      // replaces the unknown-key one; a bare `skip_apply` reaches neither push.
      StringView name = *known;
      // The readers take a known key alone or as `key = value`.
      out.push_back({format_message(MessageId::QuillonKeyWithList, name, name),
                     item.span.start});
    }
  }
}

}  // namespace quillon_keys_detail

bool carries_consume_derive(NodeList<Attribute> item_attrs) {
  return seq::any_of(item_attrs.begin(), item_attrs.end(),
                     quillon_keys_detail::names_consume_derive);
}

void find_unknown_quillon_keys(const Field& field,
                               FlatVector<UnknownQuillonKey>& out) {
  // Just one of the two walks runs for a field, so a key is not reported once by each. The second
  // is needed when a `cfg_attr` is present, because the attributes it holds are not entries of
  // field.attrs themselves.
  if (!has_cfg_attr(field.attrs)) {
    for (const Attribute& attr : field.attrs) {
      quillon_keys_detail::check_attribute(attr, out);
    }
    return;
  }
  for (const HeldAttribute& held : held_attributes(field.attrs)) {
    quillon_keys_detail::check_attribute(held.attr, out);
  }
}

void append_unknown_quillon_key_warnings(
    TokenStream& out, const FlatVector<UnknownQuillonKey>& keys) {
  // Blocks come out in the order the keys were found, and an empty list leaves `out` untouched.
  for (const UnknownQuillonKey& key : keys) {
    append_warning_at(out, kUnknownQuillonKeyWarning, key.message, key.at);
  }
}

}  // namespace quillon

/*
 * Decides from the attributes left on an item whether a derive may still follow, and writes the
 * warning for a macro placed below its derives. Item attributes are sorted by may_bring_derive,
 * which treats what it does not know as a possible derive, so doubt suppresses the warning. Field
 * attributes go through a separate test with its own list of names. Both warning writers end in
 * append_warning_at, which quotes one fixed block around a function name and a message.
 */
#include "macros/placement.hpp"

#include "syntax/parse.hpp"
#include "tokens/quote.hpp"
#include "utils/sequence.hpp"

namespace quillon {
// Named, not anonymous: the crate build compiles every engine source as one
// translation unit.
namespace placement_detail {

constexpr StringView kWarningFunctionPrefix = kPlacementWarningPrefix;
constexpr StringView kConsumeDerive = "__private_consume_serde_as_attributes";

// Attributes that never bring a derive: the compiler's inert ones, and
// serde's and quillon's own.
constexpr StringView kInertNames[] = {"doc",
                                      "allow",
                                      "warn",
                                      "deny",
                                      "forbid",
                                      "expect",
                                      "repr",
                                      "non_exhaustive",
                                      "must_use",
                                      "deprecated",
                                      "cfg",
                                      "serde",
                                      "serde_as",
                                      "quillon",
                                      "serialize_always",
                                      "skip_serializing_none",
                                      "apply"};
constexpr StringView kQuillonMacros[] = {"serde_as", "skip_serializing_none",
                                         "apply"};

bool contains(NodeList<StringView> names, StringView name) {
  return seq::any_of(names.begin(), names.end(),
                     [&](StringView known) { return known == name; });
}

// Not the same set as kInertNames: `serde` is missing here because a derive reads
// `#[serde(default)]` on a field, although on an item it never brings a derive. `cfg_attr` is
// present here but absent there, where it may still add one.
constexpr StringView kFieldAttributesNoDeriveReads[] = {
    "doc",    "allow", "warn",     "deny",    "forbid",
    "expect", "cfg",   "serde_as", "quillon", "cfg_attr"};

// A leading `::` disqualifies the path, so `::rustfmt::skip` is not taken for a tool attribute and
// counts as an unknown macro.
bool is_tool_attribute(const Path& path) {
  if (path.segments.size() < 2 || path.has_leading_colon()) return false;
  StringView root = path.segments[0].ident->text;
  return root == "rustfmt" || root == "clippy";
}

// `quillon::serde_as` and the like, with or without a leading `::`; tool
// attributes such as `rustfmt::skip` and `clippy::...`.
bool is_inert_long_path(const Path& path) {
  NodeList<PathSegment> segments = path.segments;
  if (segments.size() < 2) return false;
  if (is_tool_attribute(path)) return true;
  StringView root = segments[0].ident->text;
  // Exactly two segments are required, and the leading colon is not looked at: `quillon::serde_as`
  // and `::quillon::serde_as` both pass, while `quillon::other` and `other::serde_as` do not.
  return segments.size() == 2 && root == "quillon" &&
         contains(kQuillonMacros, segments[1].ident->text);
}

// `#[derive(...)]` naming nothing but the consume derive, which quillon's
// macros append and which declares helper attributes only.
bool is_consume_derive_only(const Attribute& attr) {
  const TokenTree* list = attr.list();
  if (!list) return false;
  NodeVector<MetaItem> items;
  // A list that does not parse gives false, so the caller treats the derive as a real one and no
  // warning follows.
  if (!parse_meta_list_from(list->children, items, nullptr, list->span)) {
    return false;
  }
  // all_of is true for an empty range, so without the first test `#[derive()]` would pass as the
  // consume derive alone.
  return !items.empty() &&
         seq::all_of(items.begin(), items.end(), [](const MetaItem& item) {
           // Only the last segment is compared, so the derive is recognised under any path prefix.
           return item.kind == MetaItem::Kind::Path &&
                  !item.path.segments.empty() &&
                  item.path.segments.back().ident->is_ident(kConsumeDerive);
         });
}

bool may_bring_derive(const Attribute& attr) {
  const Path& path = attr.path;
  if (path.segments.size() == 1 && !path.has_leading_colon()) {
    StringView name = path.segments[0].ident->text;
    if (name == "derive") return !is_consume_derive_only(attr);
    return !contains(kInertNames, name);
  }
  return !is_inert_long_path(path);
}

}  // namespace placement_detail

bool derive_reads_field_attribute(const Attribute& attr) {
  const Path& path = attr.path;
  // Must come before the segment count: `rustfmt::skip` has two segments and the next line would
  // report it as read by the derive.
  if (placement_detail::is_tool_attribute(path)) return false;
  if (path.segments.size() != 1 || path.has_leading_colon()) return true;
  return !placement_detail::contains(
      placement_detail::kFieldAttributesNoDeriveReads,
      path.segments[0].ident->text);
}

bool derives_already_ran(NodeList<Attribute> item_attrs) {
  // An item with no attributes left gives true, because none_of holds for an empty range.
  return seq::none_of(item_attrs.begin(), item_attrs.end(),
                      placement_detail::may_bring_derive);
}

void append_warning_at(TokenStream& out, StringView function,
                       StringView message, SpanId at) {
  TokenStream name{make_ident(function, at)};
  TokenStream note{make_string_literal(message)};
  // `#name` stands twice, at the definition and in the call, and both take the identifier built
  // with `at`; that is what puts the compiler's report at that span.
  static constinit QuoteTemplate warning(
      "const _: () = { #[deprecated(note = #note)] const fn #name() {} "
      "#name(); };");
  quote_into(out, warning, {{"note", &note}, {"name", &name}});
}

void append_placement_warning(TokenStream& out, StringView macro_name,
                              StringView message) {
  // For `apply` this builds `misplaced_apply`; the prefix has to stay, since tools find the
  // warning by it.
  TextBuilder function;
  function += placement_detail::kWarningFunctionPrefix;
  function += macro_name;
  append_warning_at(out, function.view(), message, kCallSite);
}

}  // namespace quillon

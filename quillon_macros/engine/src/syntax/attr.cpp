// Outer attributes and meta item lists.

#include "syntax/parse.hpp"
#include "syntax/parse_support.hpp"
#include "utils/traits.hpp"

namespace quillon {

namespace syntax_detail {

// Reads the contents of an attribute's brackets into the path view:
// `path`, `path = expr` or `path(...)` (any delimiter).
bool parse_attribute_contents(Cursor& inner, Attribute& out) {
  out.path = Path();
  out.shape = Attribute::Shape::Path;
  if (!parse_mod_style_path(inner, out.path)) return false;
  // `list()` uses this as an index into `contents()`, so it counts tokens, not segments: for
  // `a::b(...)` it is 4, because `::` is two puncts.
  out.path_end = inner.position();
  if (inner.at_end()) return true;
  if (peek_eq(inner)) {
    inner.next();
    // The value is parsed only to check that it is an expression; the attribute records the shape
    // and the tokens stay in the bracket.
    Expr value;
    if (!parse_expr(inner, value)) return false;
    out.shape = Attribute::Shape::NameValue;
  } else {
    const TokenTree* t = inner.peek();
    // An invisible group is not a written delimiter, so it can't serve as an argument list.
    if (!t->is_group() || t->delimiter == Delimiter::None) {
      return inner.fail(MessageId::UnexpectedToken);
    }
    inner.next();
    out.shape = Attribute::Shape::List;
  }
  return inner.at_end() || inner.fail(MessageId::UnexpectedToken);
}

// The children of an attribute's brackets, through the invisible groups
// around forwarded contents.
TokenSlice innermost_contents(const TokenTree& bracket) {
  const TokenTree* group = &bracket;
  // Descends only while an invisible group is the sole child; a group with tokens beside it is
  // part of the contents.
  while (group->children.size() == 1 &&
         group->children[0].is_group(Delimiter::None)) {
    group = &group->children[0];
  }
  return group->children;
}

SpanRange consumed_span(const Cursor& cursor, std::size_t start) {
  TokenSlice tokens = cursor.tokens();
  std::size_t end = cursor.position();
  // With nothing consumed there is no last token, and `end - 1` could wrap around at position 0.
  if (end <= start) return SpanRange::of(cursor.end_span());
  return {tokens[start].span, tokens[end - 1].span};
}

}  // namespace syntax_detail

TokenSlice Attribute::contents() const {
  return syntax_detail::innermost_contents(*bracket);
}

const TokenTree* Attribute::list() const {
  TokenSlice tokens = contents();
  if (shape != Shape::List || path_end >= tokens.size()) return nullptr;
  return &tokens[path_end];
}

void Attribute::set_list_contents(TokenSlice children) {
  // Tested before storing, so that a call on another shape copies nothing into the arena.
  if (!list()) return;
  set_stored_list_contents(store_tokens(children));
}

void Attribute::set_stored_list_contents(TokenSlice stored_children) {
  if (!list()) return;
  // The brackets, then the invisible groups inside them down to the one
  // whose children are the contents; each is rebuilt around the new one.
  FlatVector<TokenTree> groups(1, *bracket);
  while (groups.back().children.size() == 1 &&
         groups.back().children[0].is_group(Delimiter::None)) {
    groups.push_back(groups.back().children[0]);
  }
  // Stored tokens never change, so the edit is made on a copy of the innermost contents. Only the
  // list token's children are replaced, which leaves the tokens before it in place and `path_end`
  // valid.
  TokenStream contents = groups.back().children.stream();
  contents[path_end].children = stored_children;
  TokenSlice inner = keep_tokens(move(contents));
  // Works from the inside out. With one invisible group, `groups[1]` receives the new contents and
  // is stored as a one-token slice, which then becomes the children of the bracket in `groups[0]`.
  for (std::size_t i = groups.size(); i-- > 0;) {
    groups[i].children = inner;
    if (i > 0) inner = store_tokens(TokenSlice(&groups[i], 1));
  }
  // The attribute now points to a new bracket token; copies of the attribute made earlier still
  // refer to the old one.
  bracket = TokenRef::stored(groups[0]);
}

SpanRange Attribute::contents_span() const {
  if (bracket->children.empty()) return SpanRange::of(bracket->span);
  return span_range_of(bracket->children);
}

bool parse_outer_attribute(Cursor& cursor, Attribute& out) {
  if (!cursor.peek_punct('#')) return cursor.fail_expected("`#`");
  if (!cursor.peek_group(Delimiter::Bracket, 1)) {
    // Steps over the `#` so that the failure is raised where the `[` should be.
    cursor.next();
    return cursor.fail_expected("`[`");
  }
  // Both references point at the tokens the cursor walks, so those tokens must outlive the
  // attribute.
  out.pound = TokenRef::to(cursor.next());
  out.bracket = TokenRef::to(cursor.next());
  // A declarative macro that forwards `#[$m]` hands over the contents inside
  // an invisible group; the attribute is read as if written out, and the
  // group is kept for turning the attribute back into tokens.
  ParseContext& context = cursor.context();
  // The inner cursor shares the caller's context, so an error inside the brackets is reported
  // there too.
  Cursor inner(out.contents(), context, out.bracket->span);
  return syntax_detail::parse_attribute_contents(inner, out);
}

bool parse_outer_attributes(Cursor& cursor, NodeList<Attribute>& out) {
  if (!cursor.peek_punct('#')) return true;
  // Starts from the attributes already in `out`, so new ones are appended. `out` is assigned only
  // after all have parsed, and a failure leaves it as it was.
  NodeVector<Attribute> attrs(out.begin(), out.end());
  attrs.reserve(attrs.size() + 2);
  while (cursor.peek_punct('#')) {
    Attribute attr;
    if (!parse_outer_attribute(cursor, attr)) return false;
    attrs.push_back(attr);
  }
  out = keep_nodes(move(attrs));
  return true;
}

void attribute_to_tokens(const Attribute& attr, TokenStream& out) {
  out.push_back(*attr.pound);
  out.push_back(*attr.bracket);
}

void attributes_to_tokens(NodeList<Attribute> attrs, TokenStream& out) {
  for (const Attribute& attr : attrs) attribute_to_tokens(attr, out);
}

Attribute make_attribute(TokenStream contents, SpanId span) {
  Attribute attr;
  attr.pound = TokenRef::stored(make_punct('#', Spacing::Alone, span));
  attr.bracket =
      TokenRef::stored(make_group(Delimiter::Bracket, move(contents), span));
  ParseContext context;
  Cursor inner(attr.bracket->children, context, span);
  if (!syntax_detail::parse_attribute_contents(inner, attr)) {
    // Generated attributes are well formed; keep an inert view otherwise.
    attr.shape = Attribute::Shape::Path;
    // With this shape and an empty path, `list()` returns null.
    attr.path_end = 0;
    attr.path = Path();
  }
  return attr;
}

Attribute make_list_attribute(TokenTree ident, TokenTree list, SpanId span) {
  Attribute attr;
  attr.pound = TokenRef::stored(make_punct('#', Spacing::Alone, span));
  attr.shape = Attribute::Shape::List;
  // The view is filled in by hand instead of being parsed: `ident` must be one identifier token
  // and `list` a delimited group, which puts the list at index 1.
  attr.path_end = 1;
  // The two tokens are stored once, as the group's children.
  const TokenTree contents[2] = {ident, list};
  attr.bracket = TokenRef::stored(
      make_group(Delimiter::Bracket, TokenSlice(contents, 2), span));
  PathSegment segment;
  // Refers to the stored child, not to the parameter `ident`, which is gone once the function
  // returns.
  segment.ident = TokenRef::to(attr.bracket->children[0]);
  attr.path.segments = single_node(segment);
  return attr;
}

bool parse_attribute_from(TokenStream contents, SpanRange span,
                          Attribute& out) {
  // The `#` takes the start and the bracket the end of `span`, so that `span()` on the result
  // gives the whole range back.
  out.pound = TokenRef::stored(make_punct('#', Spacing::Alone, span.start));
  out.bracket = TokenRef::stored(
      make_group(Delimiter::Bracket, move(contents), span.end));
  ParseContext context;
  Cursor inner(out.contents(), context, span.end);
  return syntax_detail::parse_attribute_contents(inner, out);
}

bool parse_meta_item(Cursor& cursor, MetaItem& out) {
  std::size_t start = cursor.position();
  const TokenTree* t = cursor.peek();
  bool bool_literal = t && (syntax_detail::is_ident_named(*t, "true") ||
                            syntax_detail::is_ident_named(*t, "false"));
  if (bool_literal) {
    // `true` alone is a literal; `true = ...` is a name-value item.
    Cursor probe = cursor;
    // Looks ahead on a copy, so `cursor` still stands at the `true` or `false`.
    probe.next();
    bool_literal = !syntax_detail::peek_eq(probe);
  }
  if (t && (t->is_literal() || bool_literal)) {
    out.kind = MetaItem::Kind::Literal;
    out.literal = TokenRef::to(cursor.next());
    out.span = SpanRange::of(out.literal->span);
    return true;
  }
  // Checked before the path parser runs so that the message names both things allowed here; it
  // also covers a cursor at its end, where `t` is null.
  if (!(cursor.peek_op("::") || (t && t->is_ident()))) {
    return cursor.fail_expected("identifier or literal");
  }
  if (!parse_mod_style_path(cursor, out.path)) return false;
  out.kind = MetaItem::Kind::Path;
  if (syntax_detail::peek_eq(cursor)) {
    out.eq = TokenRef::to(cursor.next());
    if (!parse_expr(cursor, out.value)) return false;
    out.kind = MetaItem::Kind::NameValue;
  } else {
    const TokenTree* next = cursor.peek();
    // Anything else after the path is left unread: the item stays a plain path, and
    // `parse_meta_list` then requires a comma.
    if (next && next->is_group() && next->delimiter != Delimiter::None) {
      out.list = TokenRef::to(cursor.next());
      out.kind = MetaItem::Kind::List;
    }
  }
  out.span = syntax_detail::consumed_span(cursor, start);
  return true;
}

bool parse_meta_list(Cursor& cursor, NodeVector<MetaItem>& out) {
  // An empty list succeeds, and so does a trailing comma, since the loop ends once the comma is
  // the last token eaten.
  while (!cursor.at_end()) {
    // Items forwarded by a declarative macro (`$m:meta`) arrive inside an
    // invisible group; their contents are items of this list.
    if (cursor.peek_group(Delimiter::None)) {
      // Each nested invisible group is one more recursive call, so the depth is checked before
      // entering it.
      DepthGuard guard(cursor);
      if (!guard.ok()) return false;
      Cursor inner = cursor.enter(cursor.next());
      // Appends to the same `out`, which flattens the groups: `a`, a group holding `b, c`, and `d`
      // give four items in written order.
      if (!parse_meta_list(inner, out)) return false;
      if (cursor.at_end()) break;
      if (!cursor.eat_punct(',')) return cursor.fail_expected("`,`");
      continue;
    }
    MetaItem item;
    if (!parse_meta_item(cursor, item)) return false;
    out.push_back(move(item));
    if (cursor.at_end()) break;
    if (!cursor.eat_punct(',')) return cursor.fail_expected("`,`");
  }
  return true;
}

bool parse_meta_list_from(TokenSlice tokens, NodeVector<MetaItem>& out,
                          DiagnosticMessage* error, SpanId end_span) {
  // The context lives only for this call, so the error must be copied out before returning. Items
  // parsed before a failure remain in `out`, and they refer to `tokens`, which must outlive them.
  ParseContext context;
  Cursor cursor(tokens, context, end_span);
  bool ok = parse_meta_list(cursor, out);
  if (!ok && error) *error = context.error;
  return ok;
}

}  // namespace quillon

// Small helpers shared by the type, attribute and item parsers. Not part of
// the syntax facility's interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/ast.hpp"
#include "syntax/cursor.hpp"
#include "utils/string_view.hpp"

namespace quillon::syntax_detail {

// A copy of a group token without its children, as nodes store groups.
TokenTree group_shell(const TokenTree& group);

// `token.is_ident(name)`, out of line: the parsers ask it of many tokens.
bool is_ident_named(const TokenTree& token, StringView name);

// `=` that does not start `==` or `=>`.
bool peek_eq(const Cursor& cursor);
// `:` that does not start `::`.
bool peek_colon(const Cursor& cursor);

// Identifiers a path segment may be: non-keywords and `self`, `Self`,
// `super`, `crate`.
bool is_path_segment_ident(StringView text);

// A const generic argument: a literal, `-` literal, `true`, `false` or a
// block `{...}`. Consumes it when it is next.
bool peek_const_arg(const Cursor& cursor);
void skip_const_arg(Cursor& cursor);

// Parse what is next and keep nothing of it but the cursor's move (and the
// error when it fails): a type, a type without `+` bounds, a type path, an
// expression path. One function each holds the node that is thrown away.
bool skip_type(Cursor& cursor);
bool skip_type_no_plus(Cursor& cursor);
bool skip_type_path(Cursor& cursor);
bool skip_expr_path(Cursor& cursor);

// The lifetime list of a higher-ranked binder, `<'a, 'b: 'a>`, starting at
// `<`.
bool skip_bound_lifetimes(Cursor& cursor);

// Whether the parse that returned `parsed` also reached the end of the
// cursor's stream; the first error of the parse goes to `error` when not.
bool parsed_whole(Cursor& cursor, bool parsed, DiagnosticMessage* error);

void append_tokens(TokenStream& out, TokenSlice tokens);
// `out.push_back(token)`, out of line: the printers append one token at a
// time in many places.
void push_token(TokenStream& out, const TokenTree& token);
// The comma written after item `i` of a list, or a new one when none was
// written there and `needed`.
void append_list_comma(TokenStream& out, NodeList<TokenTree> commas,
                       std::size_t i, bool needed);

// Appends the group `shell` to `out` with the tokens that `children_to_tokens`
// appends as its children: they are built at the end of `out`, stored, and
// replaced by the group.
template <class ChildrenToTokens>
void append_group(TokenStream& out, const TokenTree& shell,
                  ChildrenToTokens&& children_to_tokens) {
  std::size_t first = out.size();
  children_to_tokens();
  fold_into_group(out, first, shell);
}

// An identifier that is not a keyword (raw identifiers are fine).
bool parse_plain_ident(Cursor& cursor, TokenRef& out);

// Where a comma-separated list ends: at the end of a group's cursor, or
// before the `>` of an angle-bracketed list.
enum class ListEnd : std::uint8_t { GroupEnd, AngleBracket };

QUILLON_INLINE bool at_list_end(const Cursor& cursor, ListEnd end) {
  return end == ListEnd::GroupEnd ? cursor.at_end() : cursor.peek_punct('>');
}

// Items separated by commas (a trailing one allowed) up to `end`, kept in
// `items` and `commas`; `parse_item(cursor, item)` parses one. On failure
// the lists hold what was parsed before it. `expected` items, when known,
// are reserved at once.
template <class Item, class ParseItem>
bool parse_separated(Cursor& cursor, ListEnd end, NodeList<Item>& items,
                     NodeList<TokenTree>& commas, ParseItem parse_item,
                     std::size_t expected = 0) {
  NodeVector<Item> parsed;
  NodeVector<TokenTree> separators;
  if (expected != 0) {
    parsed.reserve(expected);
    separators.reserve(expected - 1);
  }
  bool ok = true;
  while (!at_list_end(cursor, end)) {
    Item item;
    if (!parse_item(cursor, item)) {
      ok = false;
      break;
    }
    parsed.push_back(item);
    if (at_list_end(cursor, end)) break;
    if (!cursor.peek_punct(',')) {
      ok = cursor.fail_expected("`,`");
      break;
    }
    separators.push_back(cursor.next());
  }
  items = keep_nodes(move(parsed));
  commas = keep_nodes(move(separators));
  return ok;
}

}  // namespace quillon::syntax_detail

// Small helpers shared by the type, attribute and item parsers. Not part of
// the syntax facility's interface.
#pragma once

#include <iterator>
#include <string_view>
#include <type_traits>
#include <utility>

#include "syntax/ast.hpp"
#include "syntax/cursor.hpp"

namespace quillon::syntax_detail {

// A copy of a group token without its children, as nodes store groups.
TokenTree group_shell(const TokenTree& group);
// The group `shell` with `children` as its contents.
TokenTree group_filled(const TokenTree& shell, TokenSlice children);

// `=` that does not start `==` or `=>`.
bool peek_eq(const Cursor& cursor);
// `:` that does not start `::`.
bool peek_colon(const Cursor& cursor);

// Identifiers a path segment may be: non-keywords and `self`, `Self`,
// `super`, `crate`.
bool is_path_segment_ident(std::string_view text);

// A const generic argument: a literal, `-` literal, `true`, `false` or a
// block `{...}`. Consumes it when it is next.
bool peek_const_arg(const Cursor& cursor);
void skip_const_arg(Cursor& cursor);

// The lifetime list of a higher-ranked binder, `<'a, 'b: 'a>`, starting at
// `<`.
bool skip_bound_lifetimes(Cursor& cursor);

void append_tokens(TokenStream& out, TokenSlice tokens);

// The printers either copy a node's tokens out (they see the node const) or
// move them out (they were handed the node to consume); `Node` is the type
// the printer sees, const or not.
template <class Node>
constexpr decltype(auto) pass_on(Node& node) {
  if constexpr (std::is_const_v<Node>) {
    return static_cast<Node&>(node);
  } else {
    return static_cast<Node&&>(node);
  }
}

template <class Tokens>
void append_tokens_from(TokenStream& out, Tokens& tokens) {
  if constexpr (std::is_const_v<Tokens>) {
    out.insert(out.end(), tokens.begin(), tokens.end());
  } else {
    out.insert(out.end(), std::make_move_iterator(tokens.begin()),
               std::make_move_iterator(tokens.end()));
  }
}

// group_filled, for a shell that is const or being consumed alike.
template <class Shell>
TokenTree group_filled_from(Shell& shell, TokenSlice children) {
  return group_filled(shell, children);
}

// An identifier that is not a keyword (raw identifiers are fine).
bool parse_plain_ident(Cursor& cursor, TokenTree& out);

}  // namespace quillon::syntax_detail

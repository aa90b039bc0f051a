// Small helpers shared by the type, attribute and item parsers. Not part of
// the syntax facility's interface.
#pragma once

#include <cstddef>
#include <string_view>

#include "syntax/ast.hpp"
#include "syntax/cursor.hpp"

namespace quillon::syntax_detail {

// A copy of a group token without its children, as nodes store groups.
TokenTree group_shell(const TokenTree& group);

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

// Appends the group `shell` to `out` with the tokens that `print_children`
// appends as its children: they are built at the end of `out`, stored, and
// replaced by the group.
template <class PrintChildren>
void append_group(TokenStream& out, const TokenTree& shell,
                  PrintChildren&& print_children) {
  std::size_t first = out.size();
  print_children();
  fold_into_group(out, first, shell);
}

// An identifier that is not a keyword (raw identifiers are fine).
bool parse_plain_ident(Cursor& cursor, TokenTree& out);

}  // namespace quillon::syntax_detail

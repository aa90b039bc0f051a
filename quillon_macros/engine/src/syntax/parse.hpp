// Parsers of the syntax facility, and the way back from nodes to tokens.
//
// Parsers consume from a cursor and return false after recording the first
// error in the cursor's context (see cursor.hpp). Every recursive parser
// holds a DepthGuard. The `*_to_tokens` functions append a node's tokens to
// `out`; for a parsed node they give back its input tokens with their spans.
//
// A parsed node views the tokens it was parsed from (see ast.hpp): keep
// them alive as long as the node, and store a stream of your own
// (`store_tokens`) before parsing it into a node that outlives the stream.
#pragma once

#include <cstdint>

#include "syntax/ast.hpp"
#include "syntax/cursor.hpp"

namespace quillon {

// --- expressions (expr.cpp) ------------------------------------------------

// A full Rust expression, including struct literals.
bool parse_expr(Cursor& cursor, Expr& out);
// An expression where a struct literal is not allowed (`if`, `match`,
// `while` heads).
bool parse_expr_no_struct(Cursor& cursor, Expr& out);

// --- paths and types (type.cpp) ----------------------------------------------

// A path in type position: generic arguments without turbofish allowed.
bool parse_type_path(Cursor& cursor, Path& out);
// A path in expression position: generic arguments only after `::`.
bool parse_expr_path(Cursor& cursor, Path& out);
// A path of identifiers joined by `::` with no arguments; keywords are
// accepted as segments (attribute and meta paths).
bool parse_mod_style_path(Cursor& cursor, Path& out);

bool parse_type(Cursor& cursor, Type& out);
// A type in a position where `+` does not continue it (after `&`, `*`, `as`).
bool parse_type_no_plus(Cursor& cursor, Type& out);
// Parses `tokens` as exactly one type, reporting "unexpected token" style
// errors for leftovers. Used for types written inside string literals.
bool parse_type_from(TokenSlice tokens, Type& out, DiagnosticMessage* error,
                     SpanId end_span = kCallSite);
bool parse_path_from(TokenSlice tokens, Path& out, DiagnosticMessage* error,
                     SpanId end_span = kCallSite);
// Bounds after `:` or `impl`/`dyn`: `Trait + 'a + ?Sized + for<'b> Fn(&'b)`.
// The tokens are consumed; nothing is kept.
bool skip_type_bounds(Cursor& cursor, bool allow_plus);

// A node's tokens, appended to `out`.
void type_to_tokens(const Type& type, TokenStream& out);
void path_to_tokens(const Path& path, TokenStream& out);
TokenStream type_tokens(const Type& type);
TokenStream path_tokens(const Path& path);

// Structural equality of two types: same tokens in the same nesting, spans
// and spacing ignored.
bool types_equal(const Type& a, const Type& b);

// --- attributes and meta items (attr.cpp) ------------------------------------

// Zero or more outer attributes `#[...]`.
bool parse_outer_attributes(Cursor& cursor, NodeList<Attribute>& out);
bool parse_outer_attribute(Cursor& cursor, Attribute& out);
void attribute_to_tokens(const Attribute& attr, TokenStream& out);
void attributes_to_tokens(NodeList<Attribute> attrs, TokenStream& out);
// Builds `#[contents]` from tokens (for generated attributes).
Attribute make_attribute(TokenStream contents, SpanId span = kCallSite);
// Builds `#[ident(...)]`, `list` being the delimited group after the
// identifier: what make_attribute gives for those contents, without reading
// them again.
Attribute make_list_attribute(TokenTree ident, TokenTree list,
                              SpanId span = kCallSite);
// Reads `contents` as the inside of `#[...]` whose `#` and brackets stand at
// `span`'s start and end (an attribute held inside another one, such as the
// `a` of `#[cfg_attr(p, a)]`). The tokens keep their spans. False when the
// contents are not `path`, `path = expr` or `path(...)`.
bool parse_attribute_from(TokenStream contents, SpanRange span, Attribute& out);

// A comma-separated list of meta items with an optional trailing comma.
// Items: a literal; a path (keywords allowed) alone, followed by `= expr`, or
// followed by a delimited group. "expected identifier or literal" for an item
// that starts otherwise, "expected `,`" between items.
bool parse_meta_list(Cursor& cursor, NodeVector<MetaItem>& out);
bool parse_meta_item(Cursor& cursor, MetaItem& out);
bool parse_meta_list_from(TokenSlice tokens, NodeVector<MetaItem>& out,
                          DiagnosticMessage* error,
                          SpanId end_span = kCallSite);

// --- generics and items (item.cpp) -------------------------------------------

// `<...>` if present (no where clause).
bool parse_generics(Cursor& cursor, Generics& out);
// `where ...` if present, into generics.where_clause. Stops before `{`, `;`
// or `=` at top level.
bool parse_where_clause(Cursor& cursor, Generics& generics);
// The parameter list `<...>` as written (nothing when none is written).
void generics_params_to_tokens(const Generics& generics, TokenStream& out);
void where_clause_to_tokens(const Generics& generics, TokenStream& out);

// Visibility: `pub`, `pub(crate)`, `pub(self)`, `pub(super)`,
// `pub(in path)`, or an invisible group holding one. Nothing for inherited.
bool parse_visibility(Cursor& cursor, TokenSlice& out);

// Exactly one struct (or enum) definition filling the whole stream.
bool parse_item_struct(TokenSlice tokens, ItemStruct& out,
                       DiagnosticMessage* error);
bool parse_item_enum(TokenSlice tokens, ItemEnum& out,
                     DiagnosticMessage* error);

enum class ItemKind : std::uint8_t { Struct, Enum };

// Exactly one struct or enum definition filling the whole stream, parsed
// once: the keyword after the attributes and visibility decides, `kind` says
// which, and only that one of `item_struct` and `item_enum` is filled. An
// item with neither keyword fails there, with "expected `struct` or `enum`".
bool parse_struct_or_enum(TokenSlice tokens, ItemStruct& item_struct,
                          ItemEnum& item_enum, ItemKind& kind,
                          DiagnosticMessage* error);

// A struct, enum or union definition filling the whole stream.
bool parse_derive_input(TokenSlice tokens, DeriveInput& out,
                        DiagnosticMessage* error);

void field_to_tokens(const Field& field, TokenStream& out);
void item_struct_to_tokens(const ItemStruct& item, TokenStream& out);
void item_enum_to_tokens(const ItemEnum& item, TokenStream& out);

// The span of a field as it now stands: its first token to its last.
SpanRange field_span(const Field& field);

}  // namespace quillon

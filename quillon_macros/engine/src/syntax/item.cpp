// Generics, visibility, fields, struct and enum definitions, derive input.
#include <cstdint>

#include "syntax/parse.hpp"
#include "syntax/parse_support.hpp"
#include "utils/sequence.hpp"
#include "utils/traits.hpp"

namespace quillon {

namespace syntax_detail {

// Lifetime bounds after `'a:`: `'b + 'c`, possibly none, trailing `+` ok.
void skip_lifetime_bounds(Cursor& cursor) {
  // For `'b + 'c` this eats `'b`, `+` and `'c`, then returns because no `+` follows. After a
  // trailing `+` the loop condition ends it instead, with the plus already consumed.
  while (cursor.eat_lifetime()) {
    if (!cursor.eat_punct('+')) return;
  }
}

// Type bounds after `T:`, which may be empty.
bool skip_optional_bounds(Cursor& cursor) {
  // These are the tokens that can follow an empty bound list. Testing them first lets `V:,` or
  // `V:>` through without asking skip_type_bounds for a bound that is not there.
  if (cursor.at_end() || cursor.peek_punct(',') || cursor.peek_punct('>') ||
      cursor.peek_punct(';') || peek_eq(cursor) ||
      cursor.peek_group(Delimiter::Brace)) {
    return true;
  }
  return skip_type_bounds(cursor, true);
}

// Stores the parameter as ranges of the input tokens. The bounds range starts at its `:` and the
// default range at its `=`, so the printer can write the parts back to back with no separate
// punctuation: `T: Clone = u8` is kept as `T`, `: Clone` and `= u8`.
bool parse_generic_param(Cursor& cursor, GenericParam& out) {
  std::size_t start = cursor.position();
  NodeList<Attribute> attrs;
  if (!parse_outer_attributes(cursor, attrs)) return false;
  out.attrs = cursor.range(start, cursor.position());
  if (cursor.peek_lifetime()) {
    out.kind = GenericParam::Kind::Lifetime;
    // The name is whatever range eat_lifetime moves over, so a lifetime forwarded in an invisible
    // group keeps that group.
    std::size_t name = cursor.position();
    cursor.eat_lifetime();
    out.name = cursor.range(name, cursor.position());
    if (peek_colon(cursor)) {
      std::size_t bounds = cursor.position();
      cursor.next();
      skip_lifetime_bounds(cursor);
      out.bounds = cursor.range(bounds, cursor.position());
    }
    return true;
  }
  // This has to be tried before the type parameter case below, which would look for its name at
  // the `const` keyword.
  if (cursor.peek_ident("const")) {
    out.kind = GenericParam::Kind::Const;
    out.const_kw = cursor.take();
    TokenRef name;
    if (!parse_plain_ident(cursor, name)) return false;
    // parse_plain_ident leaves the cursor just past the name, so the name is the single token
    // before the current position.
    out.name = cursor.range(cursor.position() - 1, cursor.position());
    std::size_t bounds = cursor.position();
    // A const parameter must state its type, so a missing colon is an error here, while for
    // lifetime and type parameters it only means that there are no bounds.
    if (!peek_colon(cursor)) return cursor.fail_expected("`:`");
    cursor.next();
    if (!skip_type(cursor)) return false;
    out.bounds = cursor.range(bounds, cursor.position());
    if (peek_eq(cursor)) {
      std::size_t value = cursor.position();
      cursor.next();
      // A forwarded fragment as the default is kept as written.
      if (peek_const_arg(cursor) || cursor.peek_group(Delimiter::None)) {
        skip_const_arg(cursor);
      } else if (!skip_expr_path(cursor)) {
        return false;
      }
      out.default_value = cursor.range(value, cursor.position());
    }
    return true;
  }
  out.kind = GenericParam::Kind::Type;
  TokenRef name;
  if (!parse_plain_ident(cursor, name)) return false;
  out.name = cursor.range(cursor.position() - 1, cursor.position());
  if (peek_colon(cursor)) {
    std::size_t bounds = cursor.position();
    cursor.next();
    if (!skip_optional_bounds(cursor)) return false;
    out.bounds = cursor.range(bounds, cursor.position());
  }
  if (peek_eq(cursor)) {
    std::size_t value = cursor.position();
    cursor.next();
    if (!skip_type(cursor)) return false;
    out.default_value = cursor.range(value, cursor.position());
  }
  return true;
}

// parse_where_clause asks this before each predicate and again after one that has no comma. `=`
// counts as an end too, so `where T: A = u8;` stops in front of `= u8`.
bool at_where_end(const Cursor& cursor) {
  return cursor.at_end() || cursor.peek_group(Delimiter::Brace) ||
         cursor.peek_punct(';') || peek_eq(cursor);
}

// Checks the shape of one predicate but keeps it as a single token range, from the first token to
// the end of the bounds, without splitting it into type and bounds.
bool parse_where_predicate(Cursor& cursor, WherePredicate& out) {
  std::size_t start = cursor.position();
  if (cursor.eat_lifetime()) {
    if (!peek_colon(cursor)) return cursor.fail_expected("`:`");
    cursor.next();
    skip_lifetime_bounds(cursor);
  } else {
    // The short circuit matters: skip_bound_lifetimes runs only once `for` has been eaten, so it
    // starts right at the lifetime list.
    if (cursor.eat_ident("for") && !skip_bound_lifetimes(cursor)) return false;
    if (!skip_type(cursor)) return false;
    if (!peek_colon(cursor)) return cursor.fail_expected("`:`");
    cursor.next();
    if (!skip_optional_bounds(cursor)) return false;
  }
  out.tokens = cursor.range(start, cursor.position());
  return true;
}

// `crate`, `self`, `super` or `in path` inside `pub(...)`.
bool is_visibility_restriction(const TokenTree& group) {
  // Decides whether the parentheses after `pub` belong to it. In `struct S(pub (u8, u16));` they
  // are the field's type, so everything but the listed forms has to answer false.
  TokenSlice inner = group.children;
  if (inner.size() == 1) {
    return is_ident_named(inner[0], "crate") ||
           is_ident_named(inner[0], "self") ||
           is_ident_named(inner[0], "super");
  }
  if (inner.size() < 2 || !is_ident_named(inner[0], "in")) return false;
  TokenSlice rest = inner.sub(1, inner.size());
  // A forwarded `$p:path` arrives in an invisible group.
  if (rest.size() == 1 && rest[0].is_group(Delimiter::None)) {
    rest = rest[0].children;
  }
  Path path;
  // A path that does not parse only means that this is not a restriction, so the message is
  // dropped and parsing goes on with the group as a type.
  DiagnosticMessage ignored;
  return parse_path_from(rest, path, &ignored, group.span);
}

// An invisible group holding a visibility (or nothing), as `$vis` expands.
bool is_visibility_group(const TokenTree& group) {
  TokenSlice inner = group.children;
  if (inner.empty()) return true;
  if (!is_ident_named(inner[0], "pub")) return false;
  if (inner.size() == 1) return true;
  if (inner.size() == 2 && inner[1].is_group(Delimiter::Parenthesis)) {
    return is_visibility_restriction(inner[1]);
  }
  if (inner.size() == 2 && inner[1].is_group(Delimiter::None)) {
    return is_visibility_group(inner[1]);
  }
  return false;
}

// Serves both field lists. With `named` false, `ident` and `colon` stay unset, which is how
// field_node_to_tokens later knows to print neither.
bool parse_field(Cursor& cursor, Field& out, bool named) {
  if (!parse_outer_attributes(cursor, out.attrs)) return false;
  if (!parse_visibility(cursor, out.vis)) return false;
  if (named) {
    if (!parse_plain_ident(cursor, out.ident)) return false;
    if (!peek_colon(cursor)) return cursor.fail_expected("`:`");
    out.colon = TokenRef::to(cursor.next());
  }
  return parse_type(cursor, out.ty);
}

// Limits the space reserved in advance by parse_fields, not the number of fields a struct may
// have.
constexpr std::size_t kMaxReservedFields = 64;

// At the brace or parenthesis group of a field list.
bool parse_fields(Cursor& cursor, Fields& out) {
  // Taken without a check, so callers must have peeked the group first; its delimiter alone
  // decides between named and unnamed fields.
  const TokenTree& group = cursor.next();
  bool named = group.delimiter == Delimiter::Brace;
  out.kind = named ? Fields::Kind::Named : Fields::Kind::Unnamed;
  out.group = TokenRef::to(group);
  // Fields are separated by top-level commas (generic arguments have some
  // too, so this may reserve a few more than needed). A field is large: a
  // list of commas alone reserves no more than kMaxReservedFields.
  std::size_t separators = 0;
  // Angle brackets are not token groups, so commas inside generics count as well: `a: Map<u8,
  // u16>, b: u8` has 2 commas and asks for 3 slots for its 2 fields.
  for (const TokenTree& t : group.children) separators += t.is_punct(',');
  Cursor inner = cursor.enter(group);
  return parse_separated(
      inner, ListEnd::GroupEnd, out.fields, out.commas,
      [named](Cursor& c, Field& field) { return parse_field(c, field, named); },
      seq::min(separators + 1, kMaxReservedFields));
}

// Reads no visibility, so `pub A` fails at the name. Without a group after the name, `fields` is
// left as it was initialised, and that has to be the unit kind for `A` to print without a field
// list.
bool parse_variant(Cursor& cursor, Variant& out) {
  if (!parse_outer_attributes(cursor, out.attrs)) return false;
  if (!parse_plain_ident(cursor, out.ident)) return false;
  if (cursor.peek_group(Delimiter::Brace) ||
      cursor.peek_group(Delimiter::Parenthesis)) {
    if (!parse_fields(cursor, out.fields)) return false;
  }
  if (peek_eq(cursor)) {
    // The range starts at the `=`, so the stored discriminant of `D = 3` is `= 3`. The parsed
    // expression itself is dropped; it only serves to find where the value ends.
    std::size_t start = cursor.position();
    cursor.next();
    Expr value;
    if (!parse_expr(cursor, value)) return false;
    out.discriminant = cursor.range(start, cursor.position());
  }
  return true;
}

// At the item's keyword: the keyword, the name and the parameter list.
bool parse_item_name(Cursor& cursor, TokenRef& keyword, TokenRef& ident,
                     Generics& generics) {
  // The keyword is consumed unseen, so a caller has to have checked it already.
  keyword = TokenRef::to(cursor.next());
  return parse_plain_ident(cursor, ident) && parse_generics(cursor, generics);
}

// At `struct`: the rest of a struct definition.
bool parse_struct_rest(Cursor& cursor, ItemStruct& out) {
  if (!parse_item_name(cursor, out.struct_kw, out.ident, out.generics)) {
    return false;
  }
  // A tuple struct has its where clause after the fields and must end in `;`, as in `struct
  // S<T>(T) where T: Clone;`. The other two forms have the clause before the body, hence the early
  // branch. item_struct_node_to_tokens has to keep to the same two orders.
  if (cursor.peek_group(Delimiter::Parenthesis)) {
    if (!parse_fields(cursor, out.fields)) return false;
    if (!parse_where_clause(cursor, out.generics)) return false;
    if (!cursor.peek_punct(';')) return cursor.fail_expected("`;`");
    out.semi = TokenRef::to(cursor.next());
    return true;
  }
  if (!parse_where_clause(cursor, out.generics)) return false;
  if (cursor.peek_group(Delimiter::Brace)) {
    return parse_fields(cursor, out.fields);
  }
  if (cursor.peek_punct(';')) {
    // A unit struct has no group, so only the kind is set, and printing must look at the kind
    // before touching `group`.
    out.fields.kind = Fields::Kind::Unit;
    out.semi = TokenRef::to(cursor.next());
    return true;
  }
  return cursor.fail_expected("`{`, `(` or `;`");
}

// At `enum`: the rest of an enum definition.
bool parse_enum_rest(Cursor& cursor, ItemEnum& out) {
  if (!parse_item_name(cursor, out.enum_kw, out.ident, out.generics)) {
    return false;
  }
  if (!parse_where_clause(cursor, out.generics)) return false;
  if (!cursor.peek_group(Delimiter::Brace)) return cursor.fail_expected("`{`");
  const TokenTree& brace = cursor.next();
  out.brace = TokenRef::to(brace);
  // The outer cursor has already moved past the braces, so it stands behind the whole enum while
  // the variants are read through the inner one.
  Cursor inner = cursor.enter(brace);
  return parse_separated(inner, ListEnd::GroupEnd, out.variants, out.commas,
                         parse_variant);
}

// The definitions an item parse accepts.
enum class AcceptedItems : std::uint8_t { Struct, Enum, StructOrEnum };

// The attributes and visibility are read once; the keyword after them says
// which of the two definitions the rest is, filling that one of `item_struct`
// and `item_enum` and saying which in `kind`.
bool parse_struct_or_enum_item(Cursor& cursor, AcceptedItems accepted,
                               ItemStruct& item_struct, ItemEnum& item_enum,
                               ItemKind& kind) {
  // Held in locals until the keyword is known, so that only the chosen item receives them and the
  // other is left as the caller passed it.
  NodeList<Attribute> attrs;
  TokenSlice vis;
  if (!parse_outer_attributes(cursor, attrs)) return false;
  if (!parse_visibility(cursor, vis)) return false;
  // `accepted` can switch a branch off: with AcceptedItems::Enum, a `struct` keyword falls through
  // to the error at the end, which names just what would have been accepted.
  if (accepted != AcceptedItems::Enum && cursor.peek_ident("struct")) {
    kind = ItemKind::Struct;
    item_struct.attrs = attrs;
    item_struct.vis = vis;
    return parse_struct_rest(cursor, item_struct);
  }
  if (accepted != AcceptedItems::Struct && cursor.peek_ident("enum")) {
    kind = ItemKind::Enum;
    item_enum.attrs = attrs;
    item_enum.vis = vis;
    return parse_enum_rest(cursor, item_enum);
  }
  return cursor.fail_expected(accepted == AcceptedItems::Struct ? "`struct`"
                              : accepted == AcceptedItems::Enum
                                  ? "`enum`"
                                  : "`struct` or `enum`");
}

// The whole stream as one accepted definition.
bool parse_whole_struct_or_enum(TokenSlice tokens, AcceptedItems accepted,
                                ItemStruct& item_struct, ItemEnum& item_enum,
                                ItemKind& kind, DiagnosticMessage* error) {
  // Declared before the cursor that is built on it, so that it outlives the cursor.
  ParseContext context;
  Cursor cursor(tokens, context);
  bool parsed =
      parse_struct_or_enum_item(cursor, accepted, item_struct, item_enum, kind);
  // A definition that parsed is still refused if tokens are left over, as in `struct S; x`.
  return parsed_whole(cursor, parsed, error);
}

// Reads the header into parts but keeps the body as plain tokens, so the fields or variants are
// not checked here. The body starts right after the generics and therefore includes the where
// clause, which is also parsed into `generics`: `struct S<T>(T) where T: Clone;` has the body `(T)
// where T: Clone;`.
bool parse_derive(Cursor& cursor, DeriveInput& out) {
  if (!parse_outer_attributes(cursor, out.attrs)) return false;
  if (!parse_visibility(cursor, out.vis)) return false;
  // `union` is not a reserved word in Rust, so it counts as the keyword only when an identifier
  // follows it.
  bool known = cursor.peek_ident("struct") || cursor.peek_ident("enum") ||
               (cursor.peek_ident("union") && cursor.peek_ident(1));
  if (!known) return cursor.fail_expected("`struct`, `enum` or `union`");
  if (!parse_item_name(cursor, out.keyword, out.ident, out.generics)) {
    return false;
  }
  // Marked before the where clause is read, since the clause is part of the body range.
  std::size_t body = cursor.position();
  if (is_ident_named(*out.keyword, "struct") &&
      cursor.peek_group(Delimiter::Parenthesis)) {
    cursor.next();
    if (!parse_where_clause(cursor, out.generics)) return false;
    if (!cursor.eat_punct(';')) return cursor.fail_expected("`;`");
  } else {
    if (!parse_where_clause(cursor, out.generics)) return false;
    // Only a struct may end in `;` here, so `enum E;` goes on to the error that asks for a brace.
    bool unit =
        is_ident_named(*out.keyword, "struct") && cursor.peek_punct(';');
    if (!unit && !cursor.peek_group(Delimiter::Brace)) {
      return cursor.fail_expected("`{`");
    }
    // Steps over the brace group or the `;`, whichever was found, so that the body range below
    // includes it.
    cursor.next();
  }
  out.body = cursor.range(body, cursor.position());
  return true;
}

}  // namespace syntax_detail

bool parse_generics(Cursor& cursor, Generics& out) {
  // No `<` is a success that leaves `lt` unset. `S<>` differs: it sets `lt` and `gt` around an
  // empty list and so prints back as written.
  if (!cursor.peek_punct('<')) return true;
  out.lt = TokenRef::to(cursor.next());
  bool ok = syntax_detail::parse_separated(
      cursor, syntax_detail::ListEnd::AngleBracket, out.params, out.commas,
      syntax_detail::parse_generic_param);
  // On success parse_separated stops in front of the closing `>`, which is taken here.
  if (ok) out.gt = TokenRef::to(cursor.next());
  return ok;
}

bool parse_where_clause(Cursor& cursor, Generics& generics) {
  if (!cursor.peek_ident("where")) return true;
  WhereClause clause;
  clause.where_kw = TokenRef::to(cursor.next());
  NodeVector<WherePredicate> predicates;
  NodeVector<TokenTree> commas;
  // `where {}` never enters the loop and gives a clause without predicates, which is still stored
  // and printed, unlike a missing clause.
  while (!syntax_detail::at_where_end(cursor)) {
    WherePredicate predicate;
    if (!syntax_detail::parse_where_predicate(cursor, predicate)) return false;
    predicates.push_back(predicate);
    // A comma may be the last token of the clause: after `where T: A,` the loop condition sees the
    // `{` and ends with one predicate and one comma.
    if (cursor.peek_punct(',')) {
      commas.push_back(cursor.next());
      continue;
    }
    if (!syntax_detail::at_where_end(cursor))
      return cursor.fail_expected("`,`");
  }
  // The clause is attached only after every predicate has parsed, so a failure leaves
  // `generics.where_clause` as it was.
  clause.predicates = keep_nodes(move(predicates));
  clause.commas = keep_nodes(move(commas));
  generics.where_clause = clause;
  return true;
}

// Always returns true, because a missing visibility is legal. In front of `x: u8` nothing is
// consumed and `out` becomes an empty range; at the end of the input `out` is not written at all.
bool parse_visibility(Cursor& cursor, TokenSlice& out) {
  const TokenTree* t = cursor.peek();
  if (!t) return true;
  std::size_t start = cursor.position();
  if (t->is_ident("pub")) {
    cursor.next();
    const TokenTree* group = cursor.peek();
    // The group is consumed only if it is a restriction. For `pub (u8, u16)` the visibility is
    // `pub` alone and the tuple is left for parse_type.
    if (group && group->is_group(Delimiter::Parenthesis) &&
        syntax_detail::is_visibility_restriction(*group)) {
      cursor.next();
    }
  } else if (t->is_group(Delimiter::None) &&
             syntax_detail::is_visibility_group(*t)) {
    cursor.next();
  }
  out = cursor.range(start, cursor.position());
  return true;
}

bool parse_item_struct(TokenSlice tokens, ItemStruct& out,
                       DiagnosticMessage* error) {
  // The shared parser needs both targets, but AcceptedItems::Struct rules out its enum branch, so
  // this one stays as it is.
  ItemEnum not_filled;
  ItemKind kind;
  return syntax_detail::parse_whole_struct_or_enum(
      tokens, syntax_detail::AcceptedItems::Struct, out, not_filled, kind,
      error);
}

bool parse_item_enum(TokenSlice tokens, ItemEnum& out,
                     DiagnosticMessage* error) {
  ItemStruct not_filled;
  ItemKind kind;
  return syntax_detail::parse_whole_struct_or_enum(
      tokens, syntax_detail::AcceptedItems::Enum, not_filled, out, kind, error);
}

bool parse_struct_or_enum(TokenSlice tokens, ItemStruct& item_struct,
                          ItemEnum& item_enum, ItemKind& kind,
                          DiagnosticMessage* error) {
  return syntax_detail::parse_whole_struct_or_enum(
      tokens, syntax_detail::AcceptedItems::StructOrEnum, item_struct,
      item_enum, kind, error);
}

// `out` keeps ranges of `tokens`, the body among them, so the tokens have to outlive it.
bool parse_derive_input(TokenSlice tokens, DeriveInput& out,
                        DiagnosticMessage* error) {
  ParseContext context;
  Cursor cursor(tokens, context);
  bool parsed = syntax_detail::parse_derive(cursor, out);
  return syntax_detail::parsed_whole(cursor, parsed, error);
}

namespace syntax_detail {

// Writes the parts in the order in which parse_generic_param read them. Only `lt` is tested, and
// `gt` is then dereferenced unchecked, so code that builds generics by hand has to set both or
// neither.
void generics_params_node_to_tokens(const Generics& generics,
                                    TokenStream& out) {
  if (!generics.lt) return;
  push_token(out, *generics.lt);
  for (std::size_t i = 0; i < generics.params.size(); ++i) {
    const GenericParam& param = generics.params[i];
    append_tokens(out, param.attrs);
    append_tokens(out, param.const_kw);
    append_tokens(out, param.name);
    append_tokens(out, param.bounds);
    append_tokens(out, param.default_value);
    // The last argument says whether another parameter follows: with three parameters it is true
    // for 0 and 1 and false for 2. The commas from the source are handed over too, so that a
    // trailing one can be printed again.
    append_list_comma(out, generics.commas, i, i + 1 < generics.params.size());
  }
  push_token(out, *generics.gt);
}

void where_clause_node_to_tokens(const Generics& generics, TokenStream& out) {
  if (!generics.where_clause) return;
  const WhereClause& clause = *generics.where_clause;
  push_token(out, *clause.where_kw);
  for (std::size_t i = 0; i < clause.predicates.size(); ++i) {
    append_tokens(out, clause.predicates[i].tokens);
    append_list_comma(out, clause.commas, i, i + 1 < clause.predicates.size());
  }
}

void field_node_to_tokens(const Field& field, TokenStream& out) {
  attributes_to_tokens(field.attrs, out);
  append_tokens(out, field.vis);
  // parse_field sets the name and the colon together, so one test covers both. A field that is
  // given a name later needs a colon as well.
  if (field.ident) {
    push_token(out, *field.ident);
    push_token(out, *field.colon);
  }
  type_to_tokens(field.ty, out);
}

void fields_node_to_tokens(const Fields& fields, TokenStream& out) {
  // Has to come first, since unit fields have no `group` to dereference below.
  if (fields.kind == Fields::Kind::Unit) return;
  append_group(out, *fields.group, [&] {
    for (std::size_t i = 0; i < fields.fields.size(); ++i) {
      field_node_to_tokens(fields.fields[i], out);
      append_list_comma(out, fields.commas, i, i + 1 < fields.fields.size());
    }
  });
}

void item_struct_node_to_tokens(const ItemStruct& item, TokenStream& out) {
  attributes_to_tokens(item.attrs, out);
  append_tokens(out, item.vis);
  push_token(out, *item.struct_kw);
  push_token(out, *item.ident);
  generics_params_node_to_tokens(item.generics, out);
  // Matches the order of the grammar: the where clause stands before braces but after parentheses.
  // For a unit struct the fields print nothing, so the second branch suits it too.
  if (item.fields.kind == Fields::Kind::Named) {
    where_clause_node_to_tokens(item.generics, out);
    fields_node_to_tokens(item.fields, out);
  } else {
    fields_node_to_tokens(item.fields, out);
    where_clause_node_to_tokens(item.generics, out);
  }
  if (item.semi) push_token(out, *item.semi);
}

void item_enum_node_to_tokens(const ItemEnum& item, TokenStream& out) {
  attributes_to_tokens(item.attrs, out);
  append_tokens(out, item.vis);
  push_token(out, *item.enum_kw);
  push_token(out, *item.ident);
  generics_params_node_to_tokens(item.generics, out);
  where_clause_node_to_tokens(item.generics, out);
  append_group(out, *item.brace, [&] {
    for (std::size_t i = 0; i < item.variants.size(); ++i) {
      const Variant& variant = item.variants[i];
      attributes_to_tokens(variant.attrs, out);
      push_token(out, *variant.ident);
      fields_node_to_tokens(variant.fields, out);
      // Brings its own `=`, and is empty for a variant without a discriminant.
      append_tokens(out, variant.discriminant);
      append_list_comma(out, item.commas, i, i + 1 < item.variants.size());
    }
  });
}

}  // namespace syntax_detail

void generics_params_to_tokens(const Generics& generics, TokenStream& out) {
  syntax_detail::generics_params_node_to_tokens(generics, out);
}

void where_clause_to_tokens(const Generics& generics, TokenStream& out) {
  syntax_detail::where_clause_node_to_tokens(generics, out);
}

void field_to_tokens(const Field& field, TokenStream& out) {
  syntax_detail::field_node_to_tokens(field, out);
}

void item_struct_to_tokens(const ItemStruct& item, TokenStream& out) {
  syntax_detail::item_struct_node_to_tokens(item, out);
}

void item_enum_to_tokens(const ItemEnum& item, TokenStream& out) {
  syntax_detail::item_enum_node_to_tokens(item, out);
}

// Prints the field and measures the tokens that come out, so the span follows any edits made since
// parsing. Each call builds the whole token stream of the field.
SpanRange field_span(const Field& field) {
  TokenStream tokens;
  field_to_tokens(field, tokens);
  return span_range_of(tokens);
}

}  // namespace quillon

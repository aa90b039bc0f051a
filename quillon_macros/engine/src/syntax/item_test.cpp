/*
 * Parses struct, enum and derive definitions from text, looks at the parts of the resulting tree,
 * and in many tests prints the tree back to compare it with the input tokens. Input that text
 * cannot spell, namely fragments a macro forwards in invisible groups, is put together with
 * `spliced` or `make_group`. Rejected input is checked by result, and in the error tests also by
 * message and place. The parser that takes either a struct or an enum is compared with the two
 * parsers that take just one.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "syntax/parse.hpp"
#include "testing/test_support.hpp"

namespace quillon {
namespace {

using testing::expect_parse_errors;
using testing::location_of;
using testing::normalized;
using testing::ParseErrorCase;
using testing::spliced;
using testing::struct_of;
using testing::text_of;
using testing::tokens_of;

// EXPECT_TRUE records a failure but does not stop the test, so the item is returned even when it
// was not filled completely.
ItemEnum enum_ok(TokenSlice tokens) {
  ItemEnum item;
  DiagnosticMessage error;
  EXPECT_TRUE(parse_item_enum(tokens, item, &error)) << error.text;
  return item;
}

TokenStream printed(const ItemStruct& item) {
  TokenStream out;
  item_struct_to_tokens(item, out);
  return out;
}

TokenStream printed(const ItemEnum& item) {
  TokenStream out;
  item_enum_to_tokens(item, out);
  return out;
}

std::string field_text(const Field& field) {
  TokenStream out;
  field_to_tokens(field, out);
  return text_of(out);
}

TEST(ItemStructTest, ShapesRoundTripWithSpans) {
  struct Case {
    std::string_view source;
    Fields::Kind kind;
    std::size_t fields;
    bool semi;
  };
  // The first three cases all have zero fields and differ in kind: no group at all, empty braces,
  // empty parentheses. The later ones move the where clause to both of its places and add trailing
  // commas, which have to survive printing.
  const Case cases[] = {
      {"struct S;", Fields::Kind::Unit, 0, true},
      {"struct S {}", Fields::Kind::Named, 0, false},
      {"struct S();", Fields::Kind::Unnamed, 0, true},
      {"struct S { a: u8 }", Fields::Kind::Named, 1, false},
      {"struct S { a: u8, pub b: Option<String>, }", Fields::Kind::Named, 2,
       false},
      {"pub struct S(u8, pub(crate) String);", Fields::Kind::Unnamed, 2, true},
      {"struct S<T>(T,) where T: Clone;", Fields::Kind::Unnamed, 1, true},
      {"struct S<T> where T: Clone { t: T }", Fields::Kind::Named, 1, false},
      {"struct S<T> where T: Clone;", Fields::Kind::Unit, 0, true},
      {"#[derive(Serialize)] #[serde(rename_all = \"camelCase\")]\n"
       "/// Docs.\n"
       "pub(crate) struct S<'a, T: 'a + ?Sized> {\n"
       "  /// Field docs.\n"
       "  #[serde(default)] pub a: &'a T,\n"
       "  #[serialize_always] b: Option<Box<dyn Fn(u8) -> u8 + Send>>,\n"
       "  r#type: [u8; 4],\n"
       "}",
       Fields::Kind::Named, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    TokenStream tokens = tokens_of(c.source);
    ItemStruct item = struct_of(tokens);
    EXPECT_EQ(item.ident.text, "S");
    EXPECT_EQ(item.fields.kind, c.kind);
    EXPECT_EQ(item.fields.fields.size(), c.fields);
    EXPECT_EQ(item.semi.has_value(), c.semi);
    // The real check of the test: the item was cut into separate ranges, so a comma, bound or
    // semicolon lost on the way shows up here even if the counts above are right.
    EXPECT_TRUE(tokens_identical(printed(item), tokens));
  }
}

TEST(ItemStructTest, FieldParts) {
  ItemStruct item = struct_of(tokens_of(
      "struct S { #[a] #[b(c)] pub(super) x: Vec<u8>, y: (u8, u16), }"));
  NodeList<Field> fields = item.fields.fields;
  // Must be an ASSERT, because the lines below index both fields.
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0].attrs.size(), 2u);
  EXPECT_TRUE(fields[0].attrs[1].path_is("b"));
  EXPECT_EQ(text_of(fields[0].vis), normalized("pub(super)"));
  ASSERT_TRUE(fields[0].ident.has_value());
  EXPECT_EQ(fields[0].ident->text, "x");
  EXPECT_EQ(fields[0].ty.kind, TypeKind::Path);
  EXPECT_EQ(fields[1].ty.kind, TypeKind::Tuple);
  // Two commas for two fields, because the trailing one is stored as well.
  EXPECT_EQ(item.fields.commas.size(), 2u);

  // The parentheses after `pub` hold types and not a restriction, so they have to end up as the
  // tuple type of the first field.
  ItemStruct tuple = struct_of(tokens_of("struct S(pub (u8, u16), u8);"));
  const Field& first = tuple.fields.fields[0];
  EXPECT_FALSE(first.ident.has_value());
  EXPECT_EQ(text_of(first.vis), "pub");
  EXPECT_EQ(first.ty.kind, TypeKind::Tuple);
}

TEST(ItemStructTest, Visibility) {
  struct Case {
    std::string_view source;
    std::string_view vis;
    std::string_view rest;
  };
  // `rest` shows where the cursor stopped. `pub(crate::A)` is the close call: a lone `crate` would
  // be a restriction, but a longer path without `in` is a type, so only `pub` is consumed. In the
  // last case `crate` without `pub` is no visibility and nothing moves.
  const Case cases[] = {
      {"x: u8", "", "x : u8"},
      {"pub x: u8", "pub", "x : u8"},
      {"pub(crate) x: u8", "pub (crate)", "x : u8"},
      {"pub(self) x: u8", "pub (self)", "x : u8"},
      {"pub(super) x: u8", "pub (super)", "x : u8"},
      {"pub(in crate::a::b) x: u8", "pub (in crate :: a :: b)", "x : u8"},
      {"pub (u8, u16)", "pub", "(u8 , u16)"},
      {"pub(crate::A)", "pub", "(crate :: A)"},
      {"crate x: u8", "", "crate x : u8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    TokenStream tokens = tokens_of(c.source);
    ParseContext context;
    Cursor cursor(tokens, context);
    TokenSlice vis;
    ASSERT_TRUE(parse_visibility(cursor, vis));
    EXPECT_EQ(text_of(vis), c.vis);
    EXPECT_EQ(text_of(cursor.range(cursor.position(), tokens.size())), c.rest);
  }

  // A `$vis` fragment arrives as an invisible group.
  TokenStream tokens = tokens_of("struct S { x: u8 }");
  // Token 2 is the brace group, after `struct` and `S`. The group put in front of the field gets
  // the span 5, a value the test can recognise further down.
  TokenStream body = tokens[2].children.stream();
  body.insert(body.begin(),
              make_group(Delimiter::None, tokens_of("pub(crate)"), 5));
  tokens[2].children = store_tokens(body);
  ItemStruct item = struct_of(tokens);
  // The visibility is the invisible group itself, one token with the span given above, and not the
  // `pub(crate)` inside it. Keeping the group is what makes the item print back unchanged.
  ASSERT_EQ(item.fields.fields[0].vis.size(), 1u);
  EXPECT_EQ(item.fields.fields[0].vis[0].span, 5u);
  EXPECT_TRUE(tokens_identical(printed(item), tokens));
  // A type in an invisible group is not taken for a visibility.
  TokenStream tuple = tokens_of("struct S();");
  tuple[2] =
      make_group(Delimiter::Parenthesis,
                 {make_group(Delimiter::None, tokens_of("u8"))}, tuple[2].span);
  ItemStruct tuple_item = struct_of(tuple);
  EXPECT_TRUE(tuple_item.fields.fields[0].vis.empty());
  // The type keeps its invisible group as a node of its own, so the kind is Group and not the Path
  // inside.
  EXPECT_EQ(tuple_item.fields.fields[0].ty.kind, TypeKind::Group);
  // So does the path of `pub(in $p)`.
  TokenStream in_path = spliced("struct S { pub(in $) x: u8 }", {"crate::m"});
  ItemStruct in_path_item = struct_of(in_path);
  // The two tokens are `pub` and the parenthesis group; the forwarded path stays nested in the
  // second.
  EXPECT_EQ(in_path_item.fields.fields[0].vis.size(), 2u);
  EXPECT_TRUE(tokens_identical(printed(in_path_item), in_path));
}

TEST(GenericsTest, ParametersAndWhereClause) {
  // One header with the variants side by side: lifetimes with and without bounds, an attribute on
  // a parameter, const defaults as a literal, a negative number and a block, an empty bound list
  // (`V:`), a default without bounds (`W`), and trailing commas in both lists.
  TokenStream tokens = tokens_of(
      "struct S<'a, 'b: 'a + 'c, T: Clone + 'a = u8, #[attr] U: ?Sized, "
      "const N: usize = 3, const M: i8 = -1, const K: usize = {N + 1}, "
      "V:, W = Vec<u8>,> where T: Default, for<'x> U: Fn(&'x u8), 'a: 'b, "
      "<T as Tr>::A: Send, V:, { a: &'a T }");
  ItemStruct item = struct_of(tokens);
  const Generics& g = item.generics;
  ASSERT_TRUE(g.lt.has_value());
  using Kind = GenericParam::Kind;
  // The expected texts include the leading `:` or `=`, because the stored ranges begin there. That
  // is how `V:` can have the bounds `:` while `'a` has none.
  struct Expected {
    Kind kind;
    std::string_view attrs, name, bounds, value;
  };
  const Expected expected[] = {
      {Kind::Lifetime, "", "'a", "", ""},
      {Kind::Lifetime, "", "'b", ": 'a + 'c", ""},
      {Kind::Type, "", "T", ": Clone + 'a", "= u8"},
      {Kind::Type, "#[attr]", "U", ": ?Sized", ""},
      {Kind::Const, "", "N", ": usize", "= 3"},
      {Kind::Const, "", "M", ": i8", "= -1"},
      {Kind::Const, "", "K", ": usize", "= {N + 1}"},
      {Kind::Type, "", "V", ":", ""},
      {Kind::Type, "", "W", "", "= Vec<u8>"},
  };
  ASSERT_EQ(g.params.size(), std::size(expected));
  // Equal, and not one less, because of the trailing comma after `W = Vec<u8>`.
  EXPECT_EQ(g.commas.size(), g.params.size());
  for (std::size_t i = 0; i < g.params.size(); ++i) {
    SCOPED_TRACE(i);
    const GenericParam& p = g.params[i];
    EXPECT_EQ(p.kind, expected[i].kind);
    EXPECT_EQ(text_of(p.attrs), normalized(expected[i].attrs));
    EXPECT_EQ(text_of(p.name), normalized(expected[i].name));
    EXPECT_EQ(text_of(p.bounds), normalized(expected[i].bounds));
    EXPECT_EQ(text_of(p.default_value), normalized(expected[i].value));
    EXPECT_EQ(text_of(p.const_kw), p.kind == Kind::Const ? "const" : "");
  }
  ASSERT_TRUE(g.where_clause.has_value());
  const WhereClause& w = *g.where_clause;
  // The five are `T`, the `for<'x>` one, `'a: 'b`, the qualified path and the empty `V:`. A comma
  // follows each of them, the last included.
  ASSERT_EQ(w.predicates.size(), 5u);
  EXPECT_EQ(w.commas.size(), 5u);
  EXPECT_EQ(text_of(w.predicates[1].tokens),
            normalized("for<'x> U: Fn(&'x u8)"));
  EXPECT_EQ(text_of(w.predicates[2].tokens), normalized("'a: 'b"));
  EXPECT_EQ(text_of(w.predicates[3].tokens), normalized("<T as Tr>::A: Send"));
  EXPECT_TRUE(tokens_identical(printed(item), tokens));

  // The printers for the two parts are also used on their own, where each must begin and end with
  // its own tokens.
  TokenStream params;
  generics_params_to_tokens(g, params);
  TokenStream where;
  where_clause_to_tokens(g, where);
  EXPECT_EQ(text_of(where).substr(0, 5), "where");
  EXPECT_EQ(params.front().text, "<");
  EXPECT_EQ(params.back().text, ">");
}

// Parameters, bounds, defaults and predicates written with fragments of a
// declarative macro, each of which arrives in an invisible group.
TEST(GenericsTest, ForwardedFragments) {
  // The fragments replace the `$` signs in order, sixteen of each, so adding a `$` means adding
  // its text at the same place in the list.
  TokenStream tokens = spliced(
      "struct S<$, 'b: $, T: $ + $ = u8, const N: usize = $, "
      "const M: usize = $> where T: $, $: 'b, for<$> &$ T: $, $: $, "
      "{ a: [u8; $], f: &$ $ }",
      {"'a", "'a", "Copy", "'a", "3", "{ 4 }", "Copy", "'a", "'a", "'a", "Copy",
       "u8", "Copy", "2 + 2", "'a", "u8"});
  ItemStruct item = struct_of(tokens);
  const Generics& g = item.generics;
  ASSERT_EQ(g.params.size(), 5u);
  EXPECT_EQ(g.params[0].kind, GenericParam::Kind::Lifetime);
  ASSERT_EQ(g.params[0].name.size(), 1u);
  // The group is kept around the lifetime and not unwrapped, as printing it back unchanged
  // requires.
  EXPECT_TRUE(g.params[0].name[0].is_group(Delimiter::None));
  // Two tokens: the `:` and one invisible group. The defaults below count the same way, `=` and a
  // group, whatever the fragment holds.
  EXPECT_EQ(g.params[1].bounds.size(), 2u);
  EXPECT_EQ(g.params[3].default_value.size(), 2u);
  EXPECT_EQ(g.params[4].default_value.size(), 2u);
  ASSERT_TRUE(g.where_clause.has_value());
  EXPECT_EQ(g.where_clause->predicates.size(), 4u);
  // The lifetime is found inside its invisible group and reported without the quote mark.
  EXPECT_EQ(item.fields.fields[1].ty.reference_lifetime(), "a");
  EXPECT_TRUE(tokens_identical(printed(item), tokens));

  // The same for an enum: the forwarded pieces are a lifetime parameter, both sides of a
  // predicate, two discriminants and the lifetime of a reference.
  ItemEnum item_enum =
      enum_ok(spliced("enum E<$> where $: $ { A = $, B(&$ u8) = $ }",
                      {"'a", "u8", "Copy", "1 << 2", "'a", "{ 3 }"}));
  EXPECT_EQ(item_enum.variants.size(), 2u);
}

TEST(GenericsTest, NoGenericsPrintNothing) {
  ItemStruct item = struct_of(tokens_of("struct S;"));
  EXPECT_FALSE(item.generics.lt.has_value());
  EXPECT_FALSE(item.generics.where_clause.has_value());
  TokenStream out;
  generics_params_to_tokens(item.generics, out);
  where_clause_to_tokens(item.generics, out);
  EXPECT_TRUE(out.empty());

  // `<>` and a bare `where` are legal. They have to be stored as present but empty, so that they
  // can be told apart from the missing ones above.
  ItemStruct empty = struct_of(tokens_of("struct S<> where {}"));
  EXPECT_TRUE(empty.generics.lt.has_value());
  EXPECT_TRUE(empty.generics.params.empty());
  ASSERT_TRUE(empty.generics.where_clause.has_value());
  EXPECT_TRUE(empty.generics.where_clause->predicates.empty());
}

TEST(GenericsTest, WhereClauseStopsAtBodyTokens) {
  struct Case {
    std::string_view source;
    std::string_view rest;
  };
  // A brace, a `;` or an `=` ends the clause, with or without a trailing comma before it, and
  // stays unread. The `-> u8` belongs to the `Fn` bound and must not end up in `rest`. Without
  // `where` nothing is consumed.
  const Case cases[] = {
      {"where T: A {}", "{}"},
      {"where T: A, {}", "{}"},
      {"where T: A;", ";"},
      {"where T: A = u8;", "= u8 ;"},
      {"where T: Fn() -> u8 {}", "{}"},
      {"{}", "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    TokenStream tokens = tokens_of(c.source);
    ParseContext context;
    Cursor cursor(tokens, context);
    Generics generics;
    // The clause is parsed directly on a cursor here, so the message is read from the context and
    // not from a DiagnosticMessage argument.
    ASSERT_TRUE(parse_where_clause(cursor, generics)) << context.error.text;
    EXPECT_EQ(text_of(cursor.range(cursor.position(), tokens.size())), c.rest);
  }
}

TEST(ItemEnumTest, VariantsRoundTrip) {
  // Holds each kind of variant, with attributes on a variant and on a field inside one, a plain
  // and a computed discriminant, and a trailing comma.
  TokenStream tokens = tokens_of(
      "#[derive(Debug)] pub enum E<T> where T: Clone {\n"
      "  A,\n"
      "  B(u8, #[serde(default)] T),\n"
      "  #[serde(rename = \"c\")] C { x: u8, pub y: Option<T> },\n"
      "  D = 3,\n"
      "  F = 1 + 2,\n"
      "}");
  ItemEnum item = enum_ok(tokens);
  EXPECT_EQ(item.ident.text, "E");
  ASSERT_EQ(item.variants.size(), 5u);
  EXPECT_EQ(item.commas.size(), 5u);
  EXPECT_EQ(item.variants[0].fields.kind, Fields::Kind::Unit);
  EXPECT_EQ(item.variants[1].fields.kind, Fields::Kind::Unnamed);
  EXPECT_EQ(item.variants[1].fields.fields[1].attrs.size(), 1u);
  EXPECT_EQ(item.variants[2].fields.kind, Fields::Kind::Named);
  EXPECT_EQ(item.variants[2].attrs.size(), 1u);
  EXPECT_EQ(item.variants[2].fields.fields.size(), 2u);
  // The `=` is part of the stored range.
  EXPECT_EQ(text_of(item.variants[3].discriminant), "= 3");
  EXPECT_EQ(text_of(item.variants[4].discriminant), "= 1 + 2");
  EXPECT_TRUE(item.variants[0].discriminant.empty());
  ASSERT_TRUE(item.generics.where_clause.has_value());
  EXPECT_TRUE(tokens_identical(printed(item), tokens));

  ItemEnum empty = enum_ok(tokens_of("enum E {}"));
  EXPECT_TRUE(empty.variants.empty());
  ItemEnum units = enum_ok(tokens_of("enum E { A, B }"));
  // Without a trailing comma there is one comma fewer than there are variants.
  EXPECT_EQ(units.commas.size(), 1u);
}

// Same origins at every group, which tokens_identical leaves out.
bool same_origins(TokenSlice a, TokenSlice b) {
  // The size test comes first because the loop indexes `b` by the length of `a`. The recursion
  // then repeats it for the children of each token.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].origin != b[i].origin) return false;
    if (!same_origins(a[i].children, b[i].children)) return false;
  }
  return true;
}

TEST(ItemTest, ConsumingPrintGivesWhatCopyingPrintGives) {
  // The fields run through many forms of type, such as arrays, references, pointers, tuples, trait
  // objects, function pointers, macros and qualified paths, so that printing from an rvalue is
  // compared on each of them. The spliced entry adds types inside invisible groups.
  const TokenStream structs[] = {
      tokens_of("#[a(b)] pub(crate) struct S<'a, T: Clone = u8, const N: "
                "usize> where T: 'a, {\n"
                "  #[serde(default)] pub a: [u8; N], b: &'a [T], c: (u8,),\n"
                "  d: *const (), e: (T), f: <T as Tr<'a>>::Out, g: !,\n"
                "  h: Box<dyn Fn(&'a u8, u16) -> u8 + Send>, i: fn(u8) -> u8,\n"
                "  j: impl Clone, k: m!(x), l: Map<Item = u8, 3, { N }>,\n"
                "  m: ::a::b::C<_>, n: F<(u8, u16)>, o: Fn() -> (),\n"
                "}"),
      tokens_of("struct S<T>(pub T, Option<Vec<(u8, T)>>) where T: Copy;"),
      spliced("struct S { a: $, b: <T as $>::X, c: Vec<$> }",
              {"Vec<u8>", "a::Tr", "(u8, u16)"}),
  };
  for (const TokenStream& tokens : structs) {
    SCOPED_TRACE(text_of(tokens));
    ItemStruct item = struct_of(tokens);
    // Has to happen before the item is passed on as an rvalue below, after which its content can
    // no longer be relied on.
    TokenStream copied = printed(item);
    TokenStream moved;
    item_struct_to_tokens(std::move(item), moved);
    EXPECT_TRUE(tokens_identical(moved, copied));
    EXPECT_TRUE(same_origins(moved, copied));
    EXPECT_TRUE(tokens_identical(moved, tokens));
  }
  TokenStream enum_tokens = tokens_of(
      "#[x] enum E<T> where T: Clone { A, B(u8, #[s] T), C { x: [T; 2] } = 4 "
      "}");
  ItemEnum item = enum_ok(enum_tokens);
  TokenStream copied = printed(item);
  TokenStream moved;
  item_enum_to_tokens(std::move(item), moved);
  EXPECT_TRUE(tokens_identical(moved, copied));
  EXPECT_TRUE(same_origins(moved, copied));
  EXPECT_TRUE(tokens_identical(moved, enum_tokens));
}

TEST(ItemTest, OnlyOneWholeStructOrEnumParses) {
  // These fail for different reasons: another keyword, something left over after a complete struct
  // (`struct S { a: u8 };`), a missing piece (`struct S(u8)` lacks its `;`), a broken list or
  // attribute, a keyword as the name, and no input at all.
  const std::string_view not_structs[] = {
      "union U { a: u8 }",
      "enum E { A }",
      "fn f() {}",
      "trait T {}",
      "impl S {}",
      "mod m {}",
      "struct S { a: u8 } struct T;",
      "struct S { a: u8 };",
      "struct S { a: }",
      "struct S { a u8 }",
      "struct S { a: u8 b: u8 }",
      "struct S { pub }",
      "struct S(u8)",
      "struct S(u8) {}",
      "struct S where T {}",
      "struct S<T where T: X {}",
      "struct S<T> where T: A B {}",
      "struct S { #[] a: u8 }",
      "struct S { a: Vec<u8 }",
      "struct { a: u8 }",
      "struct fn;",
      "#[a] #!b struct S;",
      "",
  };
  for (std::string_view source : not_structs) {
    SCOPED_TRACE(source);
    ItemStruct item;
    // With a null error pointer only the result is reported, so this also checks that failing
    // without a place for the message works.
    EXPECT_FALSE(parse_item_struct(tokens_of(source), item, nullptr));
  }
  // Besides foreign items, these lack a comma between variants or fields, a value after `=`, or
  // the braces, which an enum needs even when it is empty. `pub A` fails because variants take no
  // visibility.
  const std::string_view not_enums[] = {
      "union U { a: u8 }",      "struct S;",        "enum E { A B }",
      "enum E { A(u8 u8) }",    "enum E { A = }",   "enum E;",
      "enum E { A } enum F {}", "enum E { pub A }", "fn f() {}",
  };
  for (std::string_view source : not_enums) {
    SCOPED_TRACE(source);
    ItemEnum item;
    EXPECT_FALSE(parse_item_enum(tokens_of(source), item, nullptr));
  }
}

TEST(ItemTest, ErrorMessages) {
  // The last column is line and column. Input that ends inside a group is reported at that group's
  // opening token: in `struct S { a: }` the brace is at 1:10. When the top level itself runs out
  // there is no such token, and the place is the call site.
  const ParseErrorCase cases[] = {
      {"struct S { a u8 }", "expected `:`", "1:14"},
      {"struct S { a: u8 b: u8 }", "expected `,`", "1:18"},
      {"struct S { a: }", "unexpected end of input, expected type", "1:10"},
      {"struct S(u8)", "unexpected end of input, expected `;`", "call site"},
      {"struct { }", "expected identifier", "1:8"},
      {"struct S", "unexpected end of input, expected `{`, `(` or `;`",
       "call site"},
      {"union U { a: u8 }", "expected `struct`", "1:1"},
      {"struct S; x", "unexpected token", "1:11"},
  };
  expect_parse_errors(cases, [](TokenSlice tokens, DiagnosticMessage& error) {
    ItemStruct item;
    return parse_item_struct(tokens, item, &error);
  });
  ItemEnum item;
  DiagnosticMessage error;
  ASSERT_FALSE(parse_item_enum(tokens_of("enum E { A B }"), item, &error));
  EXPECT_EQ(error.text, "expected `,`");
}

TEST(ItemTest, DeepFieldTypeIsTooDeep) {
  std::string source = "struct S { a: ";
  // The brackets are balanced, so depth is the one thing wrong with this input. It has to come
  // back as an error of its own kind instead of exhausting the stack.
  for (int i = 0; i < 1000; ++i) source += "Vec<";
  source += "u8";
  for (int i = 0; i < 1000; ++i) source += ">";
  source += " }";
  ItemStruct item;
  DiagnosticMessage error;
  ASSERT_FALSE(parse_item_struct(tokens_of(source), item, &error));
  EXPECT_EQ(error.kind, DiagnosticKind::TooDeep);
}

// `count` opening tokens of `open`, `middle`, then `count` of `close`.
std::string nested(std::string_view open, std::string_view middle,
                   std::string_view close, int count) {
  // `nested("Vec<", "u8", ">", 2)` gives `Vec<Vec<u8>>`. With an empty `close` it builds prefix
  // chains such as `--1`.
  std::string out;
  for (int i = 0; i < count; ++i) out += open;
  out += middle;
  for (int i = 0; i < count; ++i) out += close;
  return out;
}

TEST(StructOrEnumTest, TheKeywordDecidesAndTheItemPrintsBackAsWritten) {
  struct Case {
    std::string_view source;
    ItemKind kind;
  };
  const Case cases[] = {
      {"struct S;", ItemKind::Struct},
      {"#[a] #[b(c)] pub(crate) struct S<T>(T) where T: Clone;",
       ItemKind::Struct},
      {"pub(in crate::m) struct S<'a> where Self: 'a { a: &'a u8, }",
       ItemKind::Struct},
      {"enum E {}", ItemKind::Enum},
      {"#[a] pub enum E<T: Copy> where T: A { #[b] X(T), Y { y: u8 }, Z = 3 }",
       ItemKind::Enum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    TokenStream tokens = tokens_of(c.source);
    ItemStruct item_struct;
    ItemEnum item_enum;
    // Starts out as the wrong kind, so the check below can pass only if the parser has written the
    // value.
    ItemKind kind =
        c.kind == ItemKind::Struct ? ItemKind::Enum : ItemKind::Struct;
    DiagnosticMessage error;
    ASSERT_TRUE(
        parse_struct_or_enum(tokens, item_struct, item_enum, kind, &error))
        << error.text;
    ASSERT_EQ(kind, c.kind);
    if (kind == ItemKind::Struct) {
      EXPECT_TRUE(tokens_identical(printed(item_struct), tokens));
      // The item that was not chosen must stay untouched; the attributes are read before the
      // keyword and could otherwise end up in both.
      EXPECT_TRUE(item_enum.variants.empty() && item_enum.attrs.empty());
    } else {
      EXPECT_TRUE(tokens_identical(printed(item_enum), tokens));
      EXPECT_TRUE(item_struct.fields.fields.empty() &&
                  item_struct.attrs.empty());
    }
  }
}

TEST(StructOrEnumTest, FailsAsTheParserOfItsKeywordDoes) {
  // Behind `struct` or `enum` the one parse gives the very error (message,
  // place, too deep or not) of the parser for that keyword alone.
  const std::string sources[] = {
      "struct S { a u8 }",
      "#[a] pub struct S(u8)",
      "struct S<T where T: X {}",
      "struct S; x",
      "enum E { A B }",
      "pub enum E;",
      "enum E { A } enum F {}",
      "struct S { a: " + nested("Vec<", "u8", ">", 300) + " }",
      "enum E { A(" + nested("Vec<", "u8", ">", 300) + ") }",
      "enum E { A = " + nested("-", "1", "", 300) + " }",
      "#[a] enum E<T = " + nested("&", "u8", "", 300) + "> {}",
      "#[a = " + nested("-", "1", "", 300) + "] enum E {}",
  };
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    SourceMap spans;
    TokenStream tokens = tokens_of(source, &spans);
    ItemStruct item_struct;
    ItemEnum item_enum;
    ItemKind kind;
    DiagnosticMessage error;
    ASSERT_FALSE(
        parse_struct_or_enum(tokens, item_struct, item_enum, kind, &error));
    DiagnosticMessage alone;
    // None of the enum sources contains the word `struct`, so a plain text search is enough to
    // pick the matching parser.
    if (source.find("struct") != std::string::npos) {
      ASSERT_FALSE(parse_item_struct(tokens, item_struct, &alone));
    } else {
      ASSERT_FALSE(parse_item_enum(tokens, item_enum, &alone));
    }
    EXPECT_EQ(error.text, alone.text);
    // Spans are compared as source locations, start and end separately, so both parsers must blame
    // the same tokens.
    EXPECT_EQ(location_of(spans, error.span.start),
              location_of(spans, alone.span.start));
    EXPECT_EQ(location_of(spans, error.span.end),
              location_of(spans, alone.span.end));
    EXPECT_EQ(error.kind, alone.kind);
    // The length of the source stands in for its depth: the nested sources have more than 300
    // characters, the ordinary ones far fewer.
    EXPECT_EQ(error.kind == DiagnosticKind::TooDeep, source.size() > 300);
  }
}

TEST(StructOrEnumTest, AnyOtherItemFailsAtItsKeyword) {
  // The place is that of the keyword, after any attributes and visibility: `fn` stands at column
  // 10 behind `#[a] pub `. The last case never gets that far, because the attribute is parsed
  // first and fails at the `!`.
  const ParseErrorCase cases[] = {
      {"union U { a: u8 }", "expected `struct` or `enum`", "1:1"},
      {"#[a] pub fn f() {}", "expected `struct` or `enum`", "1:10"},
      {"pub(crate)", "unexpected end of input, expected `struct` or `enum`",
       "call site"},
      {"", "unexpected end of input, expected `struct` or `enum`", "call site"},
      {"#!a struct S;", "expected `[`", "1:2"},
  };
  expect_parse_errors(cases, [](TokenSlice tokens, DiagnosticMessage& error) {
    ItemStruct item_struct;
    ItemEnum item_enum;
    ItemKind kind;
    return parse_struct_or_enum(tokens, item_struct, item_enum, kind, &error);
  });
}

TEST(ItemTest, EditedFieldsPrintAndSpanAsTheyNowStand) {
  SourceMap spans;
  TokenStream tokens = tokens_of(
      "struct S {\n  #[serialize_always] pub a: Option<u8>,\n  b: u8,\n}",
      &spans);
  ItemStruct item = struct_of(tokens);
  // The fields are edited in a vector of their own and put back into the item further down. `a`
  // and `b` refer into this vector, so it must not grow while they are in use.
  NodeVector<Field> fields = item.fields.fields.vector();
  Field& a = fields[0];
  EXPECT_EQ(location_of(spans, field_span(a).start), "2:3");
  // The end is where the last token starts: the closing `>` of `Option<u8>` is at column 39. For
  // `b: u8` further down it is column 6, where `u8` begins.
  EXPECT_EQ(location_of(spans, field_span(a).end), "2:39");

  // Drops the first attribute by viewing the list from its second element. The field now begins at
  // `pub`, so its start moves from column 3 to column 23.
  a.attrs = NodeList<Attribute>(a.attrs.data() + 1, a.attrs.size() - 1);
  EXPECT_EQ(location_of(spans, field_span(a).start), "2:23");
  EXPECT_EQ(location_of(spans, field_span(a).end), "2:39");

  a.attrs = appended(a.attrs, make_attribute(tokens_of("serde(default)")));
  // The new attribute was not read from the source, so the field now starts at the call site.
  EXPECT_EQ(field_span(a).start, kCallSite);
  EXPECT_EQ(field_text(a), normalized("#[serde(default)] pub a: Option<u8>"));

  const Field& b = fields[1];
  EXPECT_EQ(location_of(spans, field_span(b).start), "3:3");
  EXPECT_EQ(location_of(spans, field_span(b).end), "3:6");
  // Moves the vector away, so `a` and `b` must not be used from here on.
  item.fields.fields = keep_nodes(std::move(fields));

  // The comma list was not touched, so both commas, the trailing one included, are printed around
  // the edited fields.
  EXPECT_EQ(text_of(printed(item)),
            normalized("struct S { #[serde(default)] pub a: Option<u8>, "
                       "b: u8, }"));
}

TEST(DeriveInputTest, StructEnumUnion) {
  struct Case {
    std::string_view source;
    std::string_view keyword;
    std::size_t params;
    std::size_t predicates;  // where clause predicates, -1 for none
    std::string_view body;
  };
  // `body` is the text left after the name and parameters, so a where clause appears in it as well
  // as in the parsed generics, before the braces or after the parentheses as written.
  const Case cases[] = {
      {"struct S;", "struct", 0, 0, ";"},
      {"#[quillon(crate = \"x\")] pub struct S<'a, T: Clone = u8> { a: &'a T }",
       "struct", 2, 0, "{ a : & 'a T }"},
      {"struct S<T>(T) where T: Clone;", "struct", 1, 1,
       "(T) where T : Clone ;"},
      {"struct S<T> where T: Clone, { t: T }", "struct", 1, 1,
       "where T : Clone , { t : T }"},
      {"enum E<T> where T: A + B { X(T), Y }", "enum", 1, 1,
       "where T : A + B { X (T) , Y }"},
      {"union U<T: Copy> { a: T, b: u8 }", "union", 1, 0, "{ a : T , b : u8 }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    TokenStream tokens = tokens_of(c.source);  // the input views them
    DeriveInput input;
    DiagnosticMessage error;
    ASSERT_TRUE(parse_derive_input(tokens, input, &error)) << error.text;
    EXPECT_EQ(input.keyword.text, c.keyword);
    EXPECT_EQ(input.generics.params.size(), c.params);
    // Zero in the table means that there is no where clause at all; none of the cases has a clause
    // with an empty list.
    if (c.predicates == 0) {
      EXPECT_FALSE(input.generics.where_clause.has_value());
    } else {
      ASSERT_TRUE(input.generics.where_clause.has_value());
      EXPECT_EQ(input.generics.where_clause->predicates.size(), c.predicates);
    }
    EXPECT_EQ(text_of(input.body), c.body);
  }
  // `union` directly before a brace is not taken as the keyword, `struct S` ends before any body,
  // `struct S {} x` has a token left over, and `enum E;` has a semicolon where only a struct may
  // have one.
  const std::string_view rejected[] = {
      "fn f() {}",     "union { a: u8 }", "struct S",
      "struct S {} x", "enum E;",         "trait T {}",
  };
  for (std::string_view source : rejected) {
    SCOPED_TRACE(source);
    DeriveInput input;
    EXPECT_FALSE(parse_derive_input(tokens_of(source), input, nullptr));
  }
}

}  // namespace
}  // namespace quillon

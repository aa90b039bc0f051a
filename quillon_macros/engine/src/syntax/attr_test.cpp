/*
 * Checks how outer attributes and the comma-separated items of an attribute list are read from
 * tokens, and how attributes are printed back. The attribute tests mostly go through parse_attrs,
 * which runs the parser on a token slice and gathers the result, the unread rest and the error in
 * one value. The list tests call parse_meta_list_from themselves, and the table of accepted lists
 * compares the items as text made by describe. Several attribute tests print what they parsed and
 * want the original tokens again, so a change to the parser usually has to be matched in the
 * printer.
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
using testing::text_of;
using testing::tokens_of;

// Carries what a test wants to know out of parse_attrs, whose cursor and context are locals. The
// unread tokens are kept as text, so a test can compare them with a plain string.
struct AttrsOutcome {
  bool ok = false;
  NodeList<Attribute> attrs;
  std::string rest;
  DiagnosticMessage error;
};

// Runs the attribute parser once from the start of the tokens. It checks nothing itself, so each
// test must look at ok before it relies on attrs.
AttrsOutcome parse_attrs(TokenSlice tokens) {
  ParseContext context;
  Cursor cursor(tokens, context);
  AttrsOutcome out;
  out.ok = parse_outer_attributes(cursor, out.attrs);
  // The cursor stands at the first token that the parser did not take, so this range is the input
  // after the last attribute. The tests read it only after a successful parse.
  out.rest = text_of(cursor.range(cursor.position(), tokens.size()));
  out.error = context.error;
  return out;
}

// Turns a shape into the word used in the shape column of the table below, so that a failed check
// prints a readable name.
const char* shape_word(Attribute::Shape shape) {
  switch (shape) {
    case Attribute::Shape::Path:
      return "path";
    case Attribute::Shape::List:
      return "list";
    case Attribute::Shape::NameValue:
      return "name-value";
  }
  // Reached only by a value outside the three shapes. No table row uses this word, so such a value
  // fails the comparison.
  return "?";
}

// Takes each row through the full round: parse one attribute, check its shape, name and list, then
// print it and compare with the input tokens.
TEST(AttributeTest, ShapesAndPaths) {
  struct Case {
    std::string_view source;
    std::string_view shape;
    std::string_view name;
    std::string_view list;  // the list group, for the list shape
  };
  // Any of the three delimiters after the path makes a list, even with nothing inside, while a `=`
  // makes a name-value. The name leaves out a leading `::`, so `::serde` is expected as `serde`,
  // but it keeps the `r#` of a raw identifier. A doc comment counts as a name-value attribute
  // called `doc`.
  const Case cases[] = {
      {"#[serialize_always]", "path", "serialize_always", ""},
      {"#[serde(rename = \"x\")]", "list", "serde", "(rename = \"x\")"},
      {"#[serde()]", "list", "serde", "()"},
      {"#[serde[x]]", "list", "serde", "[x]"},
      {"#[serde{x}]", "list", "serde", "{x}"},
      {"#[doc = \"hi\"]", "name-value", "doc", ""},
      {"#[a::b::c(d)]", "list", "a::b::c", "(d)"},
      {"#[::serde(x)]", "list", "serde", "(x)"},
      {"#[crate::x = 1]", "name-value", "crate::x", ""},
      {"#[unsafe(no_mangle)]", "list", "unsafe", "(no_mangle)"},
      {"#[r#as]", "path", "r#as", ""},
      {"/// doc text", "name-value", "doc", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    TokenStream tokens = tokens_of(c.source);
    AttrsOutcome out = parse_attrs(tokens);
    // These two checks are ASSERTs because attrs[0] below may be read only when the parse gave an
    // element.
    ASSERT_TRUE(out.ok) << out.error.text;
    ASSERT_EQ(out.attrs.size(), 1u);
    const Attribute& attr = out.attrs[0];
    EXPECT_EQ(shape_word(attr.shape), c.shape);
    EXPECT_EQ(attr.path.to_name(), c.name);
    if (c.shape == "list") {
      ASSERT_NE(attr.list(), nullptr);
      // text_of puts its own spaces between tokens, as in `pub x : u8` further down, so the
      // expected text goes through normalized before the two are compared.
      EXPECT_EQ(text_of(TokenStream{*attr.list()}), normalized(c.list));
    } else {
      // For the other two shapes list() must be null, which is what lets callers use it as the
      // test for a list.
      EXPECT_EQ(attr.list(), nullptr);
    }
    TokenStream printed;
    attribute_to_tokens(attr, printed);
    // Compares tokens and not the name, so the leading `::` that to_name drops must still be
    // printed.
    EXPECT_TRUE(tokens_identical(printed, tokens));
  }
}

// path_is is stricter than comparing to_name: `::serde` has the name `serde` in the table above,
// yet it must not match here. A longer path and a mere prefix of the word must not match either.
TEST(AttributeTest, ExactPathMatch) {
  AttrsOutcome out = parse_attrs(
      tokens_of("#[serde(x)] #[::serde(x)] #[serde::a(x)] #[serd]"));
  ASSERT_TRUE(out.ok);
  ASSERT_EQ(out.attrs.size(), 4u);
  EXPECT_TRUE(out.attrs[0].path_is("serde"));
  EXPECT_FALSE(out.attrs[1].path_is("serde"));
  EXPECT_FALSE(out.attrs[2].path_is("serde"));
  EXPECT_FALSE(out.attrs[3].path_is("serde"));
}

TEST(AttributeTest, SeveralAttributesStopAtTheFirstOtherToken) {
  // The doc comment in the middle counts as an attribute, which makes four in all. Parsing ends at
  // `pub` without an error.
  TokenStream tokens = tokens_of("#[a] /// doc\n #[b(c)] #[d = 1] pub x: u8");
  AttrsOutcome out = parse_attrs(tokens);
  ASSERT_TRUE(out.ok);
  ASSERT_EQ(out.attrs.size(), 4u);
  EXPECT_EQ(out.rest, "pub x : u8");
  TokenStream printed;
  attributes_to_tokens(out.attrs, printed);
  // The rest `pub x : u8` is four tokens, so cutting four from the end leaves just the tokens of
  // the attributes.
  EXPECT_TRUE(
      tokens_identical(printed, TokenStream(tokens.begin(), tokens.end() - 4)));

  // No attribute at all is a success with an empty list, so callers can try to read attributes in
  // front of anything.
  AttrsOutcome none = parse_attrs(tokens_of("x: u8"));
  EXPECT_TRUE(none.ok);
  EXPECT_TRUE(none.attrs.empty());
}

// A span end is reported as the place where the last token starts, and a group is placed at its
// opening delimiter. In `#[serde(default)]` the `#` is at column 1, the bracket at 2, `serde` at 3
// and the parenthesis at 8. The whole attribute therefore runs from 1:1 to 1:2, and its contents
// from 1:3 to 1:8.
TEST(AttributeTest, Spans) {
  SourceMap spans;
  TokenStream tokens = tokens_of("#[serde(default)]", &spans);
  AttrsOutcome out = parse_attrs(tokens);
  ASSERT_TRUE(out.ok);
  const Attribute& attr = out.attrs[0];
  EXPECT_EQ(location_of(spans, attr.span().start), "1:1");
  EXPECT_EQ(location_of(spans, attr.span().end), "1:2");
  EXPECT_EQ(location_of(spans, attr.contents_span().start), "1:3");
  EXPECT_EQ(location_of(spans, attr.contents_span().end), "1:8");
}

TEST(AttributeTest, ListContentsCanBeEdited) {
  AttrsOutcome out = parse_attrs(tokens_of("#[serde_as(as = \"A\")]"));
  ASSERT_TRUE(out.ok);
  Attribute attr = out.attrs[0];
  const TokenTree* list = attr.list();
  ASSERT_NE(list, nullptr);
  // list() gives read-only access, so an edit takes the children out as a stream, changes that and
  // hands it back through set_list_contents.
  TokenStream contents = list->children.stream();
  // The new identifier takes over the span of the token it replaces, so that messages about it
  // still point at the written source.
  contents[0] = make_ident("r#as", contents[0].span);
  attr.set_list_contents(contents);
  TokenStream printed;
  attribute_to_tokens(attr, printed);
  // Only the tokens between the parentheses are replaced; the path and the delimiters around them
  // stay.
  EXPECT_EQ(text_of(printed), normalized("#[serde_as(r#as = \"A\")]"));
}

TEST(AttributeTest, MakeAttribute) {
  // The tokens are what stands between the brackets. The `#` and the brackets are made up here,
  // and both get the span passed as the second argument.
  Attribute attr = make_attribute(tokens_of("serde(default)"), 9);
  EXPECT_EQ(attr.pound.span, 9u);
  EXPECT_EQ(attr.bracket.span, 9u);
  EXPECT_EQ(attr.shape, Attribute::Shape::List);
  EXPECT_TRUE(attr.path_is("serde"));
  ASSERT_NE(attr.list(), nullptr);
  EXPECT_EQ(text_of(attr.list()->children), "default");
  TokenStream printed;
  attribute_to_tokens(attr, printed);
  EXPECT_EQ(text_of(printed), normalized("#[serde(default)]"));

  Attribute name_value = make_attribute(tokens_of("doc = \"x\""));
  EXPECT_EQ(name_value.shape, Attribute::Shape::NameValue);
  // Without a span argument the made-up tokens carry the call-site span.
  EXPECT_EQ(name_value.pound.span, kCallSite);
  Attribute bare = make_attribute(tokens_of("serialize_always"));
  EXPECT_EQ(bare.shape, Attribute::Shape::Path);
  EXPECT_TRUE(bare.path_is("serialize_always"));
}

// make_list_attribute takes the name and the group as ready tokens. It has to agree with
// make_attribute reading the same two tokens, so a change in what the parser records for a list
// must be repeated there.
TEST(AttributeTest, MakeListAttributeMatchesMakeAttribute) {
  for (Delimiter delimiter : {Delimiter::Parenthesis, Delimiter::Bracket}) {
    TokenStream inner = tokens_of("with = \"m\", default");
    TokenTree ident = make_ident("serde", 4);
    TokenTree list = make_group(delimiter, inner, 5);
    Attribute built = make_list_attribute(ident, list, 9);
    Attribute parsed = make_attribute({ident, list}, 9);
    EXPECT_EQ(built.shape, parsed.shape);
    EXPECT_EQ(built.path_end, parsed.path_end);
    EXPECT_EQ(built.path.to_name(), parsed.path.to_name());
    EXPECT_TRUE(
        tokens_identical(path_tokens(built.path), path_tokens(parsed.path)));
    EXPECT_TRUE(tokens_identical(built.pound, parsed.pound));
    EXPECT_TRUE(tokens_identical(built.bracket, parsed.bracket));
    ASSERT_NE(built.list(), nullptr);
    EXPECT_TRUE(tokens_identical(*built.list(), list));
    EXPECT_TRUE(built.path_is("serde"));
  }
}

TEST(AttributeTest, Errors) {
  struct Case {
    std::string_view source;
    std::string_view message;
  };
  // A `#` commits the parser: unlike `x: u8` above, input that starts with it but does not go on
  // with `[` is an error. The brackets are parsed as an input of their own, so `#[]` and `#[a = ]`
  // report the end of input although a `]` follows. Tokens left over after a complete attribute,
  // as in `#[a b]`, are refused.
  const Case cases[] = {
      {"#", "unexpected end of input, expected `[`"},
      {"#x", "expected `[`"},
      {"#![inner]", "expected `[`"},
      {"#[]", "unexpected end of input, expected identifier"},
      {"#[3]", "expected identifier"},
      {"#[a b]", "unexpected token"},
      {"#[a(b) c]", "unexpected token"},
      {"#[a = ]", "unexpected end of input, expected expression"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    AttrsOutcome out = parse_attrs(tokens_of(c.source));
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.error.text, c.message);
  }
}

// One line per item: "lit <token>", "path <name>", "list <name> <group>",
// "nv <name> = <value>".
std::string describe(const NodeVector<MetaItem>& items) {
  // Every item closes its line, so an empty list gives an empty string and two neighbouring items
  // cannot run together in the comparison.
  std::string out;
  for (const MetaItem& item : items) {
    // The kind decides which fields are read: a literal has no name to print, and only a
    // name-value has a value.
    switch (item.kind) {
      case MetaItem::Kind::Literal:
        out += "lit " + std::string(item.literal.text);
        break;
      case MetaItem::Kind::Path:
        out += "path " + std::string(item.name());
        break;
      case MetaItem::Kind::List:
        out += "list " + std::string(item.name()) + " " +
               text_of(TokenStream{item.list});
        break;
      case MetaItem::Kind::NameValue:
        out += "nv " + std::string(item.name()) + " = " +
               text_of(item.value.tokens);
        break;
    }
    out += "\n";
  }
  return out;
}

TEST(MetaListTest, Items) {
  struct Case {
    std::string_view source;
    std::string_view items;
  };
  // A value runs up to the next comma outside any group, so `1 + 2` and `f(x, y)` are each one
  // value. `true` alone is a literal, but in front of `=` it is a name. Keywords such as `type`
  // and `crate` are accepted as names, and one trailing comma adds no item.
  const Case cases[] = {
      {"", ""},
      {"a", "path a\n"},
      {"a,", "path a\n"},
      {"a = \"x\"", "nv a = \"x\"\n"},
      {"skip_serializing_if = \"Option::is_none\", rename = \"x\",",
       "nv skip_serializing_if = \"Option::is_none\"\nnv rename = \"x\"\n"},
      {"with(skip_serializing_if = \"f\")",
       "list with (skip_serializing_if = \"f\")\n"},
      {"a[b], c{d}", "list a [b]\nlist c { d }\n"},
      {"\"x\", 5, 'c', b\"y\"", "lit \"x\"\nlit 5\nlit 'c'\nlit b\"y\"\n"},
      {"true, false", "lit true\nlit false\n"},
      {"true = 1", "nv true = 1\n"},
      {"::a::b, crate = some::path", "path a::b\nnv crate = some :: path\n"},
      {"crate = \"::x::quillon\"", "nv crate = \"::x::quillon\"\n"},
      {"type = T, r#as = \"A\"", "nv type = T\nnv r#as = \"A\"\n"},
      {"a = 1 + 2, b", "nv a = 1 + 2\npath b\n"},
      {"a = f(x, y), b", "nv a = f (x , y)\npath b\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    TokenStream tokens = tokens_of(c.source);  // the items view them
    NodeVector<MetaItem> items;
    DiagnosticMessage error;
    ASSERT_TRUE(parse_meta_list_from(tokens, items, &error)) << error.text;
    EXPECT_EQ(describe(items), c.items);
  }
}

TEST(MetaListTest, ItemSpans) {
  SourceMap spans;
  // The columns follow from the text: `a` is at 1 and `"x"` at 5, `b` at 10 and its group at 11,
  // the literal at 16, `d` at 23 and `e` at 26.
  TokenStream tokens = tokens_of("a = \"x\", b(c), \"lit\", d::e", &spans);
  NodeVector<MetaItem> items;
  ASSERT_TRUE(parse_meta_list_from(tokens, items, nullptr));
  ASSERT_EQ(items.size(), 4u);
  // Writes a range as start and end. The end is where the last token of the item begins, so an
  // item of one token, such as the literal, has the same place twice.
  auto where = [&](SpanRange range) {
    return location_of(spans, range.start) + "-" +
           location_of(spans, range.end);
  };
  EXPECT_EQ(where(items[0].span), "1:1-1:5");
  EXPECT_EQ(where(items[1].span), "1:10-1:11");
  EXPECT_EQ(where(items[2].span), "1:16-1:16");
  EXPECT_EQ(where(items[3].span), "1:23-1:26");
  EXPECT_EQ(items[0].eq.text, "=");
  EXPECT_EQ(items[0].value.kind, ExprKind::Lit);
}

TEST(MetaListTest, ValueInAnInvisibleGroupIsAGroupExpression) {
  // The stream is `crate`, `=`, `,`, `x`, so index 2 is the gap where the value belongs. The
  // invisible group is put in there by hand.
  TokenStream tokens = tokens_of("crate = , x");
  tokens.insert(tokens.begin() + 2,
                make_group(Delimiter::None, tokens_of("\"a\"")));
  NodeVector<MetaItem> items;
  DiagnosticMessage error;
  ASSERT_TRUE(parse_meta_list_from(tokens, items, &error)) << error.text;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].kind, MetaItem::Kind::NameValue);
  // The group is not opened in value position: the kind is Group here, while a bare `"x"` in the
  // test above gives Lit.
  EXPECT_EQ(items[0].value.kind, ExprKind::Group);
}

TEST(MetaListTest, Errors) {
  // The last column is where the error must point: the token that does not fit, such as the second
  // comma of `a, , b` at 1:4, or `end` when the tokens run out.
  const ParseErrorCase cases[] = {
      {"a b", "expected `,`", "1:3"},
      {"as = \"A\" no_default", "expected `,`", "1:10"},
      {"a(b) c", "expected `,`", "1:6"},
      {"a, , b", "expected identifier or literal", "1:4"},
      {"(a) = 1", "expected identifier or literal", "1:1"},
      {"-1", "expected identifier or literal", "1:1"},
      {"a::", "unexpected end of input, expected identifier", "end"},
      {"a =", "unexpected end of input, expected expression", "end"},
  };
  // An error at the end of the input starts at the span it is given.
  constexpr SpanId kEnd = 42;
  // The same kEnd goes to the parser and to the helper, which needs it to recognise an error
  // placed at `end`.
  expect_parse_errors(
      cases,
      [](TokenSlice tokens, DiagnosticMessage& error) {
        NodeVector<MetaItem> items;
        return parse_meta_list_from(tokens, items, &error, kEnd);
      },
      kEnd);
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

// `#[$m]` and `serde_as($m)` forwarded by a declarative macro arrive as
// invisible groups; they read as if written out.
TEST(AttributeTest, ContentsForwardedInAnInvisibleGroupAreRead) {
  // Builds `#` and a bracket group whose single child is an invisible group, so the path is one
  // level deeper than in a written attribute.
  TokenStream tokens = testing::tokens_of("#");
  tokens.push_back(
      make_group(Delimiter::Bracket,
                 {make_group(Delimiter::None,
                             testing::tokens_of("serde_as(as = \"X\")"))}));
  AttrsOutcome out = parse_attrs(tokens);
  ASSERT_TRUE(out.ok) << out.error.text;
  ASSERT_EQ(out.attrs.size(), 1u);
  EXPECT_TRUE(out.attrs[0].path_is("serde_as"));
  ASSERT_NE(out.attrs[0].list(), nullptr);
  EXPECT_EQ(testing::text_of(out.attrs[0].list()->children),
            testing::normalized("as = \"X\""));
  // The group is printed back as it came, and edits of the list land in it.
  TokenStream printed;
  attributes_to_tokens(out.attrs, printed);
  EXPECT_TRUE(tokens_identical(printed, tokens));
  TokenStream contents = out.attrs[0].list()->children.stream();
  // Changes the text alone, so the token keeps its span.
  contents[0].text = "r#as";
  Attribute edited = out.attrs[0];
  edited.set_list_contents(contents);
  printed.clear();
  attributes_to_tokens(NodeList<Attribute>(&edited, 1), printed);
  // printed[0] is the `#` and printed[1] the bracket group. Its first child must still be the
  // invisible group, which shows that the edit went inside it and did not replace it.
  ASSERT_TRUE(printed[1].children[0].is_group(Delimiter::None));
  EXPECT_EQ(testing::text_of(printed),
            testing::normalized("#[serde_as(r#as = \"X\")]"));
}

TEST(MetaListTest, ItemsForwardedInAnInvisibleGroupAreItemsOfTheList) {
  // The first token holds two items and the text after it one more, so three items show that the
  // group was opened. This is item position; a group in value position stays closed, as tested
  // above.
  TokenStream tokens{
      make_group(Delimiter::None, testing::tokens_of("a = 1, b")),
  };
  TokenStream rest = testing::tokens_of(", c(d)");
  tokens.insert(tokens.end(), rest.begin(), rest.end());
  NodeVector<MetaItem> items;
  DiagnosticMessage error;
  ASSERT_TRUE(parse_meta_list_from(tokens, items, &error)) << error.text;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].name(), "a");
  EXPECT_EQ(items[0].kind, MetaItem::Kind::NameValue);
  EXPECT_EQ(items[1].name(), "b");
  EXPECT_EQ(items[2].kind, MetaItem::Kind::List);
}

}  // namespace
}  // namespace quillon

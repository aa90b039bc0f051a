/*
 * Checks reading, editing and building `cfg_attr` attributes from source text. The two tables
 * compare text: held_text renders each held attribute with its condition, and the edit table
 * prints what is left after remove_x has run. The single tests cover what text cannot show, such
 * as spans, invisible groups and the order in which the editor is called. Expected text passes
 * through normalized where its spacing may differ from that of text_of.
 */
#include "syntax/cfg_attr.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/parse.hpp"
#include "testing/test_support.hpp"

namespace quillon {
namespace {

using testing::attrs_of;
using testing::location_of;
using testing::normalized;
using testing::text_of;
using testing::tokens_of;

// Prints the attributes to tokens first, so the tests compare what the attributes would generate
// and not their fields.
std::string text_of_attrs(NodeList<Attribute> attrs) {
  TokenStream out;
  attributes_to_tokens(attrs, out);
  return text_of(out);
}

// "condition => attribute" for each held attribute, condition empty when
// unconditional.
std::vector<std::string> held_text(const std::string& source) {
  std::vector<std::string> out;
  for (const HeldAttribute& held : held_attributes(attrs_of(source))) {
    TokenStream attr;
    attribute_to_tokens(held.attr, attr);
    out.push_back(text_of(held.condition()) + " => " + text_of(attr));
  }
  return out;
}

// One row: a source with any number of attributes and the lines that held_text must give for it,
// in source order. An empty list means that nothing is held.
struct HeldCase {
  std::string source;
  std::vector<std::string> held;  // normalised pieces, see held_text
};

class HeldAttributesTest : public ::testing::TestWithParam<HeldCase> {};

TEST_P(HeldAttributesTest, ReadsWhatEachLayerHolds) {
  const HeldCase& c = GetParam();
  std::vector<std::string> expected;
  for (const std::string& piece : c.held) {
    // The two sides are normalised apart, because the arrow belongs to the table and not to the
    // tokens. In a row such as ` => #[a]` the arrow is at 0, which leaves an empty condition.
    std::size_t arrow = piece.find(" => ");
    // The arrow with its two spaces is four characters long.
    expected.push_back(normalized(piece.substr(0, arrow)) + " => " +
                       normalized(piece.substr(arrow + 4)));
  }
  EXPECT_EQ(held_text(c.source), expected) << c.source;
}

// In the nested row `y` follows an inner layer but carries only the outer condition, which shows
// that the inner predicate is taken off again. The same row keeps `all(a, b)` as one predicate
// inside the new `all(...)` and does not flatten it.
INSTANTIATE_TEST_SUITE_P(
    Table, HeldAttributesTest,
    ::testing::Values(
        HeldCase{"#[a] #[b(c)]", {" => #[a]", " => #[b(c)]"}},
        HeldCase{R"(#[cfg_attr(feature = "x", serde_as(as = "A"))])",
                 {R"(feature = "x" => #[serde_as(as = "A")])"}},
        // Several attributes in one layer, a trailing comma.
        HeldCase{R"(#[cfg_attr(unix, a, b = "x", c(d),)])",
                 {"unix => #[a]", R"(unix => #[b = "x"])", "unix => #[c(d)]"}},
        // Nested layers combine into `all(...)`, a plain one keeps its own.
        HeldCase{"#[cfg_attr(all(a, b), cfg_attr(not(c), x), y)] #[z]",
                 {"all(all(a, b), not(c)) => #[x]", "all(a, b) => #[y]",
                  " => #[z]"}},
        HeldCase{"#[cfg_attr(a, cfg_attr(b, cfg_attr(c, x)))]",
                 {"all(a, b, c) => #[x]"}},
        // A `cfg_attr` that is not `predicate, attribute, ...` stands for
        // itself; so does one with a path other than `cfg_attr`.
        HeldCase{
            "#[cfg_attr(a)] #[cfg_attr] #[cfg_attr(, x)]",
            {" => #[cfg_attr(a)]", " => #[cfg_attr]", " => #[cfg_attr(, x)]"}},
        HeldCase{"#[cfg_attr(a, x, , y)]", {" => #[cfg_attr(a, x, , y)]"}},
        HeldCase{"#[other::cfg_attr(a, x)]", {" => #[other::cfg_attr(a, x)]"}},
        // Written empty: holds nothing. A held piece that is no attribute is
        // left to the compiler.
        HeldCase{"#[cfg_attr(a,)]", {}},
        HeldCase{"#[cfg_attr(a, 1, x)]", {"a => #[x]"}}));

TEST(HeldAttributes, HeldTokensKeepTheirSpansAndTheAttributeTheWrittenOne) {
  SourceMap spans;
  // `serde_as` begins at column 15 of this text, and the written `#` and bracket are at 1 and 2.
  // The held attribute has no `#` of its own, so its span is that of the `cfg_attr` while its
  // contents keep their own place.
  NodeVector<Attribute> attrs =
      attrs_of(R"(#[cfg_attr(p, serde_as = "A")])", &spans);
  NodeVector<HeldAttribute> held = held_attributes(attrs);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].attr.shape, Attribute::Shape::NameValue);
  EXPECT_EQ(location_of(spans, held[0].attr.contents_span().start), "1:15");
  EXPECT_EQ(location_of(spans, held[0].attr.span().start), "1:1");
  EXPECT_EQ(location_of(spans, held[0].attr.span().end), "1:2");
}

TEST(HeldAttributes, ReadsAttributesForwardedInInvisibleGroups) {
  // `#[cfg_attr($p, $m)]` with `$p:meta` and `$m:meta`.
  TokenStream list;
  // The predicate and the attribute are each one invisible group, with a plain comma between them.
  // The split sees that comma, and the parser then has to look inside the second group to find the
  // path.
  list.push_back(make_group(Delimiter::None, tokens_of("unix")));
  list.push_back(make_punct(','));
  list.push_back(
      make_group(Delimiter::None, tokens_of("serde_as(as = \"A\")")));
  TokenStream attr_contents{make_ident("cfg_attr"),
                            make_group(Delimiter::Parenthesis, list)};
  NodeVector<Attribute> attrs{make_attribute(attr_contents)};
  NodeVector<HeldAttribute> held = held_attributes(attrs);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_TRUE(held[0].attr.path_is("serde_as"));
  ASSERT_NE(held[0].attr.list(), nullptr);
  EXPECT_EQ(text_of(held[0].attr.list()->children), normalized("as = \"A\""));
  // The predicate is still a group in the tokens, but its text reads like a written `unix`.
  EXPECT_EQ(text_of(held[0].condition()), "unix");
}

TEST(CfgAttrPredicates, CombineAndNegate) {
  TokenStream feature = tokens_of("feature = \"x\"");
  // Some compilers predefine `unix` as a macro, so the bare word cannot serve as a variable name
  // there.
  TokenStream unix_ = tokens_of("unix");
  TokenStream not_test = tokens_of("not(test)");
  // The slices only view the three streams above, which therefore have to be named variables that
  // live through the checks.
  NodeVector<TokenSlice> one{feature};
  NodeVector<TokenSlice> two{unix_, not_test};
  EXPECT_EQ(text_of(combined_predicate(one)), normalized("feature = \"x\""));
  EXPECT_EQ(text_of(combined_predicate(two)),
            normalized("all(unix, not(test))"));
  EXPECT_EQ(text_of(negated_conditions(one)),
            normalized("not(feature = \"x\")"));
  // Two conditions need the `any`: its negation holds only when neither of them does. A single
  // condition is negated directly.
  EXPECT_EQ(text_of(negated_conditions(two)),
            normalized("not(any(unix, not(test)))"));
  Attribute wrapped = conditional_attribute(tokens_of("unix"),
                                            make_attribute(tokens_of("a(b)")));
  EXPECT_EQ(text_of_attrs(NodeList<Attribute>(&wrapped, 1)),
            normalized("#[cfg_attr(unix, a(b))]"));
  // The generated attribute has to be recognised again, or held_attributes would not look inside
  // it.
  EXPECT_TRUE(is_cfg_attr(wrapped));
}

// Removes every held `x`.
HeldEdit remove_x(Attribute& held, NodeList<TokenSlice>) {
  // path_is looks at the path alone, so `x` and `x(1)` are both removed.
  return held.path_is("x") ? HeldEdit::Remove : HeldEdit::Keep;
}

struct EditCase {
  std::string source;    // one attribute
  std::string expected;  // what is left, empty when the attribute goes
};

class EditHeldTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditHeldTest, RemovesHeldAttributesAndEmptiedLayers) {
  const EditCase& c = GetParam();
  NodeVector<Attribute> attrs = attrs_of(c.source);
  ASSERT_EQ(attrs.size(), 1u);
  // After a false result the attribute is for the caller to drop, so its contents are compared
  // only when it stays.
  bool stays = edit_held_attributes(attrs[0], remove_x);
  EXPECT_EQ(stays, !c.expected.empty()) << c.source;
  if (stays) {
    EXPECT_EQ(text_of_attrs(attrs), normalized(c.expected)) << c.source;
  }
}

// The rows with nested layers show how far a removal reaches: a layer goes when `x` was all it
// held, but stays while a `y` or `z` is left. `#[x]` survives although remove_x would reject it,
// because it is not held by a `cfg_attr`.
INSTANTIATE_TEST_SUITE_P(
    Table, EditHeldTest,
    ::testing::Values(EditCase{"#[cfg_attr(a, x)]", ""},
                      EditCase{"#[cfg_attr(a, x, x(1))]", ""},
                      EditCase{"#[cfg_attr(a, x, y)]", "#[cfg_attr(a, y)]"},
                      EditCase{"#[cfg_attr(a, y, x,)]", "#[cfg_attr(a, y,)]"},
                      EditCase{"#[cfg_attr(a, cfg_attr(b, x))]", ""},
                      EditCase{"#[cfg_attr(a, cfg_attr(b, x), y)]",
                               "#[cfg_attr(a, y)]"},
                      EditCase{"#[cfg_attr(a, cfg_attr(b, x, z))]",
                               "#[cfg_attr(a, cfg_attr(b, z))]"},
                      // Nothing to remove: left exactly as written.
                      EditCase{"#[cfg_attr(a,)]", "#[cfg_attr(a,)]"},
                      EditCase{"#[cfg_attr(a, y)]", "#[cfg_attr(a, y)]"},
                      EditCase{"#[x]", "#[x]"}));

TEST(EditHeld, EditorChangesReachTheWrittenTokens) {
  SourceMap spans;
  // The `as` inside `s(...)` starts at column 29, which the last check relies on. `t` holds the
  // same token and must come out unchanged.
  NodeVector<Attribute> attrs =
      attrs_of("#[cfg_attr(a, cfg_attr(b, s(as)), t(as))]", &spans);
  std::vector<std::string> seen;
  EXPECT_TRUE(edit_held_attributes(
      attrs[0], [&](Attribute& held, NodeList<TokenSlice> preds) {
        // The predicates are valid during this call only, so their text is stored and not the
        // slices.
        seen.push_back(text_of(combined_predicate(preds)));
        if (held.path_is("s")) {
          TokenStream contents = held.list()->children.stream();
          // Assigning the text leaves the rest of the token alone, including its span.
          contents[0].text = "r#as";
          held.set_list_contents(contents);
        }
        return HeldEdit::Keep;
      }));
  // The editor is called in source order. `s` is under both predicates, and `t` after it is back
  // under the outer one alone.
  EXPECT_EQ(seen, (std::vector<std::string>{normalized("all(a, b)"), "a"}));
  EXPECT_EQ(text_of_attrs(attrs),
            normalized("#[cfg_attr(a, cfg_attr(b, s(r#as)), t(as))]"));
  // The edited token keeps its span.
  NodeVector<HeldAttribute> held = held_attributes(attrs);
  // Reads the attribute again after the edit. held[0] is `s`, and its first list token is the
  // renamed `r#as`, still at the place of the written `as`.
  EXPECT_EQ(location_of(spans, held[0].attr.list()->children[0].span), "1:29");
}

}  // namespace
}  // namespace quillon

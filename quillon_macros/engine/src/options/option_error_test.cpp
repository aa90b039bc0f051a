/*
 * Checks option errors from construction to rendering: the message of each kind, where an error is
 * placed, how locations build up, and how combined errors flatten into diagnostic messages. Most
 * tests build an error through the static constructors and compare `message()`, or go through
 * `rendered`, which flattens the error and puts each text and span into one string. Tests of
 * literals lex real source through `tokens_of`, so expected spans are taken from the tokens, while
 * the other tests use small invented span ids.
 */
#include "options/option_error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "testing/test_support.hpp"

namespace quillon {
namespace {

using testing::tokens_of;

// Messages with their spans, as "text @ start-end".
std::vector<std::string> rendered(const OptionError& error) {
  std::vector<std::string> out;
  // The loop reads a data member of the temporary diagnostic directly, which keeps the whole
  // temporary alive until the loop ends.
  for (const DiagnosticMessage& m : error.to_diagnostic().messages) {
    out.push_back(m.text + " @ " + std::to_string(m.span.start) + "-" +
                  std::to_string(m.span.end));
  }
  return out;
}

SpanRange at(SpanId a, SpanId b) { return {a, b}; }

// Builds the error by hand because `unknown_value_from_string` needs a literal token and also
// places the error, while the message table expects unplaced errors.
OptionError unknown_value(std::string text) {
  OptionError error;
  error.kind = OptionError::Kind::UnknownValue;
  error.text = std::move(text);
  return error;
}

TEST(OptionError, MessagesOfEveryKind) {
  struct Case {
    OptionError error;
    std::string expected;
  };
  // The two candidate cases sit on either side of the 0.8 threshold. `serialise_as` scores about
  // 0.93 against `serialize_as`, so it gets a suggestion. `with` shares just an `i` with
  // `serialize_as`, giving (1/4 + 1/12 + 1) / 3, about 0.44, and nothing with `r#as`, so the
  // message ends after the name.
  const Case cases[] = {
      {OptionError::custom("expected `,`"), "expected `,`"},
      {OptionError::duplicate_field("r#as"), "Duplicate field `r#as`"},
      {OptionError::unknown_field("foo"), "Unknown field: `foo`"},
      {OptionError::unknown_field_with_candidates("serialise_as",
                                                  {"r#as", "serialize_as"}),
       "Unknown field: `serialise_as`. Did you mean `serialize_as`?"},
      {OptionError::unknown_field_with_candidates("with",
                                                  {"r#as", "serialize_as"}),
       "Unknown field: `with`"},
      {OptionError::unsupported_format("word"),
       "Unexpected meta-item format `word`"},
      {OptionError::unexpected_type("string"), "Unexpected type `string`"},
      {unknown_value("Vec<"), "Unknown literal value `Vec<`"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.message(), c.expected);
    EXPECT_FALSE(c.error.span.has_value()) << c.expected;
    EXPECT_TRUE(c.error.locations.empty()) << c.expected;
  }
}

TEST(OptionError, LiteralKindWords) {
  struct Case {
    std::string_view source;
    std::string_view word;
  };
  // The word depends on the literal's form: raw and plain strings share one word, C strings have
  // none of their own and give `unknown`, a suffix as in `0x1fu8` keeps `int`, and an exponent
  // alone makes `2e3` a `float`. `true` and `false` are accepted here too, although they are
  // identifiers and not literal tokens.
  const Case cases[] = {
      {R"("s")", "string"},
      {R"(r#"s"#)", "string"},
      {R"(b"s")", "byte string"},
      {R"(br"s")", "byte string"},
      {R"(c"s")", "unknown"},
      {R"(cr"s")", "unknown"},
      {"b'a'", "byte"},
      {"'a'", "char"},
      {"1", "int"},
      {"0x1fu8", "int"},
      {"1.5", "float"},
      {"2e3", "float"},
      {"true", "bool"},
      {"false", "bool"},
  };
  for (const Case& c : cases) {
    TokenStream tokens = tokens_of(c.source);
    // Stops the test before `tokens[0]` is read if the source did not lex to exactly one token.
    ASSERT_EQ(tokens.size(), 1u) << c.source;
    OptionError error = OptionError::unexpected_literal_type(tokens[0]);
    EXPECT_EQ(error.message(), "Unexpected type `" + std::string(c.word) + "`")
        << c.source;
    ASSERT_TRUE(error.span.has_value());
    EXPECT_EQ(error.span->start, tokens[0].span);
  }
}

TEST(OptionError, UnknownValueNamesTheResolvedContents) {
  // The same backslash and `t` appear in both literals. In the plain one they become a tab, and in
  // the raw one they stay two characters, so the second message shows a backslash.
  TokenStream tokens = tokens_of(R"("a\tb\"c" r"x\ty")");
  ASSERT_EQ(tokens.size(), 2u);
  OptionError plain = OptionError::unknown_value_from_string(tokens[0]);
  EXPECT_EQ(plain.message(), "Unknown literal value `a\tb\"c`");
  EXPECT_EQ(plain.span->start, tokens[0].span);
  OptionError raw = OptionError::unknown_value_from_string(tokens[1]);
  EXPECT_EQ(raw.message(), "Unknown literal value `x\\ty`");
}

TEST(OptionError, UnexpectedExprTypeIsPlacedAtTheExpression) {
  // The kind is set by hand and is not derived from the tokens. The word in the message comes from
  // `kind`, and the span from the first and last token.
  Expr expr;
  expr.kind = ExprKind::MethodCall;
  expr.tokens = tokens_of("a.b()");
  OptionError error = OptionError::unexpected_expr_type(expr);
  EXPECT_EQ(error.message(), "Unexpected type `method_call`");
  EXPECT_EQ(error.span->start, expr.tokens.front().span);
  EXPECT_EQ(error.span->end, expr.tokens.back().span);
}

TEST(OptionError, ParseErrorBecomesAPlacedCustomError) {
  ParseError parse{"expected `,`", at(4, 5)};
  OptionError error = OptionError::from_parse_error(parse);
  EXPECT_EQ(error.kind, OptionError::Kind::Custom);
  EXPECT_EQ(rendered(error), std::vector<std::string>{"expected `,` @ 4-5"});
}

TEST(OptionError, PlacementAndLocations) {
  // Each `at_location` call puts its key in front, so the calls run from the innermost key
  // outwards: `inner` first, then `outer`, giving `outer`, `inner`.
  OptionError error = OptionError::unsupported_format("word")
                          .with_span(at(1, 2))
                          .with_span(at(3, 4))  // innermost placement wins
                          .at_location("inner")
                          .at_location("outer");
  EXPECT_EQ(error.span->start, 1u);
  EXPECT_EQ(error.locations, (std::vector<std::string>{"outer", "inner"}));
  // Placed: the locations are not shown.
  EXPECT_EQ(rendered(error), std::vector<std::string>{
                                 "Unexpected meta-item format `word` @ 1-2"});

  // Without a span the locations are the reader's one hint to the place, so they are joined into
  // the text. The call site renders as 0-0 here.
  OptionError unplaced =
      OptionError::duplicate_field("x").at_location("b").at_location("a");
  EXPECT_EQ(rendered(unplaced),
            std::vector<std::string>{"Duplicate field `x` at a/b @ 0-0"});
}

TEST(OptionError, CombineOfOneIsTheErrorItself) {
  std::vector<OptionError> one;
  one.push_back(OptionError::custom("only"));
  OptionError error = OptionError::combine(std::move(one));
  EXPECT_EQ(error.kind, OptionError::Kind::Custom);
  EXPECT_EQ(error.text, "only");
}

TEST(OptionError, FlatteningKeepsOrderAndPassesLocationsNotSpans) {
  // outer (placed, located "top")
  //   1. unplaced, located "a"
  //   2. combined, located "mid"
  //        2.1 placed at 7-8
  //        2.2 unplaced, no locations of its own
  //   3. unplaced, no locations
  std::vector<OptionError> inner;
  // This leaf has its own span, so neither `mid` nor `top` may show up in its text.
  inner.push_back(OptionError::custom("two-one").with_span(at(7, 8)));
  inner.push_back(OptionError::custom("two-two"));
  std::vector<OptionError> members;
  members.push_back(OptionError::custom("one").at_location("a"));
  // The key is attached to the combined error and not to its members. Rendering has to hand it
  // down, which is why `two-two` ends up at `top/mid`.
  members.push_back(OptionError::combine(std::move(inner)).at_location("mid"));
  members.push_back(OptionError::custom("three"));
  // The span 9-9 belongs to the combination alone. If it were passed down, the unplaced members
  // would render at 9-9 instead of 0-0.
  OptionError outer = OptionError::combine(std::move(members))
                          .with_span(at(9, 9))
                          .at_location("top");
  EXPECT_EQ(outer.kind, OptionError::Kind::Multiple);
  EXPECT_EQ(rendered(outer), (std::vector<std::string>{
                                 "one at top/a @ 0-0",
                                 "two-one @ 7-8",
                                 "two-two at top/mid @ 0-0",
                                 "three at top @ 0-0",
                             }));
}

TEST(OptionError, DeeplyCombinedErrorsRender) {
  OptionError error = OptionError::custom("leaf");
  // Each turn wraps the previous error as the first member of a new pair, so the nesting grows
  // 2000 levels deep and gains one `x` per level. With the leaf that makes 2001 messages, and none
  // may be lost on the way down.
  for (int i = 0; i < 2000; ++i) {
    std::vector<OptionError> pair;
    pair.push_back(std::move(error));
    pair.push_back(OptionError::custom("x"));
    error = OptionError::combine(std::move(pair));
  }
  EXPECT_EQ(error.to_diagnostic().messages.size(), 2001u);
}

// `finish` can be called only on an rvalue, hence the temporary here and the `std::move` on the
// named collectors below.
TEST(ErrorCollector, FinishGivesNothingOneOrAllInOrder) {
  EXPECT_FALSE(ErrorCollector().finish().has_value());

  ErrorCollector one;
  one.record(OptionError::custom("a"));
  std::optional<OptionError> single = std::move(one).finish();
  ASSERT_TRUE(single.has_value());
  // A single recorded error must come back as itself, not wrapped in a `Multiple` of one.
  EXPECT_EQ(single->kind, OptionError::Kind::Custom);

  ErrorCollector several;
  several.record(OptionError::custom("a").with_span(at(1, 1)));
  several.record(OptionError::custom("b").with_span(at(2, 2)));
  several.record(OptionError::custom("c").with_span(at(3, 3)));
  EXPECT_FALSE(several.empty());
  std::optional<OptionError> all = std::move(several).finish();
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(rendered(*all),
            (std::vector<std::string>{"a @ 1-1", "b @ 2-2", "c @ 3-3"}));
}

}  // namespace
}  // namespace quillon

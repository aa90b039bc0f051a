#include "options/option_diagnostics.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "testing/test_support.hpp"
#include "tokens/compile_error.hpp"
#include "tools/recognise.hpp"

namespace quillon {
namespace {

// The names as a NameList, for the length of the calling expression.
NameList names(const std::vector<StringView>& names) {
  return {names.data(), names.size()};
}

using testing::tokens_of;

// Messages as the user reads them, with their spans, as "text @ start-end".
std::vector<std::string> rendered(const Diagnostic& diagnostic) {
  std::vector<std::string> out;
  for (const DiagnosticMessage& m : diagnostic.messages) {
    out.push_back(std::string(m.rendered_text()) + " @ " +
                  std::to_string(m.span.start) + "-" +
                  std::to_string(m.span.end));
  }
  return out;
}

// Shortens the literal spans below; the numbers are arbitrary and only need to be told apart.
SpanRange at(SpanId a, SpanId b) { return {a, b}; }

TEST(OptionDiagnostics, UnplacedMessagesOfEveryKind) {
  struct Case {
    Diagnostic diagnostic;
    std::string expected;
  };
  const Case cases[] = {
      {Diagnostic::unplaced("expected `,`"), "expected `,`"},
      {duplicate_field("r#as"), "Duplicate field `r#as`"},
      {unknown_field("foo", {}), "Unknown field: `foo`"},
      {unknown_field("serialise_as", names({"r#as", "serialize_as"})),
       "Unknown field: `serialise_as`. Did you mean `serialize_as`?"},
      {unknown_field("with", names({"r#as", "serialize_as"})),
       "Unknown field: `with`"},
      {unsupported_format("word"), "Unexpected meta-item format `word`"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.diagnostic.messages.size(), 1u) << c.expected;
    const DiagnosticMessage& m = c.diagnostic.messages[0];
    EXPECT_EQ(m.text, c.expected);
    EXPECT_FALSE(m.placed) << c.expected;
    EXPECT_EQ(m.span.start, kCallSite) << c.expected;
    EXPECT_TRUE(m.locations.empty()) << c.expected;
  }
}

// Covers the kind words through the public diagnostic, so each case also checks that the message
// is placed at the literal. A numeric suffix or a hexadecimal prefix does not change the kind:
// `0x1fu8` is still an int.
TEST(OptionDiagnostics, LiteralKindWords) {
  struct Case {
    std::string_view source;
    std::string_view word;
  };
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
    // Each source has to be exactly one token, as the literal is read from index 0.
    ASSERT_EQ(tokens.size(), 1u) << c.source;
    Diagnostic error = unexpected_literal_type(tokens[0]);
    ASSERT_EQ(error.messages.size(), 1u);
    EXPECT_EQ(error.messages[0].text,
              "Unexpected type `" + std::string(c.word) + "`")
        << c.source;
    EXPECT_TRUE(error.messages[0].placed);
    EXPECT_EQ(error.messages[0].span.start, tokens[0].span);
  }
}

// The first literal is an ordinary string, so `\t` becomes a tab and `\"` a quote. The second is
// raw, so its backslash stays and the value has four characters.
TEST(OptionDiagnostics, UnknownValueNamesTheResolvedContents) {
  TokenStream tokens = tokens_of(R"("a\tb\"c" r"x\ty" "Vec<")");
  ASSERT_EQ(tokens.size(), 3u);
  Diagnostic plain = unknown_literal_value(tokens[0]);
  EXPECT_EQ(plain.messages[0].text, "Unknown literal value `a\tb\"c`");
  EXPECT_EQ(plain.messages[0].span.start, tokens[0].span);
  Diagnostic raw = unknown_literal_value(tokens[1]);
  EXPECT_EQ(raw.messages[0].text, "Unknown literal value `x\\ty`");
  Diagnostic type = unknown_literal_value(tokens[2]);
  EXPECT_EQ(type.messages[0].text, "Unknown literal value `Vec<`");
}

// The span must run from the first token of the expression to its last, so that all of `a.b()` is
// marked and not just `a`.
TEST(OptionDiagnostics, UnexpectedExprTypeIsPlacedAtTheExpression) {
  Expr expr;
  expr.kind = ExprKind::MethodCall;
  expr.tokens = store_tokens(tokens_of("a.b()"));
  Diagnostic error = unexpected_expr_type(expr);
  EXPECT_EQ(error.messages[0].text, "Unexpected type `method_call`");
  EXPECT_EQ(error.messages[0].span.start, expr.tokens.front().span);
  EXPECT_EQ(error.messages[0].span.end, expr.tokens.back().span);
}

TEST(OptionDiagnostics, ParseErrorBecomesAPlacedMessage) {
  DiagnosticMessage parse{"expected `,`", at(4, 5)};
  Diagnostic error = diagnostic_of(parse).placed_at(at(6, 6));
  EXPECT_EQ(rendered(error), std::vector<std::string>{"expected `,` @ 4-5"});
}

TEST(OptionDiagnostics, PlacementAndLocations) {
  Diagnostic error = unsupported_format("word")
                         .placed_at(at(1, 2))
                         .placed_at(at(3, 4))  // innermost placement wins
                         .at_location("inner")
                         .at_location("outer");
  EXPECT_EQ(error.messages[0].span.start, 1u);
  EXPECT_EQ(std::vector<std::string>(error.messages[0].locations.begin(),
                                     error.messages[0].locations.end()),
            (std::vector<std::string>{"outer", "inner"}));
  // Placed: the locations are not shown.
  EXPECT_EQ(rendered(error), std::vector<std::string>{
                                 "Unexpected meta-item format `word` @ 1-2"});

  Diagnostic unplaced = duplicate_field("x").at_location("b").at_location("a");
  EXPECT_EQ(rendered(unplaced),
            std::vector<std::string>{"Duplicate field `x` at a/b @ 0-0"});
  // The rendered compile error carries the located text.
  std::vector<DiagnosticMessage> written =
      compile_errors_in(render_diagnostic(unplaced));
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].text, "Duplicate field `x` at a/b");
}

TEST(OptionDiagnostics, CollectedAloneAMessageCanStillBePlaced) {
  DiagnosticCollector one;
  one.add(Diagnostic::unplaced("only"));
  Diagnostic error = std::move(one).finish();
  ASSERT_TRUE(error.failed());
  EXPECT_EQ(rendered(std::move(error).placed_at(at(2, 3))),
            std::vector<std::string>{"only @ 2-3"});
}

TEST(OptionDiagnostics, CollectingKeepsOrderAndPassesLocationsNotSpans) {
  // outer (placed as a whole, located "top")
  //   1. unplaced, located "a"
  //   2. collected, located "mid"
  //        2.1 placed at 7-8
  //        2.2 unplaced, no locations of its own
  //   3. unplaced, no locations
  DiagnosticCollector inner;
  inner.add(Diagnostic::unplaced("two-one").placed_at(at(7, 8)));
  inner.add(Diagnostic::unplaced("two-two"));
  DiagnosticCollector members;
  members.add(Diagnostic::unplaced("one").at_location("a"));
  members.add(std::move(std::move(inner).finish()).at_location("mid"));
  members.add(Diagnostic::unplaced("three"));
  Diagnostic outer = std::move(std::move(members).finish())
                         .placed_at(at(9, 9))
                         .at_location("top");
  EXPECT_EQ(rendered(outer), (std::vector<std::string>{
                                 "one at top/a @ 0-0",
                                 "two-one @ 7-8",
                                 "two-two at top/mid @ 0-0",
                                 "three at top @ 0-0",
                             }));
}

TEST(OptionDiagnostics, ManyCollectedDiagnosticsRender) {
  Diagnostic error = Diagnostic::unplaced("leaf");
  for (int i = 0; i < 2000; ++i) {
    DiagnosticCollector pair;
    pair.add(std::move(error));
    pair.add(Diagnostic::unplaced("x"));
    error = std::move(std::move(pair).finish());
  }
  EXPECT_EQ(render_diagnostic(error).size(), 2001u * 8);
}

TEST(DiagnosticCollector, FinishGivesNothingOneOrAllInOrder) {
  EXPECT_FALSE(DiagnosticCollector().finish().failed());

  DiagnosticCollector none;
  none.add(Diagnostic());
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(std::move(none).finish().failed());

  DiagnosticCollector one;
  one.add(Diagnostic::unplaced("a"));
  Diagnostic single = std::move(one).finish();
  ASSERT_TRUE(single.failed());
  EXPECT_EQ(single.messages.size(), 1u);

  DiagnosticCollector several;
  several.add(Diagnostic::unplaced("a").placed_at(at(1, 1)));
  several.add(Diagnostic(Diagnostic::single("b", at(2, 2))));
  several.add(Diagnostic::unplaced("c").placed_at(at(3, 3)));
  EXPECT_FALSE(several.empty());
  Diagnostic all = std::move(several).finish();
  ASSERT_TRUE(all.failed());
  EXPECT_EQ(rendered(all),
            (std::vector<std::string>{"a @ 1-1", "b @ 2-2", "c @ 3-3"}));
}

}  // namespace
}  // namespace quillon

/*
 * Checks the token model by comparing its results with expected values written out here and with
 * tokens the lexer produces. String literals are tested in both directions, decoding written text
 * and building text from values, and the built text is then lexed to confirm it forms one token.
 * Classification and keyword lookup run over tables that include near misses. The remaining tests
 * build or lex small streams to pin down what equality and identity ignore, how spans and nesting
 * depth are measured, and how operators split into punctuation.
 */
#include "tokens/token.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/test_support.hpp"
#include "tokens/lexer.hpp"

namespace quillon {
namespace {

using testing::nesting_depth;

TEST(Token, StringLiteralValue) {
  struct Case {
    const char* literal;
    bool ok;
    const char* value;
  };
  // Accepted forms come first, then rejected ones. Underscores between hex digits are skipped, so
  // 0_0_4_1 gives 0x41, the letter A; that A is a separate C++ string because a hex escape would
  // otherwise absorb it as another digit. A backslash before a line end drops the newline and the
  // whitespace after it, while a CRLF inside the text becomes a single newline. Values above 0x7f
  // in a two-digit escape, surrogates and code points past 10FFFF fail.
  const Case cases[] = {
      {R"("plain")", true, "plain"},
      {R"("")", true, ""},
      {R"("q\"b\\n\n\r\t\'")", true, "q\"b\\n\n\r\t'"},
      {R"("\x41\x7f")", true, "A\x7f"},
      {R"("\u{e9}\u{1F600}\u{0_0_4_1}")", true,
       "\xC3\xA9\xF0\x9F\x98\x80"
       "A"},
      // Each length of UTF-8 at both of its ends.
      {R"("\u{7f}\u{80}\u{7ff}\u{800}\u{20ac}\u{ffff}\u{10000}\u{10ffff}")",
       true,
       "\x7f\xC2\x80\xDF\xBF\xE0\xA0\x80\xE2\x82\xAC\xEF\xBF\xBF\xF0\x90\x80"
       "\x80\xF4\x8F\xBF\xBF"},
      {"\"a\\\n   \t b\"", true, "ab"},
      {"\"a\\\r\n  b\"", true, "ab"},
      {"\"crlf\r\nline\"", true, "crlf\nline"},
      {R"(r"raw\n")", true, "raw\\n"},
      {R"(r#"a "q" b"#)", true, "a \"q\" b"},
      {R"(r##"x"#y"##)", true, "x\"#y"},
      {R"("\q")", false, ""},
      {R"("\x80")", false, ""},
      {R"("\x4")", false, ""},
      {R"("\u{110000}")", false, ""},
      {R"("\u{D800}")", false, ""},
      {R"("\u{1234567}")", false, ""},
      {R"("\u{}")", false, ""},
      {R"("\u41")", false, ""},
      {R"("\")", false, ""},
      {"\"lone\rcr\"", false, ""},
      {R"("suffix"x)", false, ""},
      {R"(b"bytes")", false, ""},
      {R"(c"c")", false, ""},
      {R"('c')", false, ""},
      {"42", false, ""},
      {R"(r#"unbalanced"##)", false, ""},
      {"\"", false, ""},
      {"", false, ""},
  };
  // Tested apart from the table, whose expected values are C strings and would end at the zero
  // byte. The explicit length 3 keeps the b after it.
  Text nul;
  ASSERT_TRUE(string_literal_value(R"("a\0b")", nul));
  EXPECT_EQ(nul, std::string("a\0b", 3));
  for (const Case& c : cases) {
    // Starting from other text shows that success overwrites the old value, even when the result
    // is empty. After a failure the value is left unchecked.
    Text value = "junk";
    EXPECT_EQ(string_literal_value(c.literal, value), c.ok) << c.literal;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.literal;
    }
  }
}

TEST(Token, MakeStringLiteralRoundTrips) {
  // The explicit length 13 keeps the zero byte and the three letters after it, which a plain C
  // string would cut off.
  const std::string values[] = {
      "",
      "plain",
      "skip_serializing_if = \"Option::is_none\"",
      "back\\slash \\\" \\n",
      std::string("ctl\n\r\t\x01\x1f\x7f\0end", 13),
      "ünïcödé ✓",
  };
  for (const std::string& v : values) {
    TokenTree t = make_string_literal(v, 7);
    EXPECT_TRUE(t.is_literal());
    EXPECT_EQ(t.span, 7u);
    EXPECT_EQ(literal_kind(t.text), LiteralKind::Str);
    Text back;
    ASSERT_TRUE(string_literal_value(t.text, back)) << t.text;
    EXPECT_EQ(back, v);
    // The text is one valid literal for the lexer too.
    TokenStream lexed;
    // Decoding alone could accept text that the lexer splits or refuses, so the literal must also
    // come back from the lexer as a single token with unchanged text.
    DiagnosticMessage error;
    ASSERT_TRUE(lex_with_span(t.text, 0, lexed, &error))
        << t.text << ": " << error.text;
    ASSERT_EQ(lexed.size(), 1u);
    EXPECT_EQ(lexed[0].text, t.text);
  }
  EXPECT_EQ(make_string_literal("a\"b\\c\n").text, R"("a\"b\\c\n")");
  // Every escape's spelling: one letter where there is one, else two hex
  // digits.
  EXPECT_EQ(
      make_string_literal(std::string("\n\r\t\x01\x1f\x7f\0\"\\", 9)).text,
      R"("\n\r\t\u{01}\u{1f}\u{7f}\0\"\\")");
}

// A value built in place after its quote gives the same literal, whether
// or not it needs escapes, and leaves the builder empty.
TEST(Token, FinishStringLiteralMatchesMakeStringLiteral) {
  // The values cover both paths: text that can be used as it stands, and text holding a quote,
  // tab, zero byte or DEL that has to be escaped.
  const std::string values[] = {
      "",
      "::quillon::As::<Vec<::quillon::Same>>",
      "a\"b",
      "tab\tend",
      std::string("nul\0", 4),
      "ünï ✓\x7f",
  };
  for (const std::string& v : values) {
    // The builder gets the opening quote and the raw value but no closing quote;
    // finish_string_literal adds that and any escapes.
    TextBuilder quoted;
    quoted.push_back('"');
    quoted += v;
    TokenTree built = finish_string_literal(quoted, 5);
    EXPECT_TRUE(quoted.empty());
    TokenTree made = make_string_literal(v, 5);
    EXPECT_EQ(built.text, made.text) << v;
    EXPECT_EQ(built.kind, made.kind);
    EXPECT_EQ(built.span, 5u);
  }
}

TEST(Token, LiteralKind) {
  struct Case {
    const char* text;
    LiteralKind kind;
  };
  // The numeric cases turn on the base: 1f32 is a float through its suffix, but in 0x1f32 the same
  // letters are hex digits, so it stays an integer. Likewise e marks an exponent in 1e5 but not in
  // 0xE5. A lone b or r is a prefix with no literal after it.
  const Case cases[] = {
      {"\"s\"", LiteralKind::Str},
      {"r\"s\"", LiteralKind::RawStr},
      {"r#\"s\"#", LiteralKind::RawStr},
      {"b\"s\"", LiteralKind::ByteStr},
      {"br\"s\"", LiteralKind::RawByteStr},
      {"br#\"s\"#", LiteralKind::RawByteStr},
      {"c\"s\"", LiteralKind::CStr},
      {"cr\"s\"", LiteralKind::RawCStr},
      {"b'x'", LiteralKind::Byte},
      {"'x'", LiteralKind::Char},
      {"1", LiteralKind::Int},
      {"1_000u64", LiteralKind::Int},
      {"0x1f32", LiteralKind::Int},
      {"0b1e", LiteralKind::Int},
      {"0xE5", LiteralKind::Int},
      {"1.", LiteralKind::Float},
      {"1.5", LiteralKind::Float},
      {"1e5", LiteralKind::Float},
      {"1E-5", LiteralKind::Float},
      {"1f32", LiteralKind::Float},
      {"2f64", LiteralKind::Float},
      {"1.0f64", LiteralKind::Float},
      {"1usize", LiteralKind::Int},
      {"true", LiteralKind::Unknown},
      {"x", LiteralKind::Unknown},
      {"", LiteralKind::Unknown},
      {"b", LiteralKind::Unknown},
      {"r", LiteralKind::Unknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(literal_kind(c.text), c.kind) << c.text;
  }
}

TEST(Token, Keywords) {
  for (const char* k :
       {"as", "async", "await", "dyn", "fn", "Self", "self", "crate", "super",
        "try", "yield", "abstract", "type", "true", "false", "static"}) {
    EXPECT_TRUE(is_keyword(k)) << k;
  }
  // Raw identifiers keep their prefix in the text, so r#as is not the keyword as. Letter case
  // matters too, which rules out As.
  for (const char* k :
       {"union", "macro_rules", "r#as", "As", "default", "x", "_", "raw", ""}) {
    EXPECT_FALSE(is_keyword(k)) << k;
  }
}

// Every keyword, and every identifier one edit away from one (a character
// changed, dropped or added, the case of the first letter flipped), against
// the plain list.
TEST(Token, KeywordsMatchTheListExactly) {
  const std::vector<std::string> keywords = {
      "Self",  "abstract", "as",       "async",   "await", "become",  "box",
      "break", "const",    "continue", "crate",   "do",    "dyn",     "else",
      "enum",  "extern",   "false",    "final",   "fn",    "for",     "if",
      "impl",  "in",       "let",      "loop",    "macro", "match",   "mod",
      "move",  "mut",      "override", "priv",    "pub",   "ref",     "return",
      "self",  "static",   "struct",   "super",   "trait", "true",    "try",
      "type",  "typeof",   "unsafe",   "unsized", "use",   "virtual", "where",
      "while", "yield",
  };
  // A linear search serves as the reference, simple enough to judge is_keyword against.
  auto listed = [&](const std::string& text) {
    return std::find(keywords.begin(), keywords.end(), text) != keywords.end();
  };
  for (const std::string& keyword : keywords) {
    EXPECT_TRUE(is_keyword(keyword)) << keyword;
    std::vector<std::string> near = {keyword + "s", "r#" + keyword,
                                     keyword.substr(1),
                                     keyword.substr(0, keyword.size() - 1)};
    for (std::size_t i = 0; i < keyword.size(); ++i) {
      // The zero byte makes words such as "a\0", which must not match even if a lookup compares
      // fixed-width, zero-padded words.
      for (char c : {'a', 'e', 'S', 'x', '_', '\0'}) {
        std::string changed = keyword;
        changed[i] = c;
        near.push_back(changed);
      }
    }
    std::string flipped = keyword;
    // Flipping bit 0x20 switches the case of an ASCII letter: S (0x53) becomes s (0x73).
    flipped[0] = static_cast<char>(flipped[0] ^ 0x20);
    near.push_back(flipped);
    for (const std::string& text : near) {
      // An edit can land on another keyword, as Self does when flipped to self, or leave the word
      // unchanged. The expected answer therefore comes from the list instead of being false
      // throughout.
      EXPECT_EQ(is_keyword(text), listed(text)) << text;
    }
  }
}

TEST(Token, EqualityAndIdentity) {
  TokenStream a;
  TokenStream b;
  ASSERT_TRUE(lex_with_span("x :: y (1, [z])", 1, a));
  ASSERT_TRUE(lex_with_span("x::y(1,[z])", 2, b));
  // Same tokens; spans and spacing differ.
  EXPECT_TRUE(tokens_equal(a, b));
  // Index 4 is the parenthesised group, after x, two colons and y. Its span is 1 in one stream and
  // 2 in the other, enough to break identity.
  EXPECT_FALSE(tokens_identical(a[4], b[4]));
  TokenTree copy = a[4];
  copy.origin = 12;
  EXPECT_TRUE(tokens_identical(a[4], copy));
  // Stored children cannot be edited in place, so each level is copied to a stream, changed and
  // stored again, innermost first. The group in a keeps its old children, and the only difference
  // left is span 9 on z, two levels down.
  TokenStream inner = copy.children[2].children.stream();
  inner[0].span = 9;
  TokenStream outer = copy.children.stream();
  outer[2].children = store_tokens(inner);
  copy.children = store_tokens(outer);
  EXPECT_FALSE(tokens_identical(a[4], copy));
  EXPECT_TRUE(tokens_equal(a[4], copy));

  TokenTree joint = make_punct(':', Spacing::Joint);
  TokenTree alone = make_punct(':', Spacing::Alone);
  EXPECT_TRUE(tokens_equal(joint, alone));
  EXPECT_FALSE(tokens_identical(joint, alone));

  EXPECT_FALSE(tokens_equal(make_group(Delimiter::Parenthesis, {}),
                            make_group(Delimiter::Bracket, {})));
  // Equal text is not enough when the kinds differ.
  EXPECT_FALSE(tokens_equal(make_ident("x"), make_literal("x")));
  // A stream that is a strict prefix of the other must not compare equal.
  TokenStream shorter(a.begin(), a.end() - 1);
  EXPECT_FALSE(tokens_equal(a, shorter));
}

TEST(Token, SpanRangeAndNestingDepth) {
  TokenStream tokens;
  SourceMap spans;
  ASSERT_TRUE(lex("a (b) c", spans, tokens));
  SpanRange r = span_range_of(tokens);
  EXPECT_EQ(r.start, tokens.front().span);
  EXPECT_EQ(r.end, tokens.back().span);
  EXPECT_EQ(span_range_of({}).start, kCallSite);
  EXPECT_EQ(span_range_of({}).end, kCallSite);

  EXPECT_EQ(nesting_depth({}), 0);
  // The top level counts as one and the contents of (b) as the second.
  EXPECT_EQ(nesting_depth(tokens), 2);
  TokenStream flat;
  // An empty group has no tokens inside it, so it adds no level.
  ASSERT_TRUE(lex_with_span("a b ()", 0, flat));
  EXPECT_EQ(nesting_depth(flat), 1);

  // Built tokens can nest deeper than the lexer allows; the depth is capped.
  TokenStream deep{make_ident("x")};
  // Wrapping x this many times gives a real depth of kMaxNesting + 41, well past the reported cap
  // of kMaxNesting + 1.
  for (int i = 0; i < kMaxNesting + 40; ++i) {
    TokenStream wrap;
    // Despite the move, make_group takes a slice and stores a copy of the tokens, so deep can be
    // replaced on the next line.
    wrap.push_back(make_group(Delimiter::Parenthesis, std::move(deep)));
    deep = std::move(wrap);
  }
  EXPECT_EQ(nesting_depth(deep), kMaxNesting + 1);
}

TEST(Token, AppendPunctJoinsAllButTheLast) {
  TokenStream out;
  // The second colon stays alone although another operator is appended right after it: spacing is
  // decided within one call.
  append_punct(out, "::", 5);
  append_punct(out, "=>");
  ASSERT_EQ(out.size(), 4u);
  EXPECT_TRUE(out[0].is_punct(':') && out[0].is_joint());
  EXPECT_TRUE(out[1].is_punct(':') && !out[1].is_joint());
  EXPECT_EQ(out[1].span, 5u);
  EXPECT_TRUE(out[2].is_punct('=') && out[2].is_joint());
  EXPECT_TRUE(out[3].is_punct('>') && !out[3].is_joint());
  EXPECT_EQ(out[3].span, kCallSite);
}

}  // namespace
}  // namespace quillon

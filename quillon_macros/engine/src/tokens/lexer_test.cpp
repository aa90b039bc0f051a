/*
 * Checks the lexer by running short Rust snippets through `lex` and `lex_with_span` and comparing
 * the resulting token trees, spans and errors with values written by hand. Token shapes are
 * compared as text: one `describe` overload lexes the source and hands the tokens to the other,
 * which renders them recursively into a shared string. Span tests look up token ids in the
 * `SourceMap` that was passed to `lex`, so the map has to be the one the tokens were lexed with.
 * Error tests match part of the message and the position where the fault is reported.
 */
#include "tokens/lexer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tokens/token.hpp"
#include "utils/standard_strings.hpp"

namespace quillon {
namespace {

// A one-line picture of a token stream: identifiers as written, puncts with
// a trailing `~` when joint, literals in angle brackets, groups with their
// delimiters (invisible groups as `<<...>>`).
void describe(TokenSlice tokens, std::string& out) {
  for (const TokenTree& t : tokens) {
    // The last character of the shared buffer decides the separator, so the first child of a group
    // directly follows its opening delimiter while the group itself is set off by a space. `f(a)`
    // gives `f`, then a space and `(`, then `a` and `)`, which reads `f (a)`.
    if (!out.empty() && out.back() != '(' && out.back() != '[' &&
        out.back() != '{') {
      out += ' ';
    }
    switch (t.kind) {
      case TokenKind::Ident:
        out += t.text;
        break;
      case TokenKind::Punct:
        out += t.text;
        // The mark keeps spacing visible in the picture, since a space is written after joint and
        // alone puncts alike: `=>` becomes `=~ >` but `= >` becomes `= >`.
        if (t.is_joint()) out += '~';
        break;
      case TokenKind::Literal:
        out += "<" + std::string(t.text) + ">";
        break;
      case TokenKind::Group: {
        // Both arrays are indexed by the numeric value of the delimiter, so their entries must
        // stay in the order of the `Delimiter` enumerators.
        const char* open[] = {"(", "{", "[", "<<"};
        const char* close[] = {")", "}", "]", ">>"};
        int d = static_cast<int>(t.delimiter);
        out += open[d];
        // The children are written to the same buffer, so their first separator can see the
        // delimiter just added.
        describe(t.children, out);
        out += close[d];
        break;
      }
    }
  }
}

// Lexes `source` and returns its picture. A failure is returned as text beginning with `error: `,
// so a table row that unexpectedly fails to lex shows the lexer's message in the mismatch instead
// of an empty string.
std::string describe(std::string_view source) {
  SourceMap spans;
  TokenStream tokens;
  DiagnosticMessage error;
  if (!lex(source, spans, tokens, &error)) {
    return "error: " + std::string(error.text);
  }
  std::string out;
  describe(tokens, out);
  return out;
}

// One row of the shape table. `expected` is compared with the complete picture, so a changed space
// or a missing `~` fails the row.
struct LexCase {
  const char* source;
  const char* expected;
};

TEST(Lexer, TokenShapes) {
  const LexCase cases[] = {
      // Identifiers, raw identifiers, unicode.
      {"struct r#as r#type _x ünïcödé 变量",
       "struct r#as r#type _x ünïcödé 变量"},
      {"_", "_"},
      // Lifetimes are a joint quote and a name; chars are literals.
      {"<'a, 'static, '_>", "< '~ a , '~ static , '~ _ >"},
      {"'a' '\\'' '\\n' '\\u{1F600}' '\"' 'é'",
       "<'a'> <'\\''> <'\\n'> <'\\u{1F600}'> <'\"'> <'é'>"},
      {"&'a str", "& '~ a str"},
      {"'outer: loop { break 'outer; }", "'~ outer : loop {break '~ outer ;}"},
      {"'r#fn", "'~ r#fn"},
      {"b'x' b'\\xff' b'\\''", "<b'x'> <b'\\xff'> <b'\\''>"},
      // Numbers.
      {"1 1u8 1_000i64 0x1F_u8 0o17 0b1010_1010usize",
       "<1> <1u8> <1_000i64> <0x1F_u8> <0o17> <0b1010_1010usize>"},
      {"1.0 1. 1e10 1.5E-3f64 2f32 1_0.2_5 1e+5 1e_5",
       "<1.0> <1.> <1e10> <1.5E-3f64> <2f32> <1_0.2_5> <1e+5> <1e_5>"},
      {"0x1e5 0xE", "<0x1e5> <0xE>"},
      {"1..2", "<1> .~ . <2>"},
      {"1..=2", "<1> .~ .~ = <2>"},
      {"1.foo()", "<1> . foo ()"},
      {"2.e3", "<2> . e3"},
      {"x.0.1", "x . <0.1>"},
      {"t.0 .1", "t . <0> . <1>"},
      // Strings, kept exactly as written.
      {R"("" "a\"b\\" "line
two")",
       "<\"\"> <\"a\\\"b\\\\\"> <\"line\ntwo\">"},
      {R"(r"raw\" r#"a "quoted" b"# r##"x"#y"##)",
       R"(<r"raw\"> <r#"a "quoted" b"#> <r##"x"#y"##>)"},
      {R"(b"bytes\x00" br"raw" br#"r"#)",
       R"(<b"bytes\x00"> <br"raw"> <br#"r"#>)"},
      {R"(c"cstr\u{e9}" cr"raw" cr#"x"#)",
       R"(<c"cstr\u{e9}"> <cr"raw"> <cr#"x"#>)"},
      {R"("suffixed"xyz 'c'suf)", R"(<"suffixed"xyz> <'c'suf>)"},
      {"\"continued \\\n   here\"", "<\"continued \\\n   here\">"},
      {"br bc rb", "br bc rb"},
      // Punctuation spacing: joint when another operator char follows.
      {"a::b => -> ..= <<= != #![x]",
       "a :~ : b =~ > -~ > .~ .~ = <~ <~ = !~ = #~ ! [x]"},
      {"a + -b", "a + - b"},
      {"x+-y", "x +~ - y"},
      {"$x @ ~ ? % ^ | ;", "$ x @ ~ ? % ^ | ;"},
      {"+/*c*/-", "+ -"},
      {"+// c\n=", "+ ="},
      {"a</b", "a <~ / b"},
      {"&'a", "& '~ a"},
      {"#[a]", "# [a]"},
      // Groups.
      {"f(a, [b; 2], {c})", "f (a , [b ; <2>] , {c})"},
      {"() [] {}", "() [] {}"},
      // Comments dropped; doc comments desugared.
      {"a // line\nb /* block /* nested */ still */ c", "a b c"},
      {"/// outer\nstruct S;", "# [doc = <\" outer\">] struct S ;"},
      {"//! inner", "# ! [doc = <\" inner\">]"},
      {"/** block */", "# [doc = <\" block \">]"},
      {"/*! inner block */", "# ! [doc = <\" inner block \">]"},
      {"//// not doc\n/**/ /***/ /*** x */ a", "a"},
      {"///", "# [doc = <\"\">]"},
      {"/// \"quoted\" \\ back", "# [doc = <\" \\\"quoted\\\" \\\\ back\">]"},
      {"/// crlf\r\nx", "# [doc = <\" crlf\">] x"},
      {"\xEF\xBB\xBFx", "x"},
      {"", ""},
  };
  for (const LexCase& c : cases) {
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the source is
    // printed to identify the row.
    EXPECT_EQ(describe(c.source), c.expected) << "source: " << c.source;
  }
}

// A doc comment becomes a `#` and a bracket group holding `doc`, `=` and a string literal. The
// test decodes that literal to show that the escaping added for quotes and backslashes gives back
// the comment's own characters, then checks the spans of the made-up tokens.
TEST(Lexer, DocCommentValueIsTheCommentText) {
  SourceMap spans;
  TokenStream tokens;
  // In the lexed text `\\n` is a backslash followed by the letter n, not a newline, whereas `\t`
  // is a real tab. Both have to come through unchanged in the value below.
  ASSERT_TRUE(lex("/// it's \"x\" \\n\t", spans, tokens));
  // The sizes are asserted first because the code below indexes into the stream and into the
  // group's children.
  ASSERT_EQ(tokens.size(), 2u);
  ASSERT_EQ(tokens[1].children.size(), 3u);
  Text value;
  ASSERT_TRUE(string_literal_value(tokens[1].children[2].text, value));
  EXPECT_EQ(value, " it's \"x\" \\n\t");
  // Every token of the attribute points at the comment, each with an id of
  // its own, in preorder as every other token's.
  SourceLocation comment_start, comment_end;
  // The location of the `#` serves as the reference that the other four tokens are compared with.
  ASSERT_TRUE(spans.lookup(tokens[0].span, comment_start, comment_end));
  // Listed in preorder, the group before its children, because the loop expects each id to be one
  // more than the one before it.
  const TokenTree* attribute[] = {&tokens[1], &tokens[1].children[0],
                                  &tokens[1].children[1],
                                  &tokens[1].children[2]};
  SpanId previous = tokens[0].span;
  for (const TokenTree* t : attribute) {
    EXPECT_EQ(t->span, previous + 1);
    previous = t->span;
    SourceLocation start, end;
    ASSERT_TRUE(spans.lookup(t->span, start, end));
    EXPECT_EQ(start.line, comment_start.line);
    EXPECT_EQ(start.column, comment_start.column);
    EXPECT_EQ(end.line, comment_end.line);
    EXPECT_EQ(end.column, comment_end.column);
  }
}

// A token's extent as the tests write it: lines and columns count from 1, and the end column is
// one past the last character. A one-character token at the start of the text is therefore {1, 1,
// 1, 2}.
struct Position {
  std::uint32_t line, column, end_line, end_column;
};

Position position_of(const SourceMap& spans, const TokenTree& t) {
  SourceLocation start, end;
  // A fatal ASSERT cannot be used here, since it returns without a value and this function must
  // return a `Position`.
  EXPECT_TRUE(spans.lookup(t.span, start, end));
  return {start.line, start.column, end.line, end.column};
}

TEST(Lexer, SpansRecordLineAndCharacterColumn) {
  SourceMap spans;
  TokenStream tokens;
  ASSERT_TRUE(lex("é = \"ü\n\" (\n  x\n) 'a", spans, tokens));
  ASSERT_EQ(tokens.size(), 6u);
  auto expect_at = [&](const TokenTree& t, Position want) {
    Position got = position_of(spans, t);
    EXPECT_EQ(got.line, want.line) << t.text;
    EXPECT_EQ(got.column, want.column) << t.text;
    EXPECT_EQ(got.end_line, want.end_line) << t.text;
    EXPECT_EQ(got.end_column, want.end_column) << t.text;
  };
  expect_at(tokens[0], {1, 1, 1, 2});  // `é` is one column wide
  expect_at(tokens[1], {1, 3, 1, 4});
  expect_at(tokens[2], {1, 5, 2, 2});  // the literal spans the newline
  expect_at(tokens[3], {2, 3, 4, 2});  // the group covers its delimiters
  expect_at(tokens[3].children[0], {3, 3, 3, 4});
  expect_at(tokens[4], {4, 3, 4, 4});  // lifetime quote
  expect_at(tokens[5], {4, 4, 4, 5});  // lifetime name
}

// Words and operators are moved past without decoding when they are ASCII;
// a word with other characters counts each as one column.
TEST(Lexer, ColumnsAfterAsciiAndUnicodeWords) {
  SourceMap spans;
  TokenStream tokens;
  // The tab counts as one column: `cd` ends at column 7, where the tab stands, and `x_é9` starts
  // at 8. Its four characters end at 12, although they take five bytes.
  ASSERT_TRUE(lex("ab::cd\tx_é9 +=\n  r#t b'z' _", spans, tokens));
  // The loop below runs over the tokens and indexes `want` with the same number, so this count
  // must match the ten rows of the table.
  ASSERT_EQ(tokens.size(), 10u);
  const Position want[] = {
      {1, 1, 1, 3},    // ab
      {1, 3, 1, 4},    // :
      {1, 4, 1, 5},    // :
      {1, 5, 1, 7},    // cd
      {1, 8, 1, 12},   // x_é9, after a tab
      {1, 13, 1, 14},  // +
      {1, 14, 1, 15},  // =
      {2, 3, 2, 6},    // r#t
      {2, 7, 2, 11},   // b'z'
      {2, 12, 2, 13},  // _
  };
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    Position got = position_of(spans, tokens[i]);
    EXPECT_EQ(got.line, want[i].line) << i;
    EXPECT_EQ(got.column, want[i].column) << i;
    EXPECT_EQ(got.end_line, want[i].end_line) << i;
    EXPECT_EQ(got.end_column, want[i].end_column) << i;
  }
  // The first colon is joint because another operator character follows it directly. The second is
  // followed by the identifier `cd` and so stands alone.
  EXPECT_EQ(tokens[1].spacing, Spacing::Joint);
  EXPECT_EQ(tokens[2].spacing, Spacing::Alone);
  EXPECT_EQ(tokens[4].text, "x_é9");
}

TEST(Lexer, SpanIdsAreFreshAndInSourceOrder) {
  // The map starts numbering at 10 rather than at its default, which shows that ids are counted
  // from the given base.
  SourceMap spans(10);
  TokenStream tokens;
  ASSERT_TRUE(lex("a (b [c]) d", spans, tokens));
  // The ids are collected in source order. A group comes before its contents, so `(` has 11, `b`
  // has 12, the inner `[` has 13 and `c` has 14; `d` follows with 15.
  std::vector<SpanId> ids;
  ids.push_back(tokens[0].span);
  ids.push_back(tokens[1].span);
  ids.push_back(tokens[1].children[0].span);
  ids.push_back(tokens[1].children[1].span);
  ids.push_back(tokens[1].children[1].children[0].span);
  ids.push_back(tokens[2].span);
  EXPECT_EQ(ids, (std::vector<SpanId>{10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(spans.next_id(), 16u);
  SourceLocation s, e;
  // 9 lies just below the first id and 16 is the next one to be handed out, so neither belongs to
  // a token. The call-site span has no position in the map either.
  EXPECT_FALSE(spans.lookup(9, s, e));
  EXPECT_FALSE(spans.lookup(16, s, e));
  EXPECT_FALSE(spans.lookup(kCallSite, s, e));
}

TEST(Lexer, LexWithSpanGivesEveryTokenTheSpan) {
  TokenStream tokens;
  ASSERT_TRUE(lex_with_span("Vec<(u8, [&'a str; 2])> /// d", 42, tokens));
  // A worklist of slices replaces recursion: each group found adds its children, until no slice is
  // left.
  std::vector<TokenSlice> pending{TokenSlice(tokens)};
  int seen = 0;
  while (!pending.empty()) {
    // The slice is copied out before it is popped, because pushing children inside the loop may
    // move the vector's storage.
    TokenSlice s = pending.back();
    pending.pop_back();
    for (const TokenTree& t : s) {
      EXPECT_EQ(t.span, 42u) << t.text;
      ++seen;
      if (t.is_group()) pending.push_back(t.children);
    }
  }
  // Guards against a walk that skips the groups: the top level has only six tokens, while the
  // nested ones bring the total to 18.
  EXPECT_GT(seen, 10);
}

// Two successful calls append to one stream. The third fails on the unclosed `(`, and the `c`
// before it must not be left behind in the output.
TEST(Lexer, AppendsToExistingOutputOnlyOnSuccess) {
  SourceMap spans;
  TokenStream tokens;
  ASSERT_TRUE(lex("a", spans, tokens));
  ASSERT_TRUE(lex("b", spans, tokens));
  EXPECT_EQ(tokens.size(), 2u);
  EXPECT_FALSE(lex("c (", spans, tokens));
  EXPECT_EQ(tokens.size(), 2u);
}

// One row of the error table. `message` only has to occur somewhere in the reported text; an empty
// one means that the source must lex, and then `line` and `column` are not used.
struct ErrorCase {
  const char* source;
  const char* message;
  std::uint32_t line, column;
};

TEST(Lexer, MalformedInputIsReportedWithItsPosition) {
  // The position depends on the kind of error. A fault inside a literal or comment is reported at
  // its first character, so `"\q"` gives column 1. A mismatched closer is reported at itself,
  // column 3 in `(a]`, but an unclosed group at its opener, column 3 in `f { (x)`.
  const ErrorCase cases[] = {
      {"a \"abc", "unterminated double quote string", 1, 3},
      {"x\n  b\"abc", "unterminated double quote byte string", 2, 3},
      {"r#\"abc\"", "unterminated raw string", 1, 1},
      {"r#\"abc\"## x", "", 0, 0},  // extra hashes follow: fine
      {"/* a /* b */", "unterminated block comment", 1, 1},
      {"'a", "", 0, 0},  // a lifetime, not an open char
      {"'", "unterminated character literal", 1, 1},
      {"'\\n", "unterminated character literal", 1, 1},
      {"''", "empty character literal", 1, 1},
      {"'ab'", "character literal may only contain one codepoint", 1, 1},
      {"'1x", "lifetimes cannot start with a number", 1, 1},
      {"\"\\q\"", "unknown character escape", 1, 1},
      {"\"\\x80\"", "out of range hex escape", 1, 1},
      {"\"\\u{110000}\"", "invalid unicode character escape", 1, 1},
      {"\"\\u{D800}\"", "invalid unicode character escape", 1, 1},
      {"\"\\u{}\"", "invalid unicode character escape", 1, 1},
      {"b\"\\u{41}\"", "unicode escape in byte string", 1, 1},
      {"b\"é\"", "non-ASCII character in byte string literal", 1, 1},
      {"b'ab'", "byte literal may only contain one codepoint", 1, 1},
      {"0x", "no valid digits found for number", 1, 1},
      {"0b102", "invalid digit for a base 2 literal", 1, 1},
      {"0x1.5", "hexadecimal float literal is not supported", 1, 1},
      {"1e", "expected at least one digit in exponent", 1, 1},
      {"1.5e+", "expected at least one digit in exponent", 1, 1},
      {"foo\"x\"", "prefix `foo` is unknown", 1, 1},
      {"c'x'", "prefix `c` is unknown", 1, 1},
      {"r#self", "`self` cannot be a raw identifier", 1, 1},
      {"r#+", "only `#` is allowed in raw string delimitation", 1, 1},
      {"(a]", "mismatched closing delimiter: `]`", 1, 3},
      {"a\n )", "unexpected closing delimiter: `)`", 2, 2},
      {"{ ( }", "mismatched closing delimiter: `}`", 1, 5},
      {"f { (x)", "unclosed delimiter: `{`", 1, 3},
      {"a \\ b", "unknown start of token: \\", 1, 3},
      {"a € b", "unknown start of token: U+20AC", 1, 3},
      {"a \x01", "unknown start of token: U+0001", 1, 3},
      {"a \xff", "invalid UTF-8 in source text", 1, 3},
      {"\"\xc3\"", "invalid UTF-8 in source text", 1, 1},
      {"/// \xc3", "invalid UTF-8 in source text", 1, 1},
      {"a // \xff", "invalid UTF-8 in source text", 1, 3},
      {"/** \x94 */", "invalid UTF-8 in source text", 1, 1},
      {"r#\"\xc3\"#", "invalid UTF-8 in source text", 1, 1},
      // Checked before a quote inside the raw string too.
      {"r#\"\xc3\" \"#", "invalid UTF-8 in source text", 1, 1},
      {"r#\"a\rb\" \"#", "bare CR not allowed in raw string", 1, 1},
  };
  for (const ErrorCase& c : cases) {
    SourceMap spans;
    TokenStream tokens;
    DiagnosticMessage error;
    bool ok = lex(c.source, spans, tokens, &error);
    // Rows without a message are near misses of the errors around them, such as `'a`, which is a
    // lifetime and not an open character literal.
    if (c.message[0] == '\0') {
      EXPECT_TRUE(ok) << c.source << ": " << error.text;
      continue;
    }
    ASSERT_FALSE(ok) << c.source;
    EXPECT_NE(error.text.find(c.message), std::string::npos)
        << c.source << ": got " << error.text;
    EXPECT_EQ(error.kind, DiagnosticKind::Error) << c.source;
    // `error.span` holds ids and not positions, so the start id has to be resolved through the
    // same map that `lex` filled.
    SourceLocation at = spans.start_of(error.span.start);
    EXPECT_EQ(at.line, c.line) << c.source;
    EXPECT_EQ(at.column, c.column) << c.source;
    // Without a source map the error points at the span given for all.
    ASSERT_FALSE(lex_with_span(c.source, 7, tokens, &error)) << c.source;
    EXPECT_EQ(error.span.start, 7u) << c.source;
    EXPECT_EQ(error.span.end, 7u) << c.source;
  }
}

TEST(Lexer, NestingIsBoundedWithoutRecursion) {
  // Wraps one `x` in `depth` pairs of parentheses: depth 3 gives `(((x)))`.
  auto nested = [](int depth) {
    return std::string(depth, '(') + "x" + std::string(depth, ')');
  };
  SourceMap spans;
  TokenStream tokens;
  DiagnosticMessage error;
  // The limit is inclusive: exactly `kMaxNesting` open groups are still accepted.
  EXPECT_TRUE(lex(nested(kMaxNesting), spans, tokens, &error)) << error.text;

  // Emptied after the success above, so that the final check can show that none of the failing
  // calls appended anything.
  tokens.clear();
  ASSERT_FALSE(lex(nested(kMaxNesting + 1), spans, tokens, &error));
  EXPECT_NE(error.text.find("nest"), std::string::npos) << error.text;
  // Excess depth has a kind of its own, so callers can tell it from the ordinary `Error` of
  // malformed input.
  EXPECT_EQ(error.kind, DiagnosticKind::TooDeep);
  // The error points at the first opener over the limit. The input is a single line starting with
  // the openers, so that opener's column equals its depth.
  EXPECT_EQ(spans.start_of(error.span.start).column,
            static_cast<std::uint32_t>(kMaxNesting + 1));

  // Hostile input: far deeper than any stack would take, and unclosed.
  ASSERT_FALSE(lex(std::string(100000, '('), spans, tokens, &error));
  EXPECT_NE(error.text.find("nest"), std::string::npos) << error.text;
  ASSERT_FALSE(lex(std::string(100000, '['), spans, tokens, &error));
  EXPECT_TRUE(tokens.empty());
}

}  // namespace
}  // namespace quillon

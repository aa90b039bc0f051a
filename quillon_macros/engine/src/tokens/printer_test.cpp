/*
 * Checks the token printer mainly by round trip: source is lexed, printed in the spaced and the
 * compact form, lexed again, and the two streams are compared by shape. The inputs are a fixed
 * corpus and random short texts. Further tests compare exact output for chosen sources, build
 * token sequences by hand that need separating spaces, and print parts of a stream into a builder
 * that already holds text.
 */
#include "tokens/printer.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tokens/lexer.hpp"
#include "tokens/token.hpp"
#include "utils/standard_strings.hpp"

namespace quillon {
namespace {

// Lexes a source that is expected to be valid. A failure is recorded but does not stop the caller,
// which goes on with the stream as it stands. The call-site span is enough because the comparisons
// here ignore positions.
TokenStream lexed(std::string_view source) {
  TokenStream out;
  DiagnosticMessage error;
  EXPECT_TRUE(lex_with_span(source, kCallSite, out, &error))
      << error.text << " in: " << source;
  return out;
}

// Same tokens in the same nesting, punct spacing included (spans ignored).
bool same_shape(TokenSlice a, TokenSlice b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].text != b[i].text ||
        a[i].delimiter != b[i].delimiter) {
      return false;
    }
    // Spacing is compared for puncts only, as it has no meaning for the other kinds. A joint punct
    // that came back alone would mean that the printer had put a space after it.
    if (a[i].is_punct() && a[i].spacing != b[i].spacing) return false;
    if (a[i].is_group() && !same_shape(a[i].children, b[i].children)) {
      return false;
    }
  }
  return true;
}

// Rust that tends to trip printers: operators that would fuse, lifetimes
// next to identifiers and chars, numbers next to dots, comments, raw forms.
const char* const kCorpus[] = {
    "struct S<'a, T: 'a + ?Sized> where T: Clone { a: &'a T, b: Vec<u8> }",
    "impl<'a> Trait<'a> for &'a mut [u8; 4] {}",
    "let x = a - -1; let y = !!b; let z = *&*&c; w = a < -b;",
    "a = -1; b += 1; c <<= 2; d >>= 3; e != f; g == h; i ^= j",
    "a + +b & &c | |d| d && e || f",
    "x..y x..=y ..z x.. 1..2 1..=2 1. .. 2",
    "1.0 1. 1e5 x.0.1 t.0 .1 1.foo() 2.max(3) 0x1F.into()",
    "1 . 0 1 .x a.1.0 (1.)",
    "'a' 'b 'c' '\\'' b'x' 'outer: loop { break 'outer; }",
    "break 'a; continue 'b; 'a: { }",
    "&'static str &'a [u8] &&'a T Box<dyn Fn() + 'a>",
    "r#\"raw \"quoted\"\"# r\"x\" br#\"y\"# cr\"z\" c\"w\" b\"v\"",
    "\"a\\\"b\" \"c\\\\\" \"multi\nline\" \"s\"suffix 1u8 2.5f32",
    "r#as r#type r#fn x #[a] #![inner] #[outer]",
    "/// doc\nstruct D; //! inner\n/** block */ fn f() {}",
    "a / /* c */ b / // d\n c",
    "a/b a / * b a * / b a / = b",
    "::quillon::As::<Vec<::quillon::Same>>",
    "Option<Vec<Option<u8>>> HashMap<String, Vec<(i32, &'a str)>>",
    "$crate::x #(#x)* => -> <- :: @ ~ ? ; , # $",
    "fn f<const N: usize>() -> [u8; N] { [0; N] }",
    "match x { 'a'..='z' => 1, _ => 2 }",
    "ünïcödé 变量 = \"ü\";",
    "",
};

TEST(Printer, OutputLexesBackToTheSameTokens) {
  for (const char* source : kCorpus) {
    TokenStream tokens = lexed(source);
    // Both forms must round trip, although they place spaces by different rules: the spaced form
    // separates by default, the compact one only where its checks ask for it.
    for (bool compact : {false, true}) {
      std::string text = std::string(compact ? print_tokens_compact(tokens)
                                             : print_tokens(tokens));
      TokenStream again;
      DiagnosticMessage error;
      ASSERT_TRUE(lex_with_span(text, kCallSite, again, &error))
          << error.text << "\nsource: " << source << "\nprinted: " << text;
      EXPECT_TRUE(same_shape(tokens, again))
          << "source: " << source << "\nprinted: " << text;
      // Printing is a fixed point.
      EXPECT_EQ(compact ? print_tokens_compact(again) : print_tokens(again),
                text);
    }
  }
}

TEST(Printer, RandomSnippetsThatLexAlsoRoundTrip) {
  // Short random texts over characters that interact at token boundaries.
  // Most do not lex; every one that does must survive printing.
  static const char kAlphabet[] = "ab_r#'\"\\1.e0x+-=/*<>:&!|()[]{} \n";
  // The fixed seed makes the sequence the same on each run, so a failing snippet can be
  // reproduced.
  std::mt19937 rng(7);
  int lexed_count = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    // Lengths run from 1 to 12 characters, short enough that a fair share of the texts still lex.
    std::size_t n = 1 + rng() % 12;
    for (std::size_t i = 0; i < n; ++i) {
      // `sizeof` counts the terminating NUL of the alphabet, so one is subtracted to keep it out
      // of the texts.
      text.push_back(kAlphabet[rng() % (sizeof(kAlphabet) - 1)]);
    }
    TokenStream tokens;
    if (!lex_with_span(text, kCallSite, tokens)) continue;
    ++lexed_count;
    for (bool compact : {false, true}) {
      std::string printed = std::string(compact ? print_tokens_compact(tokens)
                                                : print_tokens(tokens));
      TokenStream again;
      DiagnosticMessage error;
      ASSERT_TRUE(lex_with_span(printed, kCallSite, again, &error))
          << error.text << "\nsource: " << text << "\nprinted: " << printed;
      EXPECT_TRUE(same_shape(tokens, again))
          << "source: " << text << "\nprinted: " << printed;
    }
  }
  // Texts that do not lex are skipped, so without this lower bound the test could pass having
  // checked almost nothing.
  EXPECT_GT(lexed_count, 1000);
}

TEST(Printer, SpacedAndCompactForms) {
  struct Case {
    const char* source;
    const char* spaced;
    const char* compact;
  };
  // The compact form keeps a space where leaving it out could change the tokens. In `a= -1` it
  // stops the `=` from becoming joint with the `-`, and in `break 'a` it keeps the word apart from
  // the quote. In `1 ..2` it keeps the dot away from the number. After a closing delimiter none is
  // needed, hence `struct S{a:u8}struct T{}`.
  const Case cases[] = {
      {"::quillon::As::<Vec<::quillon::Same>>",
       ":: quillon :: As ::< Vec <:: quillon :: Same >>",
       "::quillon::As::<Vec<::quillon::Same>>"},
      {"a = -1", "a = - 1", "a= -1"},
      {"&'a str", "& 'a str", "&'a str"},
      {"#[serde(with = \"x\")]", "# [serde (with = \"x\")]",
       "#[serde(with=\"x\")]"},
      {"struct S { a: u8 } struct T {}", "struct S { a : u8 } struct T {}",
       "struct S{a:u8}struct T{}"},
      {"1..2", "1 .. 2", "1 ..2"},
      {"Option<u8>", "Option < u8 >", "Option<u8>"},
      {"break 'a", "break 'a", "break 'a"},
  };
  for (const Case& c : cases) {
    TokenStream tokens = lexed(c.source);
    EXPECT_EQ(print_tokens(tokens), c.spaced) << c.source;
    EXPECT_EQ(print_tokens_compact(tokens), c.compact) << c.source;
  }
}

TEST(Printer, InvisibleGroupsPrintOnlyTheirContents) {
  TokenStream inner = lexed("a + b");
  TokenStream tokens = lexed("x *");
  tokens.push_back(make_group(Delimiter::None, inner));
  tokens.push_back(make_ident("y"));
  // An empty invisible group prints nothing and leaves the printer's record of the previous token
  // alone, so `y` and `z` are still separated by exactly one space.
  tokens.push_back(make_group(Delimiter::None, {}));
  tokens.push_back(make_ident("z"));
  EXPECT_EQ(print_tokens(tokens), "x * a + b y z");
  EXPECT_EQ(print_tokens_compact(tokens), "x*a+b y z");
}

TEST(Printer, BuiltTokensDoNotFuseIntoOtherTokens) {
  // Token sequences the lexer never produces but generated code might.
  TokenStream tokens;
  // This slash is marked joint, which normally rules out a following space, but `//` would start a
  // comment and swallow the rest of the line. The printer has to separate the two in spite of the
  // mark.
  tokens.push_back(make_punct('/', Spacing::Joint));
  tokens.push_back(make_punct('/', Spacing::Alone));
  // The next tokens would merge if printed without spaces: `r`, `#`, `x` into the raw identifier
  // `r#x`, `b` and the string into a byte string, and `1` and `u8` into a suffixed number.
  tokens.push_back(make_ident("r"));
  tokens.push_back(make_punct('#'));
  tokens.push_back(make_ident("x"));
  tokens.push_back(make_ident("b"));
  tokens.push_back(make_string_literal("s"));
  tokens.push_back(make_literal("1"));
  tokens.push_back(make_ident("u8"));
  tokens.push_back(make_punct('='));
  tokens.push_back(make_literal("-1"));
  for (bool compact : {false, true}) {
    std::string text = std::string(compact ? print_tokens_compact(tokens)
                                           : print_tokens(tokens));
    TokenStream again;
    ASSERT_TRUE(lex_with_span(text, kCallSite, again)) << text;
    // `-1` lexes back as two tokens; everything before it keeps its kind
    // and text.
    ASSERT_EQ(again.size(), tokens.size() + 1) << text;
    // The last built token is left out because it comes back as `-` and `1`; the ten before it
    // keep their indexes.
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
      EXPECT_TRUE(tokens_equal(tokens[i], again[i])) << text << " at " << i;
    }
  }
}

TEST(Printer, AppendingOverloadKeepsExistingText) {
  TextBuilder out;
  out += "prefix:";
  // The printer starts with no previous token, so it writes no space between the existing text and
  // the first token of the run.
  print_token_run(lexed("a b"), out);
  EXPECT_EQ(out.view(), "prefix:a b");
}

// Every run of a stream prints as a stream of just those tokens would: the
// spacing never depends on the tokens before the run.
TEST(Printer, RunsPrintAsStreamsOfTheirOwn) {
  TokenStream tokens = lexed("a :: b { c } ; / / 'l x # [d] -1 .. { }");
  // Covers each pair of bounds, including empty runs where `begin` equals `end`. Some runs
  // therefore start or stop between the two halves of `::`, where the first colon is joint.
  for (std::size_t begin = 0; begin <= tokens.size(); ++begin) {
    for (std::size_t end = begin; end <= tokens.size(); ++end) {
      // The copy holds only the tokens of the run, so printing it gives a reference that cannot
      // depend on neighbouring tokens.
      TokenStream copy(tokens.begin() + static_cast<std::ptrdiff_t>(begin),
                       tokens.begin() + static_cast<std::ptrdiff_t>(end));
      TextBuilder run;
      // The builder is not empty when the run is printed, which shows that text already there does
      // not lead to a space before the first token.
      run += "=";
      print_token_run(TokenSlice(tokens).sub(begin, end), run);
      EXPECT_EQ(std::string(run.view()), "=" + std::string(print_tokens(copy)))
          << begin << ".." << end;
    }
  }
}

}  // namespace
}  // namespace quillon

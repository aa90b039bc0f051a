/*
 * Checks how Rust expression syntax is parsed from tokens: which kind the outermost expression
 * gets, where it stops, which tokens and spans it keeps, what error a bad input gives and how very
 * deep nesting is refused. Source text goes through parse, which lexes it and hands the tokens to
 * parse_tokens. Tests that need tokens no source text can spell build a stream by hand and call
 * parse_tokens directly. Both return an Outcome, whose expression is a view into a token stream,
 * so that stream has to stay alive while the expression is read. Tables drive the broad checks,
 * with SCOPED_TRACE naming the failing row.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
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

// Result of one parse, detached from the context and cursor that produced it. After a direct
// parse_tokens call the tokens member stays empty and the expression views the caller's stream,
// which must then outlive the Outcome. On failure rest stays empty as well, so an empty rest means
// "all consumed" only when ok is true.
struct Outcome {
  bool ok = false;
  TokenStream tokens;  // what `expr` views, when `parse` lexed them
  Expr expr;
  std::string rest;  // the tokens left after the expression
  DiagnosticMessage error;
};

// Runs one parse on a fresh context, so no error or depth state carries over between calls. The
// flag picks between the two entry points under test; everything after that is the same for both.
Outcome parse_tokens(TokenSlice tokens, bool no_struct = false) {
  ParseContext context;
  Cursor cursor(tokens, context);
  Outcome out;
  out.ok = no_struct ? parse_expr_no_struct(cursor, out.expr)
                     : parse_expr(cursor, out.expr);
  if (out.ok) {
    // The cursor now stands just past the expression, so the range from there to the end is what
    // the parser left. For `a, b` that is `, b`.
    out.rest = text_of(cursor.range(cursor.position(), tokens.size()));
  }
  out.error = context.error;
  // The return value and the context must agree: success with a recorded failure, or failure
  // without one, is itself an error. Since every parse here passes through this function, each
  // table row checks this too.
  EXPECT_EQ(out.ok, !context.failed);
  return out;
}

Outcome parse(std::string_view source, bool no_struct = false) {
  TokenStream tokens = tokens_of(source);
  Outcome out = parse_tokens(tokens, no_struct);
  // The move has to come after the parse and has to be a move. It hands over the buffer that the
  // expression points into, while a copy would leave the expression viewing a local that is
  // destroyed on return.
  out.tokens = std::move(tokens);  // moves the storage the expression views
  return out;
}

std::string word_of(const Outcome& outcome) {
  return std::string(expr_kind_word(outcome.expr.kind));
}

// `depth` groups nested in one another around `x`, each group preceded by
// `prefix` (a callee for calls, nothing for bare groups).
TokenStream nested(Delimiter delimiter, int depth, std::string_view prefix) {
  // Builds from the inside out in a loop, so making the stream needs no recursion however large
  // depth is. With parentheses, depth 2 and prefix `f`, inner goes from `x` to `f(x)` to
  // `f(f(x))`. Depth 0 gives the bare `x`.
  TokenStream inner = {make_ident("x")};
  for (int i = 0; i < depth; ++i) {
    TokenStream level;
    if (!prefix.empty()) level.push_back(make_ident(prefix));
    level.push_back(make_group(delimiter, std::move(inner)));
    inner = std::move(level);
  }
  return inner;
}

// One row of the kind table: a source and the word expr_kind_word must return for it. The rows
// also serve as the coverage list for the kinds, so a new kind needs at least one row here.
struct KindCase {
  const char* source;
  const char* word;
};

// Each source is one whole expression of the given kind.
const KindCase kKindCases[] = {
    {"[a, b]", "array"},
    {"[]", "array"},
    {"[1, 2,]", "array"},
    {"a = b", "assign"},
    {"a = b = c", "assign"},
    {"*x = 1", "assign"},
    {"x.y[0] = f(z)", "assign"},
    {"a = b..c", "assign"},
    {"x = || 1", "assign"},
    {"async {}", "async"},
    {"async move { x }", "async"},
    {"fut.await", "await"},
    {"f().await", "await"},
    {"a + b", "binary"},
    {"1 + 2 * 3", "binary"},
    {"a += b", "binary"},
    {"a <<= 1", "binary"},
    {"a >>= 1", "binary"},
    {"a %= b", "binary"},
    {"a -= b", "binary"},
    {"a *= b", "binary"},
    {"a /= b", "binary"},
    {"a &= b", "binary"},
    {"a |= b", "binary"},
    {"a ^= b", "binary"},
    {"a / b % c", "binary"},
    {"a < b", "binary"},
    {"a > b", "binary"},
    {"a << 2", "binary"},
    {"a && b || c", "binary"},
    {"a == b", "binary"},
    {"a != b", "binary"},
    {"a <= b", "binary"},
    {"a >= b", "binary"},
    {"a >> 2", "binary"},
    {"a & &b", "binary"},
    {"a | b ^ c", "binary"},
    {"x as u8 + 1", "binary"},
    {"-1 - 2", "binary"},
    {"a<-b", "binary"},
    {"let Some(x) = y && z", "binary"},
    {"match x { _ => 1 } + 1", "binary"},
    {"{ x }", "block"},
    {"{}", "block"},
    {"'a: { break 'a 1; }", "block"},
    {"break", "break"},
    {"break 'a", "break"},
    {"break x", "break"},
    {"break 'a x + 1", "break"},
    {"f(x)", "call"},
    {"f()", "call"},
    {"a::b(1, 2,)", "call"},
    {"(f)(x)", "call"},
    {"Vec::<u8>::new()", "call"},
    {"Vec::<Vec<u8>>::new()", "call"},
    {"<Vec<u8> as IntoIterator>::into_iter(v)", "call"},
    {"<T as Default>::default()", "call"},
    {"f(|a, b| a + b, c)", "call"},
    {"x as u8", "cast"},
    {"-x as i64", "cast"},
    {"&x as *const T", "cast"},
    {"x as u8 as char", "cast"},
    {"x as Vec<u8>", "cast"},
    {"|a, b| a + b", "closure"},
    {"move |x| x", "closure"},
    {"|x: u8| -> u8 { x }", "closure"},
    {"async move || {}", "closure"},
    {"async |x| x", "closure"},
    {"|| 1", "closure"},
    {"| | 1", "closure"},
    {"for<'a> |x: &'a u8| *x", "closure"},
    {"|(a, b): (u8, u8)| a", "closure"},
    {"|x| |y| x + y", "closure"},
    {"|x| x = 1", "closure"},
    {"static move || 1", "closure"},
    {"const { 1 }", "const"},
    {"continue", "continue"},
    {"continue 'outer", "continue"},
    {"x.a", "field"},
    {"x.0", "field"},
    {"x.0.1", "field"},
    {"x.0 .1", "field"},
    {"x.await.y", "field"},
    {"self.a.b", "field"},
    {"f().x", "field"},
    {"x.r#type", "field"},
    {"for x in 0..10 {}", "for_loop"},
    {"for (a, b) in v.iter() { }", "for_loop"},
    {"'a: for x in y {}", "for_loop"},
    {"if a {}", "if"},
    {"if a {} else if b {} else {}", "if"},
    {"if let Some(x) = y {}", "if"},
    {"if let Some(x) = y && x > 1 {}", "if"},
    {"if a == b { 1 } else { 2 }", "if"},
    {"a[0]", "index"},
    {"a[1..]", "index"},
    {"m[\"k\"][i]", "index"},
    {"_", "infer"},
    {"let Some(x) = y", "let"},
    {"let 1..=5 = n", "let"},
    {"let x = a == b", "let"},
    {"1", "lit"},
    {"\"s\"", "lit"},
    {"true", "lit"},
    {"false", "lit"},
    {"'c'", "lit"},
    {"1.5", "lit"},
    {"b\"x\"", "lit"},
    {"loop {}", "loop"},
    {"'a: loop { break 'a; }", "loop"},
    {"m!(x)", "macro"},
    {"vec![1, 2]", "macro"},
    {"a::b! {}", "macro"},
    {"::std::format!(\"{}\", x)", "macro"},
    {"match x { 1 => a, _ => {} }", "match"},
    {"match x { A | B if c => { 1 } C => 2, }", "match"},
    {"match x { A => unsafe { a } B => if c { d } else { e } _ => () }",
     "match"},
    {"match x {}", "match"},
    {"match x { A => loop {} B => while c {} C => for i in v {} D => const {} "
     "E => try {} F => async move {} G => async {} H => match y {} _ => () }",
     "match"},
    {"match x { #[cfg(a)] A => 1, _ => 2 }", "match"},
    {"x.f()", "method_call"},
    {"x.f::<T>(1)", "method_call"},
    {"x.collect::<Vec<_>>()", "method_call"},
    {"a.b().c(d)", "method_call"},
    {"\"s\".len()", "method_call"},
    {"vec![1].len()", "method_call"},
    {"(a)", "paren"},
    {"(a + b)", "paren"},
    {"((x))", "paren"},
    {"a", "path"},
    {"a::b", "path"},
    {"::a::b", "path"},
    {"Vec::<u8>::new", "path"},
    {"<T as Trait>::f", "path"},
    {"<Vec<u8>>::new", "path"},
    {"<T>::C", "path"},
    {"<T as Trait<U>>::f", "path"},
    {"<<T as A>::B as C>::d", "path"},
    {"self", "path"},
    {"Self::X", "path"},
    {"crate::x", "path"},
    {"r#as", "path"},
    {"DisplayFromStr", "path"},
    {"a..b", "range"},
    {"..", "range"},
    {"a..", "range"},
    {"..b", "range"},
    {"..=b", "range"},
    {"a..=b", "range"},
    {"0..n.len()", "range"},
    {"a + 1..b * 2", "range"},
    {"&x", "reference"},
    {"&mut x", "reference"},
    {"&&x", "reference"},
    {"&*x", "reference"},
    {"&x.y", "reference"},
    {"&raw", "reference"},
    {"[0; 3]", "repeat"},
    {"[x; N * 2]", "repeat"},
    {"return", "return"},
    {"return x + 1", "return"},
    {"S { a, b: 1, ..base }", "struct"},
    {"S {}", "struct"},
    {"S::<T> {}", "struct"},
    {"a::S { 0: x, 1: y }", "struct"},
    {"<T as Trait>::Assoc { a }", "struct"},
    {"S { ..Default::default() }", "struct"},
    {"S { #[cfg(a)] a, }", "struct"},
    {"x?", "try"},
    {"f(x)?", "try"},
    {"x.await?", "try"},
    {"try { x }", "try_block"},
    {"()", "tuple"},
    {"(a,)", "tuple"},
    {"(a, b)", "tuple"},
    {"(a, b,)", "tuple"},
    {"-x", "unary"},
    {"!x", "unary"},
    {"*x", "unary"},
    {"-1", "unary"},
    {"!!x", "unary"},
    {"- -x", "unary"},
    {"-x.y", "unary"},
    {"-x?", "unary"},
    {"!f()", "unary"},
    {"unsafe { f() }", "unsafe"},
    {"&raw const x", "verbatim"},
    {"&raw mut x", "verbatim"},
    {"while a {}", "while"},
    {"while let Some(x) = it.next() {}", "while"},
    {"'a: while x {}", "while"},
    {"yield", "yield"},
    {"yield x", "yield"},
    {"#[cfg(x)] a + b", "binary"},
    {"#[a] #[b] f()", "call"},
};

// The word describes only the outermost node, which is how the table pins precedence. `-x as i64`
// must be a cast because the minus binds tighter than `as`, while `x as u8 + 1` must be binary
// because `as` binds tighter than `+`.
TEST(ParseExpr, ClassifiesTheOutermostExpression) {
  for (const KindCase& c : kKindCases) {
    SCOPED_TRACE(c.source);
    Outcome out = parse(c.source);
    ASSERT_TRUE(out.ok) << out.error.text;
    EXPECT_EQ(word_of(out), c.word);
    // The whole source has to come back, leading attributes included: `#[cfg(x)] a + b` is binary,
    // yet its tokens start at the `#`. The expected side goes through normalized because the
    // table's own spacing need not match what text_of prints.
    EXPECT_EQ(text_of(out.expr.tokens), normalized(c.source));
    EXPECT_EQ(out.rest, "");
  }
}

TEST(ParseExpr, TableCoversEveryKindWord) {
  std::vector<std::string> missing;
  // Walks the enum by number, which relies on the values running from zero without gaps and on
  // Yield being the last one. A kind added after Yield would not be visited, so the bound has to
  // move with it.
  for (int k = 0; k <= static_cast<int>(ExprKind::Yield); ++k) {
    std::string_view word = expr_kind_word(static_cast<ExprKind>(k));
    if (word == "group") continue;  // needs an invisible group; see below
    bool found = false;
    for (const KindCase& c : kKindCases) found = found || word == c.word;
    if (!found) missing.emplace_back(word);
  }
  // The streamed message is evaluated only when the check fails, so front() is not reached on an
  // empty vector. Only the first missing word is printed; the others show up once it has a row.
  EXPECT_TRUE(missing.empty()) << missing.front();
}

// Pins the spelling of some words directly, in particular that kinds of two words are joined with
// an underscore.
TEST(ParseExpr, KindWords) {
  EXPECT_EQ(expr_kind_word(ExprKind::MethodCall), "method_call");
  EXPECT_EQ(expr_kind_word(ExprKind::ForLoop), "for_loop");
  EXPECT_EQ(expr_kind_word(ExprKind::TryBlock), "try_block");
  EXPECT_EQ(expr_kind_word(ExprKind::Verbatim), "verbatim");
}

// One row of the stopping table: the source, the part that must be taken and the part that must be
// left. Here expr and rest together make up the source.
struct EndCase {
  const char* source;
  const char* expr;
  const char* rest;
  // Selects parse_expr_no_struct, where a brace after a path is not read as a struct literal. `x
  // {}` appears with both values: with true the parser takes `x` and leaves `{}`, with false it
  // takes the whole as a literal. Parentheses lift the restriction, so `(S {})` is still taken
  // with true.
  bool no_struct;
};

// Where the expression stops: the tokens it takes and those it leaves.
const EndCase kEndCases[] = {
    {"|a, b| a + b, c", "|a, b| a + b", ", c", false},
    {"|| a, b", "|| a", ", b", false},
    {"f(a, b), c", "f(a, b)", ", c", false},
    {"a < b, c", "a < b", ", c", false},
    {"a, b", "a", ", b", false},
    {"a,", "a", ",", false},
    {"x => y", "x", "=> y", false},
    {"x -> y", "x", "-> y", false},
    {"x ! y", "x", "! y", false},
    {"a ..= b, c", "a ..= b", ", c", false},
    {"a ... b, c", "a ... b", ", c", false},
    {"x == y => z", "x == y", "=> z", false},
    {"f(x); y", "f(x)", "; y", false},
    {"\"A\" no_default", "\"A\"", "no_default", false},
    {"1 2", "1", "2", false},
    {"a.b c", "a.b", "c", false},
    {"a = b, c", "a = b", ", c", false},
    {"x as u8, y", "x as u8", ", y", false},
    {"x as Vec<u8>, y", "x as Vec<u8>", ", y", false},
    {"<T as Trait>::f, x", "<T as Trait>::f", ", x", false},
    {"Vec::<u8>::new(), x", "Vec::<u8>::new()", ", x", false},
    {"x.f::<T>(), y", "x.f::<T>()", ", y", false},
    {"x.0.1, y", "x.0.1", ", y", false},
    {"m!(a, b), c", "m!(a, b)", ", c", false},
    {"S { a }, x", "S { a }", ", x", false},
    {"x.., y", "x..", ", y", false},
    {"return, x", "return", ", x", false},
    {"break; x", "break", "; x", false},
    {"async move {}, x", "async move {}", ", x", false},
    {"'a: loop {} x", "'a: loop {}", "x", false},
    {"if x {} else {}, y", "if x {} else {}", ", y", false},
    {"let x = a && b, c", "let x = a && b", ", c", false},
    // Struct literals against blocks: after `if` the brace is the block.
    {"if s == S { a } {}", "if s == S { a }", "{}", false},
    {"if S {} {}", "if S {}", "{}", false},
    {"if (S {}) == s {}", "if (S {}) == s {}", "", false},
    {"x {}", "x", "{}", true},
    {"x == S {}", "x == S", "{}", true},
    {"0..n {}", "0..n", "{}", true},
    {"a.. {}", "a..", "{}", true},
    {"(S {}) {}", "(S {})", "{}", true},
    {"let Some(x) = s {}", "let Some(x) = s", "{}", true},
    {"|x| x {}", "|x| x", "{}", true},
    {"x {}", "x {}", "", false},
};

// Checks both sides of the cut, since either alone could hide tokens that were dropped or counted
// twice. For `x == S {}` without struct literals the expression is `x == S` and the rest is `{}`.
TEST(ParseExpr, StopsWhereTheExpressionEnds) {
  for (const EndCase& c : kEndCases) {
    SCOPED_TRACE(c.source);
    Outcome out = parse(c.source, c.no_struct);
    ASSERT_TRUE(out.ok) << out.error.text;
    EXPECT_EQ(text_of(out.expr.tokens), normalized(c.expr));
    EXPECT_EQ(out.rest, normalized(c.rest));
  }
}

TEST(ParseExpr, KeepsTheConsumedTokensWithTheirSpans) {
  TokenStream tokens = tokens_of("a.f::<T>(1) + b, rest");
  Outcome out = parse_tokens(tokens);
  ASSERT_TRUE(out.ok);
  // Eleven top-level tokens come before the comma: `a`, `.`, `f`, two colons, `<`, `T`, `>`, the
  // group `(1)`, `+` and `b`. Each colon is a token of its own, and a group counts as one whatever
  // it holds.
  TokenStream expected(tokens.begin(), tokens.begin() + 11);
  ASSERT_EQ(out.expr.tokens.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Compares token by token rather than as text, because printed text would be equal even if the
    // spans had been lost. The stream is lexed here and passed to parse_tokens so that the
    // originals remain at hand.
    EXPECT_TRUE(tokens_identical(out.expr.tokens[i], expected[i])) << i;
  }
}

TEST(ParseExpr, InvisibleGroups) {
  // An interpolated fragment is one operand; its contents are not read.
  TokenStream fragment = tokens_of("a + b");
  TokenStream alone = {make_group(Delimiter::None, fragment)};
  EXPECT_EQ(word_of(parse_tokens(alone)), "group");

  // `Vec<u8>` does not parse as an expression by itself, so this succeeds only if the group is
  // taken without looking inside.
  TokenStream type_inside = {make_group(Delimiter::None, tokens_of("Vec<u8>"))};
  EXPECT_EQ(word_of(parse_tokens(type_inside)), "group");

  // Postfix and binary operators apply to the group as a whole, so it serves as the base of `.x`
  // here and as the left operand of `*` below.
  TokenStream with_field = {make_group(Delimiter::None, fragment),
                            make_punct('.'), make_ident("x")};
  EXPECT_EQ(word_of(parse_tokens(with_field)), "field");

  TokenStream in_binary = {make_group(Delimiter::None, fragment),
                           make_punct('*'), make_literal("2")};
  EXPECT_EQ(word_of(parse_tokens(in_binary)), "binary");

  // A forwarded `$p:path` as the trait of a qualified path.
  TokenStream qualified = tokens_of("<u8 as >::N");
  // The lexed tokens start `<`, `u8`, `as`, `>`, so offset 3 puts the group between `as` and `>`,
  // where the trait belongs.
  qualified.insert(qualified.begin() + 3,
                   make_group(Delimiter::None, tokens_of("crate::Tr")));
  Outcome assoc = parse_tokens(qualified);
  EXPECT_EQ(word_of(assoc), "path");
  EXPECT_EQ(assoc.rest, "");

  // A forwarded `$l:lifetime` as a label and as the target of a jump.
  TokenStream label = {make_group(Delimiter::None, tokens_of("'a"))};
  TokenStream labelled = label;
  for (const TokenTree& t : tokens_of(": loop { break }")) {
    labelled.push_back(t);
  }
  // Copies the loop's body, appends the label group and a literal, and stores the result as the
  // new children. The stream then reads `'a: loop { break 'a 1 }`, with both labels wrapped in
  // invisible groups.
  TokenStream body = labelled.back().children.stream();
  body.push_back(label[0]);
  body.push_back(make_literal("1"));
  labelled.back().children = store_tokens(body);
  Outcome loop = parse_tokens(labelled);
  EXPECT_EQ(word_of(loop), "loop");
  EXPECT_EQ(loop.rest, "");
  TokenStream jump = tokens_of("continue");
  jump.push_back(label[0]);
  Outcome continued = parse_tokens(jump);
  EXPECT_EQ(word_of(continued), "continue");
  // The kind alone would not prove that the label was accepted, as a bare `continue` has the same
  // word. The empty rest shows that the group was consumed as the target.
  EXPECT_EQ(continued.rest, "");
}

// At "call site": the error is at the end of the input.
const ParseErrorCase kErrorCases[] = {
    {"", "unexpected end of input, expected expression", "call site"},
    {", a", "expected expression", "1:1"},
    {"=> a", "expected expression", "1:1"},
    {"fn", "expected expression", "1:1"},
    {"a <", "unexpected end of input, expected expression", "call site"},
    {"(a b)", "expected `,`", "1:4"},
    {"f(a b)", "expected `,`", "1:5"},
    {"[a; b c]", "unexpected token", "1:7"},
    {"a[]", "unexpected end of input, expected expression", "1:2"},
    {"a < b < c", "comparison operators cannot be chained", "1:7"},
    {"a == b != c", "comparison operators cannot be chained", "1:8"},
    {"if a", "unexpected end of input, expected `{`", "call site"},
    {"if a {} else b", "expected `{`", "1:14"},
    {"x.", "unexpected end of input, expected identifier or integer",
     "call site"},
    {"x.\"s\"", "expected identifier or integer", "1:3"},
    {"x.1e3", "expected identifier or integer", "1:3"},
    {"x.0u8", "expected identifier or integer", "1:3"},
    {"match x { 1 }", "unexpected end of input, expected `=>`", "1:9"},
    {"match x { 1 => a b }", "expected `,`", "1:18"},
    {"match x { => a }", "expected pattern", "1:11"},
    {"S { a b }", "expected `,`", "1:7"},
    {"S { 0 }", "unexpected end of input, expected `:`", "1:3"},
    {"S { +a }", "expected identifier", "1:5"},
    {"|a", "unexpected end of input, expected `|`", "call site"},
    {"|x| -> u8 x", "expected `{`", "1:11"},
    {"unsafe x", "expected `{`", "1:8"},
    {"try x", "expected expression", "1:1"},
    {"match x { A => const x }", "expected `{`", "1:22"},
    {"'a: x", "expected loop or block", "1:5"},
    {"let x", "unexpected end of input, expected `=`", "call site"},
    {"for x y", "unexpected end of input, expected `in`", "call site"},
    {"a..=", "unexpected end of input, expected expression", "call site"},
    {"x.f::<T>", "unexpected end of input, expected `(`", "call site"},
};

// Positions are line and column. In `a < b < c` the second operator is at 1:7. When input runs out
// inside a group, the error points at that group, so `a[]` reports 1:2, whereas running out at the
// top level reports the call site.
TEST(ParseExpr, Errors) {
  expect_parse_errors(kErrorCases,
                      [](TokenSlice tokens, DiagnosticMessage& error) {
                        Outcome out = parse_tokens(tokens);
                        // The message is copied out because the Outcome ends with the lambda; the
                        // returned flag tells the helper whether the parse was accepted.
                        error = out.error;
                        return out.ok;
                      });
}

// Checks the kind as well as the text, so that an ordinary syntax error at some depth does not
// pass for the depth limit.
void expect_too_deep(const Outcome& out) {
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.error.kind, DiagnosticKind::TooDeep);
  EXPECT_EQ(out.error.text, message_text(MessageId::TooDeep));
}

TEST(ParseExpr, HostileNestingIsReportedNotRecursedInto) {
  // Deep enough that a parser using stack frames for every level, with no limit, would risk
  // exhausting the stack instead of returning an error.
  constexpr int kDeep = 100000;
  // Operators and operands that contain a further expression.
  const char* const kRepeated[] = {"- ",     "!",     "&",   "*",
                                   "a = ",   "|x| ",  ".. ", "return ",
                                   "break ", "yield "};
  // Each unit leaves an operand still to be read, so repeating it nests one level per copy: `- `
  // gives `- - - x`. The trailing space matters for the keywords, since `returnreturn` would lex
  // as one identifier.
  for (const char* unit : kRepeated) {
    SCOPED_TRACE(unit);
    std::string source;
    for (int i = 0; i < kDeep; ++i) source += unit;
    source += "x";
    expect_too_deep(parse(source));
  }
  // Groups this deep are built directly: the lexer refuses them.
  const std::pair<Delimiter, const char*> kGroups[] = {
      {Delimiter::Parenthesis, ""},
      {Delimiter::Bracket, ""},
      {Delimiter::Parenthesis, "f"},
      {Delimiter::Bracket, "a"},
  };
  // The four pairs reach different paths: parenthesized expressions, array literals, call
  // arguments such as `f(f(x))` and index operands such as `a[a[x]]`.
  for (const auto& [delimiter, prefix] : kGroups) {
    SCOPED_TRACE(prefix);
    TokenStream tokens = nested(delimiter, kDeep, prefix);
    expect_too_deep(parse_tokens(tokens));
  }
  // `S { x: S { x: ... } }`.
  TokenStream tokens = {make_ident("x")};
  // Wraps from the inside out again: `x` becomes `S { x: x }`, then `S { x: S { x: x } }`. The old
  // tokens are moved into the field first, and the vector of moved-from elements is cleared before
  // it takes the new level.
  for (int i = 0; i < kDeep; ++i) {
    TokenStream field = {make_ident("x"), make_punct(':')};
    for (TokenTree& t : tokens) field.push_back(std::move(t));
    TokenTree body = make_group(Delimiter::Brace, std::move(field));
    tokens.clear();
    tokens.push_back(make_ident("S"));
    tokens.push_back(std::move(body));
  }
  expect_too_deep(parse_tokens(tokens));
}

// The counterpart of the depth test: the limit must leave room for ordinary code. One hundred
// copies of `(-` nest 200 levels, alternating parentheses and negation, with a parenthesis
// outermost.
TEST(ParseExpr, ModerateNestingIsFine) {
  std::string source;
  for (int i = 0; i < 100; ++i) source += "(-";
  source += "x";
  for (int i = 0; i < 100; ++i) source += ")";
  Outcome out = parse(source);
  ASSERT_TRUE(out.ok) << out.error.text;
  EXPECT_EQ(word_of(out), "paren");

  std::string chain = "a";
  // Length is not depth. The chain has 1001 operands joined by `+`, each after the first with a
  // method call and an index, yet nothing in it nests deeply, so it must not count against the
  // limit.
  for (int i = 0; i < 1000; ++i) chain += " + a.b()[0]";
  out = parse(chain);
  ASSERT_TRUE(out.ok) << out.error.text;
  EXPECT_EQ(word_of(out), "binary");
}

}  // namespace
}  // namespace quillon

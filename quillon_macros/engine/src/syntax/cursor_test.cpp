/*
 * Checks the cursor's lookahead, consumption and error recording, then the depth guard, on token
 * streams that are lexed from source text or built by hand where invisible groups or deep nesting
 * are needed. Many expectations use token indices, so changing a source string means recounting
 * them. Once a context has recorded an error it keeps it, which is why cases that expect a
 * different outcome start with a new context.
 */
#include "syntax/cursor.hpp"

#include <gtest/gtest.h>

#include "tokens/lexer.hpp"
#include "utils/standard_strings.hpp"

namespace quillon {
namespace {

TokenStream spanned(std::string_view source) {
  SourceMap spans;
  TokenStream out;
  // A lexing failure is reported with its source but does not stop the test.
  EXPECT_TRUE(lex(source, spans, out)) << source;
  return out;
}

TEST(Cursor, OperatorsNeedJointSpacing) {
  // Token indices: a 0, the joint colons 1 and 2, b 3, the lone colons 4 and 5, c 6, the three
  // puncts of ..= 7 to 9, 'x 10 and 11, & 12, 'y 13 and 14.
  TokenStream tokens = spanned("a::b : : c ..= 'x &'y");
  ParseContext context;
  Cursor c(tokens, context);
  EXPECT_FALSE(c.peek_op("::"));
  EXPECT_TRUE(c.peek_op("::", 1));
  // The third place holds b, which is no punct.
  EXPECT_FALSE(c.peek_op(":::", 1));
  EXPECT_TRUE(c.peek_op(":", 4));
  EXPECT_FALSE(c.peek_op("::", 4));  // `: :` is two alone puncts
  EXPECT_TRUE(c.peek_op("..=", 7));
  EXPECT_FALSE(c.peek_op("..=", 8));
  EXPECT_TRUE(c.peek_lifetime(10));
  EXPECT_FALSE(c.peek_lifetime(11));
  EXPECT_TRUE(c.peek_lifetime(13));
  EXPECT_FALSE(c.peek_op("..=", 100));

  TokenStream taken;
  // The cursor is at a, so this must neither move nor append; the count of 4 below relies on it.
  EXPECT_FALSE(c.eat_op("::", &taken));
  EXPECT_TRUE(c.eat_ident("a", &taken));
  EXPECT_TRUE(c.eat_op("::", &taken));
  EXPECT_FALSE(c.eat_punct(':'));
  EXPECT_TRUE(c.eat_ident("b"));
  EXPECT_TRUE(c.eat_punct(':', &taken));
  // These are a and three colons; b was eaten without an output stream.
  ASSERT_EQ(taken.size(), 4u);
  EXPECT_TRUE(taken[1].is_joint());
  EXPECT_EQ(c.position(), 5u);

  // A range views the cursor's tokens where they are.
  TokenSlice range = c.range(1, 3);
  EXPECT_TRUE(range.same_as(TokenSlice(tokens).sub(1, 3)));
  EXPECT_TRUE(c.range(3, 1).empty());
  // The end is clamped from 99 to 15, leaving 3 tokens.
  EXPECT_EQ(c.range(12, 99).size(), tokens.size() - 12);
}

// A `$l:lifetime` fragment reaches a macro as an invisible group holding the
// lifetime, possibly several groups deep after more than one forwarding.
TEST(Cursor, LifetimesInInvisibleGroups) {
  TokenStream lifetime = spanned("'a");
  TokenStream once{make_group(Delimiter::None, lifetime, 7)};
  // Index 0 holds one layer and index 1 two. Indices 2 to 4 are groups that must be refused: a
  // lone identifier, two lifetimes and nothing. The bare lifetime pushed next sits at 5 and 6,
  // with x at 7.
  TokenStream tokens{once[0], make_group(Delimiter::None, once, 8),
                     make_group(Delimiter::None, spanned("a"), 9),
                     make_group(Delimiter::None, spanned("'a 'b"), 10),
                     make_group(Delimiter::None, {}, 11)};
  for (const TokenTree& t : spanned("'c x")) tokens.push_back(t);
  ParseContext context;
  Cursor c(tokens, context);
  EXPECT_TRUE(c.peek_lifetime(0));
  EXPECT_TRUE(c.peek_lifetime(1));
  EXPECT_FALSE(c.peek_lifetime(2));
  EXPECT_FALSE(c.peek_lifetime(3));
  EXPECT_FALSE(c.peek_lifetime(4));
  EXPECT_TRUE(c.peek_lifetime(5));
  EXPECT_EQ(c.lifetime_size(0), 1u);
  EXPECT_EQ(c.lifetime_size(5), 2u);
  EXPECT_EQ(c.lifetime_size(7), 0u);

  TokenStream taken;
  EXPECT_TRUE(c.eat_lifetime(&taken));
  EXPECT_TRUE(c.eat_lifetime(&taken));
  EXPECT_FALSE(c.eat_lifetime(&taken));
  ASSERT_EQ(taken.size(), 2u);
  // The spans show that the outer groups are copied whole: the second is 8, the wrapper, and not
  // the 7 of the group inside it.
  EXPECT_EQ(taken[0].span, 7u);
  EXPECT_EQ(taken[1].span, 8u);
  // Jumps over the refused groups at 2 to 4. The bare lifetime then adds two tokens, making 4.
  c.reset(5);
  EXPECT_TRUE(c.eat_lifetime(&taken));
  EXPECT_EQ(taken.size(), 4u);
  EXPECT_TRUE(c.peek_ident("x"));
}

TEST(Cursor, ErrorsPointAtTheCurrentTokenOrTheEnd) {
  TokenStream tokens = spanned("x (y)");
  ParseContext context;
  Cursor c(tokens, context);
  EXPECT_FALSE(c.fail_expected("`,`"));
  EXPECT_TRUE(context.failed);
  EXPECT_EQ(context.error.text, "expected `,`");
  EXPECT_EQ(context.error.span.start, tokens[0].span);
  EXPECT_EQ(context.error.span.end, tokens[0].span);

  // Only the first error of a parse is kept.
  EXPECT_FALSE(c.fail(MessageId::UnexpectedToken));
  EXPECT_EQ(context.error.text, "expected `,`");

  // The first context already holds an error and would ignore the next one.
  ParseContext inner_context;
  Cursor outer(tokens, inner_context);
  outer.next();
  Cursor inner = outer.enter(tokens[1]);
  inner.next();
  ASSERT_TRUE(inner.at_end());
  EXPECT_EQ(inner.remaining(), 0u);
  EXPECT_FALSE(inner.fail_expected("`)`"));
  EXPECT_EQ(inner_context.error.text, "unexpected end of input, expected `)`");
  // At the end of the inner cursor the error takes the span of the parenthesised group it was
  // entered from.
  EXPECT_EQ(inner_context.error.span.start, tokens[1].span);

  ParseContext top;
  TokenStream empty;
  Cursor at_top(empty, top);
  // The given span is used even though this cursor is at its end, where the current span would be
  // the call site.
  at_top.fail_at(MessageId::UnexpectedToken, SpanRange{4, 9});
  EXPECT_EQ(top.error.span.start, 4u);
  EXPECT_EQ(top.error.span.end, 9u);
  EXPECT_EQ(at_top.current_span().start, kCallSite);
}

// A recursive parser over nested parentheses, as the real parsers are built.
bool parse_nested(Cursor& c) {
  // The guard lives until the call returns, so depth equals the number of nested calls in
  // progress.
  DepthGuard guard(c);
  if (!guard.ok()) return false;
  while (!c.at_end()) {
    const TokenTree& t = c.next();
    if (t.is_group()) {
      Cursor inner = c.enter(t);
      if (!parse_nested(inner)) return false;
    }
  }
  return true;
}

TEST(DepthGuard, TooDeepInputGivesTheTooDeepError) {
  TokenStream deep{make_ident("x", 1)};
  // The identifier ends up inside kMaxNesting + 5 groups. Reaching it would take one call more
  // than that, so the limit is hit first.
  for (int i = 0; i < kMaxNesting + 5; ++i) {
    TokenStream wrap;
    wrap.push_back(make_group(Delimiter::Parenthesis, std::move(deep),
                              static_cast<SpanId>(100 + i)));
    deep = std::move(wrap);
  }
  ParseContext context;
  Cursor c(deep, context);
  EXPECT_FALSE(parse_nested(c));
  EXPECT_TRUE(context.failed);
  EXPECT_EQ(context.error.kind, DiagnosticKind::TooDeep);
  EXPECT_EQ(context.error.text, message_text(MessageId::TooDeep));
  EXPECT_EQ(context.depth, 0);  // guards unwound

  // Shallow input passes and leaves the counter balanced.
  TokenStream shallow = spanned("((a) [b {c}])");
  // The context above stays failed, so the check for no error needs its own.
  ParseContext ok_context;
  Cursor ok(shallow, ok_context);
  EXPECT_TRUE(parse_nested(ok));
  EXPECT_FALSE(ok_context.failed);
  EXPECT_EQ(ok_context.depth, 0);
}

TEST(DepthGuard, AnEarlierErrorWins) {
  TokenStream tokens = spanned("a");
  ParseContext context;
  Cursor c(tokens, context);
  c.fail(MessageId::ChainedComparison);
  // Sets the depth to the limit by hand, so a single guard goes over it without nested input.
  context.depth = kMaxNesting;
  DepthGuard guard(c);
  EXPECT_FALSE(guard.ok());
  EXPECT_EQ(context.error.text, "comparison operators cannot be chained");
  // The guard still refuses, but leaves both the text and the kind of the earlier error alone.
  EXPECT_NE(context.error.kind, DiagnosticKind::TooDeep);
}

}  // namespace
}  // namespace quillon

/*
 * Pins down how diagnostics are built, joined and turned into compile_error invocations. The
 * rendering tests make messages, turn them into tokens and pass these to expect_invocation(),
 * which compares eight token trees from a given index with the message they came from. Others
 * search a token stream for invocations, or drive the lexer and the type parser into errors and
 * follow those through the renderer. The last test covers the message list and its keys without
 * rendering tokens.
 */
#include "diagnostics/diagnostic.hpp"

#include <gtest/gtest.h>

#include "syntax/parse.hpp"
#include "tokens/compile_error.hpp"
#include "tokens/lexer.hpp"
#include "tokens/printer.hpp"
#include "tools/recognise.hpp"
#include "utils/standard_strings.hpp"

namespace quillon {
namespace {

// Checks that `tokens[at..at + 8)` is one invocation for `message`.
void expect_invocation(TokenSlice tokens, std::size_t at,
                       const DiagnosticMessage& message) {
  // Guards the reads of t[0] to t[7] below. A failed ASSERT leaves only this helper, so the
  // calling test goes on with its next statement.
  ASSERT_GE(tokens.size(), at + 8);
  const TokenTree* t = &tokens[at];
  EXPECT_TRUE(t[0].is_punct(':') && t[0].is_joint());
  EXPECT_TRUE(t[1].is_punct(':') && !t[1].is_joint());
  EXPECT_TRUE(t[2].is_ident("core"));
  EXPECT_TRUE(t[3].is_punct(':') && t[3].is_joint());
  EXPECT_TRUE(t[4].is_punct(':') && !t[4].is_joint());
  EXPECT_TRUE(t[5].is_ident("compile_error"));
  EXPECT_TRUE(t[6].is_punct('!') && !t[6].is_joint());
  // The seven trees before the braces carry the start of the span, while the brace group and its
  // literal carry the end, so both ends of the range can be read back from the tokens.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(t[i].span, message.span.start) << i;
  ASSERT_TRUE(t[7].is_group(Delimiter::Brace));
  EXPECT_EQ(t[7].span, message.span.end);
  ASSERT_EQ(t[7].children.size(), 1u);
  const TokenTree& literal = t[7].children[0];
  EXPECT_TRUE(literal.is_literal());
  EXPECT_EQ(literal.span, message.span.end);
  Text value;
  // The literal is decoded before it is compared, so the check is on the text the user reads and
  // not on how it was escaped.
  ASSERT_TRUE(string_literal_value(literal.text, value)) << literal.text;
  EXPECT_EQ(value, message.text);
}

TEST(Diagnostic, OneMessageIsEightTokenTrees) {
  Diagnostic d = Diagnostic::single("bad field", SpanRange{3, 8});
  TokenStream out = render_diagnostic(d);
  // Two colons, `core`, two colons, `compile_error`, `!` and the brace group make eight; the
  // literal is a child of the group and is not counted.
  ASSERT_EQ(out.size(), 8u);
  expect_invocation(out, 0, d.messages[0]);
  EXPECT_EQ(print_tokens(out), ":: core :: compile_error ! { \"bad field\" }");
}

TEST(Diagnostic, QuotesBackslashesAndControlCharactersSurvive) {
  const char* texts[] = {
      "expected `skip_serializing_if = \"...\"` here",
      "path C:\\dir\\ and \\\"mixed\\\"",
      "line one\nline two\ttab\r\x01",
  };
  for (const char* text : texts) {
    DiagnosticMessage m{Text(std::string_view(text)), SpanRange::of(4)};
    TokenStream out;
    append_compile_error(out, m);
    expect_invocation(out, 0, m);
    // The printed invocation is valid source with the same literal.
    TokenStream again;
    DiagnosticMessage error;
    ASSERT_TRUE(lex_with_span(print_tokens(out), 0, again, &error))
        << error.text;
    ASSERT_EQ(again.size(), 8u);
    // Compares the raw literals, escapes included, so printing and lexing again must not change
    // even their spelling.
    EXPECT_EQ(again[7].children[0].text, out[7].children[0].text);
  }
}

TEST(Diagnostic, MessagesRenderAsConsecutiveInvocationsInOrder) {
  Diagnostic d = Diagnostic::single("first", SpanRange::of(1));
  Diagnostic rest = Diagnostic::single("second", SpanRange{2, 5});
  rest.append(Diagnostic::single("third", SpanRange::of(kCallSite)));
  d.append(std::move(rest));
  ASSERT_EQ(d.messages.size(), 3u);
  TokenStream out = render_diagnostic(d);
  ASSERT_EQ(out.size(), 24u);
  // Each message takes eight trees, so the three invocations start at 0, 8 and 16 and fill the 24.
  for (std::size_t i = 0; i < 3; ++i) {
    expect_invocation(out, i * 8, d.messages[i]);
  }

  // append_compile_error adds to what is already there.
  TokenStream prefixed{make_ident("x")};
  append_compile_error(prefixed, d.messages[0]);
  // The identifier keeps index 0, so the invocation starts at 1 and the total is 1 + 8 = 9.
  ASSERT_EQ(prefixed.size(), 9u);
  expect_invocation(prefixed, 1, d.messages[0]);
}

// What the renderer writes, found again among other tokens, with the
// messages' texts and both ends of their spans.
TEST(Diagnostic, CompileErrorsInFindsWhatTheRendererWrote) {
  Diagnostic d = Diagnostic::single("first \"quoted\"", SpanRange{2, 5});
  d.append(Diagnostic::single("second\nline", SpanRange::of(kCallSite)));
  TokenStream out{make_ident("struct"), make_ident("S"), make_punct(';')};
  TokenStream rendered = render_diagnostic(d);
  // The first eight trees go between `S` and `;` and the other eight after the `;`, which gives 3
  // + 16 = 19 trees. The search therefore has to step over other tokens both before and between
  // the invocations.
  out.insert(out.begin() + 2, rendered.begin(), rendered.begin() + 8);
  out.insert(out.end(), rendered.begin() + 8, rendered.end());

  std::vector<DiagnosticMessage> found = compile_errors_in(out);
  ASSERT_EQ(found.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(found[i].text, d.messages[i].text) << i;
    EXPECT_EQ(found[i].span.start, d.messages[i].span.start) << i;
    EXPECT_EQ(found[i].span.end, d.messages[i].span.end) << i;
  }
}

TEST(Diagnostic, CompileErrorsInPassesOverLookalikes) {
  // Each entry breaks the pattern in one place: a colon missing, another crate name, other
  // delimiters, or contents that are not exactly one string literal. The last one stops after `!`,
  // so the search must also cope with tokens that end before the group.
  const char* lookalikes[] = {
      ": core :: compile_error ! { \"x\" }",
      ":: core : compile_error ! { \"x\" }",
      ":: std :: compile_error ! { \"x\" }",
      ":: core :: compile_error ! ( \"x\" )",
      ":: core :: compile_error ! { x }",
      ":: core :: compile_error ! { 1 }",
      ":: core :: compile_error ! { \"a\" \"b\" }",
      ":: core :: compile_error ! { }",
      ":: core :: compile_error !",
  };
  for (const char* source : lookalikes) {
    TokenStream tokens;
    ASSERT_TRUE(lex_with_span(source, 1, tokens, nullptr)) << source;
    EXPECT_TRUE(compile_errors_in(tokens).empty()) << source;
  }
}

// The lexer and the parsers report nesting too deep as the same kind of
// message; it becomes a diagnostic as it is and renders like any other.
TEST(Diagnostic, TooDeepIsOneKindFromLexerAndParser) {
  // One group more than the limit, so the lexer itself has to refuse the source.
  std::string deep_source = std::string(kMaxNesting + 1, '(') + "x" +
                            std::string(kMaxNesting + 1, ')');
  SourceMap spans;
  TokenStream tokens;
  DiagnosticMessage lex_error;
  ASSERT_FALSE(lex(deep_source, spans, tokens, &lex_error));
  EXPECT_EQ(lex_error.kind, DiagnosticKind::TooDeep);

  // Exactly kMaxNesting groups still lex, so the error that follows comes from the type parser and
  // not from the lexer.
  std::string deep_type =
      std::string(kMaxNesting, '(') + "u8" + std::string(kMaxNesting, ')');
  tokens.clear();
  ASSERT_TRUE(lex(deep_type, spans, tokens));
  Type type;
  DiagnosticMessage parse_error;
  ASSERT_FALSE(parse_type_from(tokens, type, &parse_error));
  EXPECT_EQ(parse_error.kind, DiagnosticKind::TooDeep);
  EXPECT_EQ(parse_error.text, message_text(MessageId::TooDeep));

  // The counter-case: a lone comma is a plain syntax error, which shows that the parser does not
  // report each failure as TooDeep.
  DiagnosticMessage syntax_error;
  ASSERT_FALSE(parse_type_from(TokenStream{make_punct(',', Spacing::Alone, 9)},
                               type, &syntax_error));
  EXPECT_EQ(syntax_error.kind, DiagnosticKind::Error);

  for (const DiagnosticMessage* error : {&lex_error, &parse_error}) {
    Diagnostic d = diagnostic_of(*error);
    ASSERT_EQ(d.messages.size(), 1u);
    EXPECT_EQ(d.messages[0].kind, DiagnosticKind::TooDeep);
    EXPECT_EQ(d.messages[0].text, error->text);
    EXPECT_EQ(d.messages[0].span.start, error->span.start);
    EXPECT_EQ(d.messages[0].span.end, error->span.end);
    TokenStream out = render_diagnostic(d);
    ASSERT_EQ(out.size(), 8u);
    // Checked against the error as it was first reported, not against the copy in `d`, so a change
    // made on the way into the diagnostic would show.
    expect_invocation(out, 0, *error);
  }
}

TEST(Diagnostic, EmptyOnSuccessAndTrueWhenFailed) {
  Diagnostic none;
  EXPECT_TRUE(none.ok());
  EXPECT_FALSE(none.failed());
  EXPECT_FALSE(none);
  Diagnostic one = Diagnostic::single("boom", SpanRange::of(3));
  EXPECT_TRUE(one.failed());
  EXPECT_TRUE(one);
  // Appending copies the messages: both diagnostics stay usable.
  Diagnostic both = Diagnostic::unplaced("first");
  both.append(one);
  ASSERT_EQ(both.messages.size(), 2u);
  EXPECT_EQ(both.messages[1].text, "boom");
  EXPECT_EQ(one.messages.size(), 1u);
  // Locations are put in front, so the last one given is the outermost.
  Diagnostic located =
      Diagnostic::unplaced("bad").at_location("inner").at_location("outer");
  // at_location() returns a reference to the temporary, which dies at the end of that statement,
  // so `located` has to be an object of its own for `keys` to refer into.
  const TextList& keys = located.messages[0].locations;
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0], "outer");
  EXPECT_EQ(keys[1], "inner");
  // The keys show because the message was never placed; after place() the same call would return
  // just "bad".
  EXPECT_EQ(located.messages[0].rendered_text(), "bad at outer/inner");
}

}  // namespace
}  // namespace quillon

/*
 * These tests expand templates through both forms of quote and check the resulting tokens by
 * printed text and by span. Inputs come from spanned(), which lexes a snippet with a chosen span
 * number, so a token's origin can be read from its span afterwards. The first half uses templates
 * given as text, and the second uses static QuoteTemplate objects, whose lexed tokens outlast a
 * call. For those the tests compare both forms, repeat calls after success and after failure, and
 * let several threads race on the first use.
 */
#include "tokens/quote.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tokens/lexer.hpp"
#include "tokens/printer.hpp"
#include "utils/standard_strings.hpp"

namespace quillon {
namespace {

// A source that does not lex marks the test as failed but does not stop it, so the caller still
// gets a stream, possibly a partial one.
TokenStream spanned(std::string_view source, SpanId span) {
  TokenStream out;
  EXPECT_TRUE(lex_with_span(source, span, out)) << source;
  return out;
}

TEST(Quote, SubstitutesBindingsAtEveryDepth) {
  TokenStream name = spanned("Point", 5);
  TokenStream params = spanned("<T: Clone>", 6);
  TokenStream out = quote(
      "impl #params ::serde::Serialize for #name { fn f() { [#name; 2] } }",
      {{"params", &params}, {"name", &name}});
  EXPECT_EQ(print_tokens(out),
            "impl < T : Clone > :: serde :: Serialize for Point { fn f () { "
            "[Point ; 2] } }");
  // Template tokens are at the call site; bound tokens keep their spans.
  EXPECT_EQ(out[0].span, kCallSite);
  // Index 1 is the `<` that params put in place of the `#params` placeholder, hence span 6 rather
  // than the call site.
  EXPECT_EQ(out[1].span, 6u);
  const TokenTree& body = out.back();
  ASSERT_TRUE(body.is_group(Delimiter::Brace));
  EXPECT_EQ(body.span, kCallSite);
  // The outer body holds `fn`, `f`, `()` and the function's braces. The last of these holds the
  // bracket group, so `#name` sits three groups deep here.
  const TokenTree& inner = body.children.back().children[0];
  ASSERT_TRUE(inner.is_group(Delimiter::Bracket));
  EXPECT_EQ(inner.children[0].span, 5u);
  EXPECT_EQ(inner.children[0].text, "Point");
}

TEST(Quote, HashBeforeAnythingButANameStays) {
  TokenStream v = spanned("x", 1);
  TokenStream out =
      quote("#[derive(Debug)] #![inner] # (#v) #\"s\"", {{"v", &v}});
  EXPECT_EQ(print_tokens(out), "# [derive (Debug)] #! [inner] # (x) # \"s\"");
}

TEST(Quote, EmptyBindingsAndExplicitSpan) {
  TokenStream empty;
  // An empty stream is a valid binding: the placeholder vanishes and only `a` and `b` remain, both
  // at span 9.
  TokenStream out = quote("a #e b", {{"e", &empty}}, 9);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].span, 9u);
  EXPECT_EQ(out[1].span, 9u);

  TokenStream into = spanned("first", 1);
  quote_into(into, "second (third)");
  ASSERT_EQ(into.size(), 3u);
  EXPECT_EQ(into[0].text, "first");
  EXPECT_TRUE(into[2].is_group(Delimiter::Parenthesis));
}

TEST(Quote, UnboundNamesAndBadTemplatesAreInternalFaults) {
  TokenStream v = spanned("x", 1);
  EXPECT_THROW(quote("fn #missing()", {{"v", &v}}), std::exception);
  // The unbound name lies two groups down, so the fault has to come out of the nested expansion
  // too.
  EXPECT_THROW(quote("{ (#missing) }"), std::exception);
  EXPECT_THROW(quote("unclosed ("), std::exception);
  EXPECT_THROW(quote("#v", {{"v", nullptr}}), std::exception);
}

// The fault keeps its message in itself: the boundary reads it after the
// call's arena is gone.
TEST(Quote, AFaultCarriesItsMessageOutOfTheArena) {
  std::string what;
  try {
    // Leaving the try block by the throw destroys the scope and then the arena before the handler
    // runs, so what() must not point into either.
    TokenArena arena;
    TokenArenaScope scope(arena);
    quote("fn #missing()");
  } catch (const std::exception& fault) {
    what = fault.what();
  }
  EXPECT_EQ(what, "quote: no binding for #missing");
  try {
    quote(std::string(2000, 'a') + " (");
  } catch (const std::exception& fault) {
    what = fault.what();
  }
  // The template alone has 2002 characters, so a length of 1023 shows that the long message is
  // cut.
  EXPECT_EQ(what.size(), 1023u);
  EXPECT_TRUE(what.starts_with("quote: template does not lex (")) << what;
}

// The lexed-once form gives exactly what lexing on every call gives, spans,
// spacing and nesting included, and a caller editing one result does not
// change the next.
TEST(Quote, LexedOnceTemplatesMatchLexingEveryCall) {
  TokenStream path = spanned(":: quillon", 3);
  TokenStream adapter = spanned("Vec<(_, u8)>", 4);
  auto both = [&](TokenStream once, TokenStream every) {
    EXPECT_TRUE(tokens_identical(once, every))
        << print_tokens(once) << " / " << print_tokens(every);
  };
  static constinit QuoteTemplate adapter_type("#path::As::<#adapter>");
  static constinit QuoteTemplate nested(
      "#[a] x::<'b> { (#path) [#adapter; 2] } # \"s\" =>");
  static constinit QuoteTemplate empty("");
  // The first round lexes each static template and the second reuses its tokens, so span 7 must
  // replace the call-site spans those tokens were lexed with.
  for (SpanId span : {kCallSite, SpanId{7}}) {
    for (const QuoteTemplate* source : {&adapter_type, &nested}) {
      both(quote(*source, {{"path", &path}, {"adapter", &adapter}}, span),
           quote(source->text(), {{"path", &path}, {"adapter", &adapter}},
                 span));
    }
    both(quote(empty, {}, span), quote("", {}, span));
  }
  static constinit QuoteTemplate serde_default("serde(default)");
  TokenStream first = quote(serde_default);
  // Both edits go to the caller's own top-level tokens. Replacing the children slice leaves the
  // shared group contents as they were, so the next expansion prints unchanged.
  first[0].text = "changed";
  first[1].children = TokenSlice();
  EXPECT_EQ(print_tokens(quote(serde_default)), "serde (default)");

  static constinit QuoteTemplate second("second (#path)");
  TokenStream into = spanned("first", 1);
  quote_into(into, second, {{"path", &path}});
  EXPECT_EQ(print_tokens(into), "first second (:: quillon)");
  EXPECT_EQ(into[2].children[0].span, 3u);
}

TEST(Quote, LexedOnceTemplatesReportFaultsOnEveryCall) {
  static constinit QuoteTemplate unbound("fn #missing()");
  static constinit QuoteTemplate bound("#v");
  static constinit QuoteTemplate unclosed("unclosed (");
  TokenStream v = spanned("x", 1);
  // The templates are static, so the second round meets whatever state the first failure left
  // behind and must still throw.
  for (int call = 0; call < 2; ++call) {
    EXPECT_THROW(quote(unbound, {{"v", &v}}), std::exception);
    EXPECT_THROW(quote(bound, {{"v", nullptr}}), std::exception);
    EXPECT_THROW(quote(unclosed), std::exception);
  }
}

// The first calls of a template race to lex it; every thread sees it whole.
TEST(Quote, LexedOnceTemplatesServeSeveralThreads) {
  static constinit QuoteTemplate impl("impl X for #name { fn f() {} }");
  TokenStream name = spanned("Point", 2);
  // A thread's tokens live in that thread's arena: each thread prints its
  // last expansion before it ends.
  std::vector<std::string> results(8);
  std::vector<std::thread> threads;
  // The vector has its eight strings before a thread starts, so the captured references stay valid
  // and each thread writes only its own element.
  for (std::string& result : results) {
    threads.emplace_back([&name, &result] {
      TokenStream expanded;
      for (int i = 0; i < 50; ++i) {
        expanded = quote(impl, {{"name", &name}});
      }
      result = print_tokens(expanded);
    });
  }
  // Every thread is joined before the results are read, which makes their writes visible here.
  for (std::thread& thread : threads) thread.join();
  for (const std::string& result : results) {
    EXPECT_EQ(result, "impl X for Point { fn f () {} }");
  }
}

}  // namespace
}  // namespace quillon

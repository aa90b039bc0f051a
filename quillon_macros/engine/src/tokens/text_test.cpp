#include "tokens/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "tokens/printer.hpp"
#include "tokens/quote.hpp"
#include "tokens/token.hpp"

namespace quillon {
namespace {

static_assert(std::is_trivially_copyable_v<Text>);
static_assert(sizeof(Text) <= 16);
// The span fills the text's padding.
static_assert(sizeof(TokenTree) <= 48);

// Text::lasting takes views, never a string about to die.
template <typename String>
concept LastingAccepts = requires(String&& s) {
  Text::lasting(std::forward<String>(s));
};
static_assert(LastingAccepts<std::string_view>);
static_assert(LastingAccepts<const std::string&>);
static_assert(!LastingAccepts<std::string>);
static_assert(!LastingAccepts<std::string&&>);

TEST(Text, BuiltFromATemporaryOwnsACopyInTheCurrentArena) {
  TokenArena arena;
  TokenArenaScope scope(arena);
  Text text = std::string("generated_") + "name";
  TokenTree ident = make_ident(std::string("field_") + "name");
  TokenTree punct = make_punct(';');
  // The temporaries are gone; the copies are the arena's.
  std::string overwrite(64, 'x');
  EXPECT_EQ(text, "generated_name");
  EXPECT_EQ(ident.text, "field_name");
  EXPECT_TRUE(arena.holds(text.data()));
  EXPECT_TRUE(arena.holds(ident.text.data()));
  EXPECT_EQ(arena.stored_bytes(), text.size() + ident.text.size());
  // Single characters and literals need no storage.
  EXPECT_EQ(punct.text, ";");
  EXPECT_FALSE(arena.holds(punct.text.data()));
  static constexpr char kName[] = "serde";
  Text literal = kName;
  EXPECT_EQ(literal.data(), kName);
  EXPECT_EQ(literal.size(), 5u);
  EXPECT_EQ(arena.stored_bytes(), text.size() + ident.text.size());
}

TEST(Text, ComparesAndSlicesLikeAStringView) {
  Text as = "r#as";
  std::string as_string = "r#as";
  std::string_view as_view = as_string;
  EXPECT_TRUE(as == "r#as" && "r#as" == as);
  EXPECT_TRUE(as == as_string && as_string == as);
  EXPECT_TRUE(as == as_view && as_view == as);
  EXPECT_TRUE(as != "as" && as != Text("r#a"));
  EXPECT_TRUE(Text() == "" && Text().empty());
  EXPECT_LT(Text("a"), Text("b"));
  EXPECT_LT(Text("a"), Text("ab"));
  // A part of a text stays in the same storage.
  Text rest = as.substr(2);
  EXPECT_EQ(rest, "as");
  EXPECT_EQ(rest.data(), as.data() + 2);
  EXPECT_TRUE(as.starts_with("r#") && as.ends_with('s'));
  EXPECT_EQ(as.find('a'), 2u);
  EXPECT_EQ(as.front(), 'r');
  EXPECT_EQ(as.back(), 's');
  EXPECT_EQ(std::string(as.begin(), as.end()), as_string);
}

TEST(TokenArena, StoredTextsNeverMoveAndShareFewBlocks) {
  TokenArena arena;
  std::vector<std::pair<std::string_view, std::string>> stored;
  std::size_t total = 0;
  // Small texts fill chunks; a large one gets a block of its own and leaves
  // the current chunk's room to the small ones after it.
  for (int i = 0; i < 5000; ++i) {
    std::string text = "text_" + std::to_string(i);
    if (i == 2500) text = std::string(100000, 'L');
    total += text.size();
    stored.emplace_back(arena.store(text), text);
  }
  for (const auto& [view, original] : stored) {
    ASSERT_EQ(view, original);
    ASSERT_TRUE(arena.holds(view.data()));
  }
  EXPECT_EQ(arena.stored_bytes(), total);
  // About 45 KB of small texts: the inline chunk, chunks of 4, 8, 16 and
  // 32 KB, and the large text's block.
  EXPECT_LE(arena.heap_blocks(), 6u);
  EXPECT_EQ(arena.store(""), std::string_view());
}

TEST(TokenArena, ScopesNestAndRestoreTheThreadsArena) {
  TokenArena& outside = current_token_arena();
  TokenArena first;
  TokenArena second;
  {
    TokenArenaScope first_scope(first);
    EXPECT_EQ(&current_token_arena(), &first);
    {
      TokenArenaScope second_scope(second);
      EXPECT_EQ(&current_token_arena(), &second);
      Text text = std::string_view("inner");
      EXPECT_TRUE(second.holds(text.data()));
    }
    EXPECT_EQ(&current_token_arena(), &first);
  }
  EXPECT_EQ(&current_token_arena(), &outside);
  // Another thread has its own default arena.
  TokenArena* other = nullptr;
  std::thread([&] { other = &current_token_arena(); }).join();
  EXPECT_NE(other, &outside);
}

// Uses a template that no other test names, so that it is first lexed here,
// inside `arena`.
TokenStream first_use_of_a_template(TokenArena& arena) {
  TokenArenaScope scope(arena);
  return quote<"struct OnlyInTextTest { field: Vec<u8>, }">();
}

TEST(Quote, TemplatesNeverViewTheArenaOfTheirFirstCall) {
  std::string expected;
  {
    TokenArena first_call;
    TokenStream tokens = first_use_of_a_template(first_call);
    expected = print_tokens(tokens);
    // The returned stream's own buffer is the call's; the tokens' texts and
    // the groups' children are the template's.
    ASSERT_FALSE(tokens.empty());
    EXPECT_TRUE(first_call.holds(reinterpret_cast<const char*>(tokens.data())));
    for (const TokenTree& t : tokens) {
      EXPECT_FALSE(first_call.holds(t.text.data())) << t.text;
      if (t.is_group()) {
        EXPECT_FALSE(
            first_call.holds(reinterpret_cast<const char*>(t.children.data())));
      }
    }
  }
  // The first call's arena is gone; the template's tokens are intact.
  TokenArena second_call;
  EXPECT_EQ(print_tokens(first_use_of_a_template(second_call)), expected);
  EXPECT_EQ(expected, "struct OnlyInTextTest { field : Vec < u8 >, }");
}

TEST(Quote, TemplatesLexedOnSeveralThreadsAtOnce) {
  // Every thread runs its own call with its own arena and reaches templates
  // that were not lexed before, so their first uses race.
  auto expand = [](std::string& out) {
    TokenArena arena;
    TokenArenaScope scope(arena);
    TokenStream tokens;
    for (int i = 0; i < 50; ++i) {
      tokens.clear();
      quote_into<"impl RaceA for T { fn a(&self) -> u8 { 1 } }">(tokens);
      quote_into<"impl RaceB for T { fn b(&self) -> &'static str { \"b\" } }">(
          tokens);
      quote_into<"#[doc = \"race\"] struct RaceC;">(tokens);
    }
    out = print_tokens(tokens);
  };
  std::vector<std::string> outputs(4);
  std::vector<std::thread> threads;
  for (std::string& out : outputs) threads.emplace_back(expand, std::ref(out));
  for (std::thread& thread : threads) thread.join();
  for (const std::string& out : outputs) EXPECT_EQ(out, outputs[0]);
  EXPECT_NE(outputs[0].find("RaceC"), std::string::npos);
}

}  // namespace
}  // namespace quillon

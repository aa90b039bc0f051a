#include "utils/text.hpp"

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
#include "utils/standard_strings.hpp"

namespace quillon {
namespace {

static_assert(std::is_trivially_copyable_v<Text>);
static_assert(sizeof(Text) <= 16);
// The span and the origin fill the padding of the text and the children.
static_assert(sizeof(TokenTree) <= 40);
static_assert(std::is_trivially_copyable_v<TokenTree>);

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
  // About 45 KB of small texts: the inline chunk, even chunks, and the
  // large text's block.
  EXPECT_LE(arena.heap_blocks(), 45 * 1024 / TokenArena::kChunkSize + 2);
  EXPECT_EQ(arena.store(""), std::string_view());
}

TEST(TokenArena, LargeRoomsAndTheLastRoomGoBack) {
  TokenArena arena;
  TokenArena other;
  // A large room gets a block of its own, which release frees at once.
  void* large = arena.allocate(3000, 16);
  EXPECT_EQ(arena.heap_blocks(), 1u);
  other.release(large, 3000);  // not the other arena's: left alone
  EXPECT_EQ(arena.heap_blocks(), 1u);
  arena.release(large, 3000);
  EXPECT_EQ(arena.heap_blocks(), 0u);
  // The last room of the current chunk is taken again by the next request;
  // an earlier one stays taken.
  void* first = arena.allocate(64, 8);
  void* last = arena.allocate(64, 8);
  arena.release(first, 64);
  arena.release(last, 64);
  EXPECT_EQ(arena.allocate(64, 8), last);
  EXPECT_NE(arena.allocate(64, 8), first);
}

// Only the last room of the current chunk grows in place, and only within
// the chunk's free room; any other room is left as it is.
TEST(TokenArena, TheLastRoomGrowsInPlace) {
  TokenArena arena;
  TokenArena other;
  char* first = static_cast<char*>(arena.allocate(100, 8));
  EXPECT_TRUE(arena.grow_in_place(first, 100, 400));
  EXPECT_EQ(arena.stored_bytes(), 400u);
  char* second = static_cast<char*>(arena.allocate(16, 8));
  EXPECT_EQ(second, first + 400);  // the grown room is taken
  EXPECT_FALSE(arena.grow_in_place(first, 400, 800));  // no longer last
  EXPECT_FALSE(other.grow_in_place(second, 16, 32));   // another arena's
  // More than the chunk's free room: nothing changes.
  EXPECT_FALSE(arena.grow_in_place(second, 16, 1 << 20));
  EXPECT_EQ(arena.allocate(8, 8), second + 16);
  // A block of its own never grows.
  void* large = arena.allocate(3000, 16);
  EXPECT_FALSE(arena.grow_in_place(large, 3000, 3001));
}

TEST(TokenArena, ChunksGoToTheThreadsNextArena) {
  // A thread of its own, so that no other test's chunks are spare.
  std::vector<std::size_t> spare;
  bool reused = false;
  std::thread([&] {
    const void* chunk = nullptr;
    {
      TokenArena first;
      first.allocate(2000, 8);         // fills the inline chunk
      chunk = first.allocate(500, 8);  // the first heap chunk
      spare.push_back(TokenArena::spare_bytes());
    }
    spare.push_back(TokenArena::spare_bytes());
    {
      TokenArena second;
      second.allocate(2000, 8);
      reused = second.allocate(500, 8) == chunk;
      spare.push_back(TokenArena::spare_bytes());
    }
    // An arena made not to recycle frees its chunks.
    {
      TokenArena keeper{TokenArena::NoRecycling{}};
      keeper.allocate(2000, 8);
      keeper.allocate(500, 8);
      spare.push_back(TokenArena::spare_bytes());
    }
    spare.push_back(TokenArena::spare_bytes());
  }).join();
  EXPECT_TRUE(reused);
  constexpr std::size_t kChunk = TokenArena::kChunkSize;
  EXPECT_EQ(spare, (std::vector<std::size_t>{0, kChunk, 0, kChunk, kChunk}));
}

TEST(TokenArena, ContainersTakeTheirStorageFromTheCurrentArena) {
  TokenArena arena;
  TokenArenaScope scope(arena);
  TokenStream tokens;
  for (int i = 0; i < 100; ++i) tokens.push_back(make_punct(','));
  EXPECT_TRUE(arena.holds(reinterpret_cast<const char*>(tokens.data())));
  TokenTree group = make_group(Delimiter::Parenthesis, tokens);
  EXPECT_TRUE(
      arena.holds(reinterpret_cast<const char*>(group.children.data())));
  EXPECT_NE(group.children.data(), tokens.data());
  // Copying a group copies no children.
  TokenTree copy = group;
  EXPECT_TRUE(copy.children.same_as(group.children));
  EXPECT_EQ(print_tokens(TokenStream{copy}), print_tokens(TokenStream{group}));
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

// Where rooms are poisoned (builds with AddressSanitizer): whether reading
// `byte` would be reported, and whether no byte or every byte of a room
// would be.
bool poisoned(const void* byte) {
#if QUILLON_POISONS_ARENA_ROOMS
  return __asan_address_is_poisoned(byte) != 0;
#else
  (void)byte;
  return false;
#endif
}
bool readable(const void* room, std::size_t size) {
#if QUILLON_POISONS_ARENA_ROOMS
  return __asan_region_is_poisoned(const_cast<void*>(room), size) == nullptr;
#else
  (void)room;
  (void)size;
  return true;
#endif
}
bool all_poisoned(const void* room, std::size_t size) {
  const char* start = static_cast<const char*>(room);
  for (std::size_t i = 0; i < size; ++i) {
    if (!poisoned(start + i)) return false;
  }
  return true;
}

#define SKIP_UNLESS_ROOMS_ARE_POISONED()                             \
  if (!kPoisonsArenaRooms) {                                         \
    GTEST_SKIP() << "rooms are poisoned only with AddressSanitizer"; \
  }

TEST(TokenArenaPoison, RoomsHandedOutAreReadableExactlyForTheirSize) {
  SKIP_UNLESS_ROOMS_ARE_POISONED();
  TokenArena arena;
  // Odd sizes and every alignment, through the inline chunk and the heap
  // chunks after it, and rooms that get a block of their own.
  for (int i = 0; i < 400; ++i) {
    std::size_t size = 1 + static_cast<std::size_t>(i * 37 % 301);
    if (i % 100 == 99) size = 20000 + static_cast<std::size_t>(i);
    std::size_t alignment = std::size_t{1} << (i % 5);
    const char* room = static_cast<char*>(arena.allocate(size, alignment));
    ASSERT_TRUE(readable(room, size)) << "room " << i << " of " << size;
    ASSERT_TRUE(poisoned(room + size)) << "after room " << i << " of " << size;
  }
  EXPECT_GE(arena.heap_blocks(), 6u);  // chunks and dedicated blocks
  std::string_view text = arena.store("serde_as");
  EXPECT_TRUE(readable(text.data(), text.size()));
  EXPECT_TRUE(poisoned(text.data() + text.size()));
}

TEST(TokenArenaPoison, RoomGivenBackIsPoisoned) {
  SKIP_UNLESS_ROOMS_ARE_POISONED();
  TokenArena arena;
  TokenArena other;
  // The last room of the chunk, rolled back.
  char* last = static_cast<char*>(arena.allocate(1500, 16));
  arena.release(last, 1500);
  EXPECT_TRUE(all_poisoned(last, 1500));
  // Large room in a shared chunk that stays taken, and a small one.
  char* shared = static_cast<char*>(arena.allocate(1500, 16));
  char* small = static_cast<char*>(arena.allocate(64, 8));
  arena.allocate(16, 8);
  arena.release(shared, 1500);
  arena.release(small, 64);
  EXPECT_TRUE(arena.holds(shared));
  EXPECT_TRUE(all_poisoned(shared, 1500));
  EXPECT_TRUE(all_poisoned(small, 64));
  // A block of its own goes back to the heap, which marks it freed.
  char* dedicated = static_cast<char*>(arena.allocate(30000, 16));
  arena.release(dedicated, 30000);
  EXPECT_FALSE(arena.holds(dedicated));
  EXPECT_TRUE(poisoned(dedicated));
  // Room of another arena is left alone.
  char* kept = static_cast<char*>(arena.allocate(1500, 16));
  arena.allocate(16, 8);
  other.release(kept, 1500);
  EXPECT_TRUE(readable(kept, 1500));
}

// A stream's storage once the stream is gone or has grown: small rooms stay
// in their chunk; large ones get a block of their own, which an installed
// arena gives back to the heap and the thread's default arena keeps. (A
// text stored after each push keeps the stream from growing in place.)
TEST(TokenArenaPoison, StreamsLeaveTheirOldStoragePoisoned) {
  SKIP_UNLESS_ROOMS_ARE_POISONED();
  auto check = [](TokenArena& holder, bool installed) {
    const TokenTree* gone = nullptr;
    {
      TokenStream tokens{make_punct(','), make_punct(';')};
      gone = tokens.data();
      EXPECT_TRUE(holder.holds(reinterpret_cast<const char*>(gone)));
    }
    EXPECT_TRUE(all_poisoned(gone, 2 * sizeof(TokenTree)));
    TokenStream tokens;
    int small = 0;
    int large = 0;
    int freed = 0;
    for (int i = 0; i < 3000; ++i) {
      const TokenTree* old = tokens.data();
      std::size_t old_bytes = tokens.capacity() * sizeof(TokenTree);
      tokens.push_back(make_punct(','));
      Text after(std::string_view(i % 2 == 0 ? "a" : "b"));
      ASSERT_TRUE(holder.holds(after.data()));
      if (old == nullptr || old == tokens.data()) continue;
      ASSERT_TRUE(all_poisoned(old, old_bytes)) << old_bytes << " bytes";
      if (!holder.holds(reinterpret_cast<const char*>(old))) {
        ++freed;
      } else if (old_bytes <= TokenArena::kLargestSharedRoom) {
        ++small;
      } else {
        ++large;
      }
    }
    EXPECT_TRUE(readable(tokens.data(), tokens.capacity() * sizeof(TokenTree)));
    EXPECT_GT(small, 0);
    EXPECT_GT(installed ? freed : large, 0);
  };
  {
    TokenArena arena;
    TokenArenaScope scope(arena);
    check(arena, true);
  }
  // A thread of its own, so that the default arena is fresh.
  std::thread([&] { check(current_token_arena(), false); }).join();
}

TEST(TokenArenaPoison, RoomGrownInPlaceIsReadableExactlyForItsSize) {
  SKIP_UNLESS_ROOMS_ARE_POISONED();
  TokenArena arena;
  char* room = static_cast<char*>(arena.allocate(100, 8));
  ASSERT_TRUE(arena.grow_in_place(room, 100, 700));
  EXPECT_TRUE(readable(room, 700));
  EXPECT_TRUE(poisoned(room + 700));
  // Given back, it is poisoned again, all of it.
  arena.release(room, 700);
  EXPECT_TRUE(all_poisoned(room, 700));
}

TEST(TokenArenaPoison, SpareChunksArePoisonedUntilHandedOut) {
  SKIP_UNLESS_ROOMS_ARE_POISONED();
  // A thread of its own, so that no other test's chunks are spare.
  std::thread([] {
    char* chunk = nullptr;
    {
      TokenArena first;
      first.allocate(2000, 8);                             // the inline chunk
      chunk = static_cast<char*>(first.allocate(500, 8));  // a heap chunk
      EXPECT_TRUE(readable(chunk, 500));
      EXPECT_TRUE(all_poisoned(chunk + 500, TokenArena::kChunkSize - 500));
    }
    ASSERT_EQ(TokenArena::spare_bytes(), TokenArena::kChunkSize);
    EXPECT_TRUE(all_poisoned(chunk, TokenArena::kChunkSize));
    TokenArena second;
    second.allocate(2000, 8);
    char* room = static_cast<char*>(second.allocate(100, 8));
    ASSERT_EQ(room, chunk);
    EXPECT_TRUE(readable(room, 100));
    EXPECT_TRUE(all_poisoned(room + 100, TokenArena::kChunkSize - 100));
  }).join();
}

// Uses a template that no other test names, so that it is first lexed here,
// inside `arena`.
TokenStream first_use_of_a_template(TokenArena& arena) {
  static constinit QuoteTemplate only_here(
      "struct OnlyInTextTest { field: Vec<u8>, }");
  TokenArenaScope scope(arena);
  return quote(only_here);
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
  static constinit QuoteTemplate race_a(
      "impl RaceA for T { fn a(&self) -> u8 { 1 } }");
  static constinit QuoteTemplate race_b(
      "impl RaceB for T { fn b(&self) -> &'static str { \"b\" } }");
  static constinit QuoteTemplate race_c("#[doc = \"race\"] struct RaceC;");
  auto expand = [](std::string& out) {
    TokenArena arena;
    TokenArenaScope scope(arena);
    TokenStream tokens;
    for (int i = 0; i < 50; ++i) {
      tokens.clear();
      quote_into(tokens, race_a);
      quote_into(tokens, race_b);
      quote_into(tokens, race_c);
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

#include "utils/flat_vector.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "syntax/ast.hpp"
#include "tokens/token.hpp"
#include "utils/standard_strings.hpp"
#include "utils/text.hpp"

namespace quillon {
namespace {

static_assert(sizeof(FlatVector<TokenTree>) == 16);

std::vector<int> values_of(const FlatVector<int>& vector) {
  return std::vector<int>(vector.begin(), vector.end());
}

TEST(FlatVector, EditsAsAStandardVectorDoes) {
  TokenArena arena;
  TokenArenaScope scope(arena);
  FlatVector<int> v{1, 2, 3};
  v.push_back(4);
  const int more[] = {10, 11};
  v.insert(v.begin() + 1, more, more + 2);
  EXPECT_EQ(values_of(v), (std::vector<int>{1, 10, 11, 2, 3, 4}));
  v.erase(v.begin() + 2, v.begin() + 4);
  EXPECT_EQ(values_of(v), (std::vector<int>{1, 10, 3, 4}));
  v.insert(v.end(), 5);
  v.erase(v.begin());
  EXPECT_EQ(values_of(v), (std::vector<int>{10, 3, 4, 5}));
  EXPECT_EQ(erase_if(v, [](int x) { return x % 2 == 1; }), 2u);
  EXPECT_EQ(values_of(v), (std::vector<int>{10, 4}));
  v.resize(4, 7);
  EXPECT_EQ(values_of(v), (std::vector<int>{10, 4, 7, 7}));
  v.resize(1);
  v.pop_back();
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(v.emplace_back(9), 9);

  // Copies are deep; a moved-from vector is empty and usable.
  FlatVector<int> copy = v;
  copy.push_back(8);
  EXPECT_EQ(values_of(v), (std::vector<int>{9}));
  FlatVector<int> moved = std::move(copy);
  EXPECT_EQ(values_of(moved), (std::vector<int>{9, 8}));
  EXPECT_TRUE(copy.empty());  // NOLINT: checks the moved-from state
  copy.push_back(1);
  EXPECT_EQ(values_of(copy), (std::vector<int>{1}));
}

// Pushing an element of the vector itself while it grows must copy it
// before the old storage goes.
TEST(FlatVector, PushingItsOwnElementWhileGrowing) {
  TokenArena arena;
  TokenArenaScope scope(arena);
  FlatVector<TokenTree> tokens;
  tokens.push_back(make_ident("first"));
  while (tokens.size() < 300) tokens.push_back(tokens.front());
  for (const TokenTree& t : tokens) EXPECT_EQ(t.text, "first");
}

TEST(FlatVector, GrowsAsTheStandardVectorAndGivesLargeRoomsBack) {
  TokenArena arena;
  TokenArenaScope scope(arena);
  FlatVector<int> v;
  v.reserve(1000);
  v.push_back(1);
  const std::vector<int> many(1000, 2);
  // Twice the elements held, not twice the room reserved.
  v.insert(v.end(), many.data(), many.data() + many.size());
  EXPECT_EQ(v.capacity(), 1001u);
  // A room of its own block is freed as soon as the vector lets go of it.
  std::size_t blocks = arena.heap_blocks();
  {
    FlatVector<int> large(4000, 0);
    EXPECT_EQ(arena.heap_blocks(), blocks + 1);
  }
  EXPECT_EQ(arena.heap_blocks(), blocks);
}

// A vector that is the last room of the arena's chunk grows where it is and
// keeps its elements; once something else takes room it moves, and the
// elements move with it.
TEST(FlatVector, GrowsInPlaceWhileItIsTheLastRoom) {
  TokenArena arena;
  TokenArenaScope scope(arena);
  FlatVector<int> v;
  v.push_back(0);
  const int* first_storage = v.data();
  for (int i = 1; i < 100; ++i) v.push_back(i);
  EXPECT_EQ(v.data(), first_storage);
  EXPECT_GE(v.capacity(), 100u);
  Text stored(std::string_view("taken"));  // the vector is no longer last
  while (v.size() < v.capacity()) v.push_back(static_cast<int>(v.size()));
  v.push_back(static_cast<int>(v.size()));
  EXPECT_NE(v.data(), first_storage);
  for (std::size_t i = 0; i < v.size(); ++i) {
    ASSERT_EQ(v[i], static_cast<int>(i));
  }
  EXPECT_EQ(stored, "taken");
}

TEST(FlatVector, ReleasedStorageStaysForTheListThatKeepsIt) {
  TokenArena arena;
  TokenArenaScope scope(arena);
  NodeList<Attribute> kept;
  {
    NodeVector<Attribute> built(300, Attribute{});
    built[299].path_end = 7;
    kept = keep_nodes(std::move(built));
    EXPECT_TRUE(built.empty());  // NOLINT: checks the moved-from state
  }
  ASSERT_EQ(kept.size(), 300u);
  EXPECT_EQ(kept[299].path_end, 7u);
  EXPECT_TRUE(arena.holds(reinterpret_cast<const char*>(kept.data())));

  // A changed list is a new one: the old list is left as it was.
  Attribute more;
  more.path_end = 9;
  NodeList<Attribute> longer = appended(kept, more);
  EXPECT_EQ(kept.size(), 300u);
  ASSERT_EQ(longer.size(), 301u);
  EXPECT_EQ(longer[299].path_end, 7u);
  EXPECT_EQ(longer[300].path_end, 9u);
  EXPECT_EQ(single_node(more)[0].path_end, 9u);
}

TEST(TextBuilder, HandsItsBytesOverAsATextWithoutACopy) {
  TokenArena arena;
  TokenArenaScope scope(arena);
  TextBuilder built;
  built += "U+";
  built.push_back('0');
  built.append_decimal(0);
  built += ' ';
  built.append_decimal(18446744073709551615u);
  EXPECT_EQ(built.view(), "U+00 18446744073709551615");
  const char* bytes = built.data();
  Text text = built.finish();
  EXPECT_EQ(text, "U+00 18446744073709551615");
  EXPECT_EQ(text.data(), bytes);
  EXPECT_TRUE(arena.holds(text.data()));
  EXPECT_TRUE(built.empty());
  EXPECT_TRUE(TextBuilder().finish().empty());
}

}  // namespace
}  // namespace quillon

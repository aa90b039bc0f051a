#include "utils/maybe.hpp"

#include <gtest/gtest.h>

#include <type_traits>

#include "tokens/token.hpp"
#include "utils/flat_vector.hpp"

namespace quillon {
namespace {

static_assert(std::is_trivially_copyable_v<Maybe<TokenTree>>,
              "a Maybe of a token may sit in a node of a FlatVector");

TEST(Maybe, HoldsAValueOrNothingAsAnOptionalDoes) {
  Maybe<int> none;
  EXPECT_FALSE(none);
  EXPECT_FALSE(none.has_value());
  Maybe<int> seven = 7;
  ASSERT_TRUE(seven);
  EXPECT_EQ(*seven, 7);
  // Nothing equals nothing whatever value it holds in its place; values
  // compare as values.
  EXPECT_TRUE(none == Maybe<int>());
  EXPECT_FALSE(none == Maybe<int>(0));
  EXPECT_TRUE(seven == Maybe<int>(7));
  EXPECT_FALSE(seven == Maybe<int>(8));
  seven.reset();
  EXPECT_FALSE(seven);
  EXPECT_TRUE(seven == none);
  EXPECT_EQ(none.emplace(3), 3);
  EXPECT_EQ(*none, 3);
}

TEST(Maybe, MovesItsValueOut) {
  Maybe<FlatVector<int>> list = FlatVector<int>{1, 2, 3};
  FlatVector<int> taken = *std::move(list);
  EXPECT_EQ(taken.size(), 3u);
  EXPECT_TRUE(list->empty());  // NOLINT: checks the moved-from value
  EXPECT_TRUE(list);           // still holding, as an optional would
}

}  // namespace
}  // namespace quillon

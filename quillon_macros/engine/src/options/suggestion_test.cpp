#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "options/option_diagnostics.hpp"
#include "utils/standard_strings.hpp"

namespace quillon {
namespace {

// The names as a NameList, for the length of the calling expression.
NameList names(const std::vector<StringView>& names) {
  return {names.data(), names.size()};
}

TEST(JaroWinkler, MatchesHandComputedScores) {
  struct Case {
    std::string_view a, b;
    double expected;
  };
  const Case cases[] = {
      // One transposition, common prefix of three.
      {"martha", "marhta", 0.9611},
      {"dixon", "dicksonx", 0.8133},
      {"", "", 1.0},
      {"a", "", 0.0},
      {"", "a", 0.0},
      {"a", "a", 1.0},
      {"ab", "ba", 0.0},  // window 0: nothing matches out of place
      // Window 1: only b and c match, crossed, so one transposition.
      {"abcd", "dcba", 0.5},
      // Jaro at or below 0.7 gets no prefix bonus.
      {"abc", "axxxxxx", (1.0 / 3 + 1.0 / 7 + 1.0) / 3},
      // Case-sensitive; no common prefix.
      {"Crate", "crate", (0.8 + 0.8 + 1.0) / 3},
      // Counted over scalar values, not bytes: four characters each.
      {"caf\xC3\xA9", "cafe", 0.75 / 3 * 2 + 1.0 / 3 + 0.3 * (1 - 2.5 / 3)},
      // The prefix bonus stops at four characters.
      {"abcdefgh", "abcdefgx", 0.9167 + 0.4 * (1 - 0.9167)},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(jaro_winkler(c.a, c.b), c.expected, 1e-3)
        << c.a << " / " << c.b;
  }
}

TEST(BestSuggestion, PicksTheClosestKeyAboveTheThreshold) {
  const std::vector<StringView> container = {"crate", "schemars"};
  const std::vector<StringView> field = {"r#as", "deserialize_as",
                                         "serialize_as", "no_default"};
  struct Case {
    const std::vector<StringView>* candidates;
    std::string_view name;
    std::string_view expected;  // empty: no suggestion
  };
  const Case cases[] = {
      {&container, "crat", "crate"},
      {&container, "crates", "crate"},
      {&container, "create", "crate"},
      {&container, "krate", "crate"},
      {&container, "Crate", "crate"},
      {&container, "cr", "crate"},
      {&container, "schema", "schemars"},
      {&container, "schemas", "schemars"},
      {&container, "schemars_0_8", "schemars"},
      {&container, "path", ""},
      {&container, "foo", ""},
      {&container, "c", ""},
      {&field, "no_defaults", "no_default"},
      {&field, "default", "no_default"},
      {&field, "deserialize", "deserialize_as"},
      {&field, "serialize_with", "serialize_as"},
      {&field, "serialise_as", "serialize_as"},
      {&field, "ras", "r#as"},
      {&field, "with", ""},
      {&field, "ass", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        best_suggestion(c.name, {c.candidates->data(), c.candidates->size()}),
        c.expected)
        << c.name;
  }
}

TEST(BestSuggestion, EarlierCandidateWinsTies) {
  EXPECT_EQ(best_suggestion("abx", names({"aby", "abz"})), "aby");
  // A later candidate replaces the best only with a strictly higher score.
  EXPECT_EQ(best_suggestion("abx", names({"aby", "abx_", "abx"})), "abx");
  EXPECT_EQ(best_suggestion("anything", {}), "");
}

}  // namespace
}  // namespace quillon

/*
 * Checks how `{}` holes are counted at compile time and filled at run time, then walks the whole
 * message table for empty or repeated texts. The expected strings quote the table's wording, so
 * rewording one of those messages means changing it here too.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "utils/messages.hpp"
#include "utils/standard_strings.hpp"
#include "utils/text.hpp"

namespace quillon {
namespace {

static_assert(messages_detail::hole_count("a {} b {}") == 2);
// The space splits the first pair; in `{{}` the scan steps past the first brace and matches from
// the second, giving 1.
static_assert(messages_detail::hole_count("{ } {{}") == 1);

TEST(Messages, FormatFillsTheHolesInOrder) {
  EXPECT_EQ(format_message(MessageId::UnknownFieldDidYouMean, "serialise_as",
                           "serialize_as"),
            "Unknown field: `serialise_as`. Did you mean `serialize_as`?");
  EXPECT_EQ(format_message(MessageId::UnexpectedToken), "unexpected token");
  EXPECT_EQ(format_message(MessageId::AtLocation, "Duplicate field `x`", "a/b"),
            "Duplicate field `x` at a/b");
}

TEST(Messages, ArgumentsAndLoneBracesAreTakenAsTheyStand) {
  // An argument holding `{}` is not filled in turn.
  EXPECT_EQ(format_message(MessageId::Expected, "`{}`"), "expected `{}`");
  EXPECT_EQ(format_message(MessageId::UnclosedDelimiter, "{"),
            "unclosed delimiter: `{`");
  EXPECT_EQ(messages_detail::fill_holes("a { b } {}{", {"x"}), "a { b } x{");
  // Holes beyond the arguments stay as written.
  EXPECT_EQ(messages_detail::fill_holes("{} and {}", {"x"}), "x and {}");
}

TEST(Messages, EveryTextIsWrittenOnce) {
  std::set<std::string_view> texts;
  for (std::size_t i = 0; i < kMessageCount; ++i) {
    std::string_view text = message_text(static_cast<MessageId>(i));
    EXPECT_FALSE(text.empty()) << i;
    // `insert` reports false for a text already in the set, so two ids sharing a text fail here.
    EXPECT_TRUE(texts.insert(text).second) << text;
  }
}

}  // namespace
}  // namespace quillon

#include "utils/string_view.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "utils/standard_strings.hpp"
#include "utils/text.hpp"

namespace quillon {
namespace {

// Literals are counted at compile time, up to the first NUL as the standard
// view counts them, and everything the engine's tables do with them works
// in constant expressions.
constexpr StringView kWords[] = {"pub", "crate", ""};
static_assert(kWords[0].size() == 3 && kWords[2].empty());
static_assert(StringView("a\0b").size() == 1);
static_assert(StringView("a\0b", 3).size() == 3);
static_assert(kWords[1] == "crate" && kWords[1] != "crat");
static_assert(StringView("ab") < StringView("abc"));
static_assert(StringView("abc").find("bc") == 1);
static_assert(StringView("abc").find('z') == StringView::npos);
static_assert(StringView("abc").substr(1) == "bc");
static_assert(StringView("r#as").starts_with("r#") &&
              StringView("u8").ends_with('8'));

// The bytes every search and comparison below runs over: embedded NULs,
// bytes above 0x7f (which order after ASCII, as unsigned chars), repeats
// that make a naive search restart.
const std::vector<std::string> kSamples = {
    "",
    "a",
    "aaab",
    "abcabcabd",
    std::string("a\0b\0", 4),
    "\xc3\xa9t\xc3\xa9",
    "\x7f\x80",
    "//! doc */ */",
};

TEST(StringView, SearchesAsTheStandardViewDoes) {
  for (const std::string& hay : kSamples) {
    for (const std::string& needle : kSamples) {
      for (std::size_t from = 0; from <= hay.size() + 2; ++from) {
        EXPECT_EQ(StringView(hay).find(needle, from),
                  std::string_view(hay).find(needle, from))
            << "'" << hay << "' '" << needle << "' from " << from;
      }
      if (needle.empty()) continue;
      EXPECT_EQ(StringView(hay).find(StringView(needle).substr(1)),
                std::string_view(hay).find(std::string_view(needle).substr(1)));
    }
    for (char c : {'a', 'b', '\0', '\x80', '*', 'z'}) {
      for (std::size_t from = 0; from <= hay.size() + 2; ++from) {
        EXPECT_EQ(StringView(hay).find(c, from),
                  std::string_view(hay).find(c, from))
            << "'" << hay << "' " << int(c) << " from " << from;
      }
    }
  }
}

TEST(StringView, ComparesAsTheStandardViewDoes) {
  auto sign = [](int n) { return n < 0 ? -1 : n > 0 ? 1 : 0; };
  for (const std::string& a : kSamples) {
    for (const std::string& b : kSamples) {
      StringView x(a), y(b);
      std::string_view sx(a), sy(b);
      EXPECT_EQ(sign(x.compare(y)), sign(sx.compare(sy))) << a << " " << b;
      EXPECT_EQ(x == y, sx == sy);
      EXPECT_EQ(x < y, sx < sy);
      EXPECT_EQ(x <= y, sx <= sy);
      EXPECT_EQ(x > y, sx > sy);
      EXPECT_EQ(x >= y, sx >= sy);
      EXPECT_EQ(x.starts_with(y), sx.starts_with(sy));
      EXPECT_EQ(x.ends_with(y), sx.ends_with(sy));
    }
  }
}

TEST(StringView, PartsStayInsideTheView) {
  StringView text = "abcdef";
  EXPECT_EQ(text.substr(2, 2), "cd");
  EXPECT_EQ(text.substr(4, StringView::npos), "ef");
  EXPECT_EQ(text.substr(6), "");
  // Past the end: the empty view at the end, where the standard view throws.
  EXPECT_TRUE(text.substr(9).empty());
  EXPECT_EQ(text.substr(9).data(), text.end());
  EXPECT_EQ(text.front(), 'a');
  EXPECT_EQ(text.back(), 'f');
  StringView trimmed = text;
  trimmed.remove_prefix(1);
  trimmed.remove_suffix(2);
  EXPECT_EQ(trimmed, "bcd");
  EXPECT_EQ(trimmed.data(), text.data() + 1);
  EXPECT_EQ(std::string(text.begin(), text.end()), "abcdef");
}

TEST(StringView, ConvertsToAndFromTheStandardStrings) {
  std::string owned = "field";
  StringView view = owned;  // no copy
  EXPECT_EQ(view.data(), owned.data());
  std::string_view standard = view;
  EXPECT_EQ(standard.data(), owned.data());
  EXPECT_EQ(std::string(view), "field");
  EXPECT_TRUE(view == std::string_view("field"));
  EXPECT_TRUE(std::string_view("field") == view);
  // A Text takes a standard view by copying it, and gives one back.
  Text copied = std::string_view(owned);
  EXPECT_NE(copied.data(), owned.data());
  EXPECT_EQ(std::string_view(copied), "field");
  std::ostringstream out;
  out << StringView("a\0b", 3);
  EXPECT_EQ(out.str(), std::string("a\0b", 3));
}

}  // namespace
}  // namespace quillon

/*
 * Checks ty_pattern_matches_ty, which compares a pattern with a type by how both are written,
 * without resolving paths or evaluating array lengths. A table of string pairs drives one
 * parameterised test: type_of parses both sides and the verdict is compared with the expected one.
 * A separate test covers invisible groups, which source text cannot spell, so it builds the tokens
 * by hand and parses them before matching.
 */
#include <gtest/gtest.h>

#include <string>

#include "macros/apply/apply.hpp"
#include "syntax/parse.hpp"
#include "testing/test_support.hpp"

namespace quillon {
namespace {

using testing::type_of;

// Rows are filled by position and the first two members share a type, so a swapped pair still
// compiles. The order matters because matching is not symmetric: `&str` accepts `&'static str`,
// but `&'static str` refuses `&str`.
struct MatchCase {
  const char* pattern;
  const char* type;
  bool matches;
};

class TypePatternTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(TypePatternTest, MatchesByWrittenForm) {
  const MatchCase& c = GetParam();
  // The pattern is parsed as an ordinary type too, so `_` reaches the matcher as Rust's inferred
  // type.
  EXPECT_EQ(ty_pattern_matches_ty(type_of(c.pattern), type_of(c.type)),
            c.matches)
      << "pattern `" << c.pattern << "` against `" << c.type << "`";
}

// Neighbouring rows pin both sides of a rule. `Option` accepts any arguments, yet `Option<_>`
// refuses a bare `Option`. Array lengths are compared as written, so `[u8; 4]` refuses `[u8;
// 0x4]`, while a `_` length accepts `N`. On references, mutability is ignored and a lifetime
// counts only when the pattern writes one; raw pointers do tell `const` from `mut`. Inside `Item =
// _` the underscore is no wildcard.
INSTANTIATE_TEST_SUITE_P(
    Table, TypePatternTest,
    ::testing::Values(
        MatchCase{"_", "Option<bool>", true},
        MatchCase{"_", "BTreeMap<&'static str, Vec<u32>>", true},
        MatchCase{"_", "(u8)", true}, MatchCase{"Option", "Option<bool>", true},
        MatchCase{"Option", "Option<String>", true},
        MatchCase{"Option", "Option", true},
        MatchCase{"Option", "std::option::Option<bool>", false},
        MatchCase{"Option", "::std::option::Option<bool>", false},
        MatchCase{"Option", "::Option<bool>", false},
        MatchCase{"Option<_>", "Option<bool>", true},
        MatchCase{"Option<_>", "Option", false},
        MatchCase{"Option<bool>", "Option<bool>", true},
        MatchCase{"Option<bool>", "Option<u8>", false},
        MatchCase{"BTreeMap<String, _>", "BTreeMap<String, u32>", true},
        MatchCase{"BTreeMap<String, _>", "BTreeMap<String, bool>", true},
        MatchCase{"BTreeMap<String, _>", "BTreeMap<u32, String>", false},
        MatchCase{"Vec<u8>", "Vec::<u8>", true},
        MatchCase{"Cow<'a, str>", "Cow<'a, str>", true},
        MatchCase{"Cow<'a, str>", "Cow<'b, str>", false},
        MatchCase{"Iterator<Item = u8>", "Iterator<Item = u8>", true},
        MatchCase{"Iterator<Item = _>", "Iterator<Item = u8>", false},
        MatchCase{"Fn(u8) -> bool", "Fn(u8) -> bool", true},
        MatchCase{"Fn(u8) -> bool", "Fn(u8) -> u8", false},
        MatchCase{"[u8; _]", "[u8; 1]", true},
        MatchCase{"[u8; _]", "[u8; N]", true},
        MatchCase{"[u8; 4]", "[u8; 4]", true},
        MatchCase{"[u8; 4]", "[u8; 2 + 2]", false},
        MatchCase{"[u8; 4]", "[u8; 0x4]", false},
        MatchCase{"[_; 2]", "[String; 2]", true},
        MatchCase{"[_]", "[String]", true},
        MatchCase{"[_]", "[String; 2]", false},
        MatchCase{"[_]", "Vec<String>", false}, MatchCase{"&str", "&str", true},
        MatchCase{"&str", "&'static str", true},
        MatchCase{"&str", "&'a str", true}, MatchCase{"&str", "&mut str", true},
        MatchCase{"&mut str", "&str", true},
        MatchCase{"&'static str", "&'a str", false},
        MatchCase{"&'static str", "&str", false},
        MatchCase{"&'static str", "&'static str", true},
        MatchCase{"*const u8", "*mut u8", false},
        MatchCase{"*const u8", "*const u8", true},
        MatchCase{"*mut _", "*mut String", true},
        MatchCase{"(u8, _)", "(u8, String)", true},
        MatchCase{"(u8, _)", "(u8, String, bool)", false},
        MatchCase{"(u8, _)", "(u8)", false}, MatchCase{"()", "()", true},
        MatchCase{"(u8)", "u8", false}, MatchCase{"u8", "(u8)", false},
        MatchCase{"(u8)", "(u8)", true},
        MatchCase{"Box<_>", "Box<dyn Fn(u8) -> bool>", true},
        MatchCase{"!", "!", true}, MatchCase{"!", "u8", false},
        MatchCase{"fn(u8) -> bool", "fn(u8) -> bool", true},
        MatchCase{"fn(u8)", "fn(u16)", false},
        MatchCase{"impl Display", "impl Display", true},
        MatchCase{"dyn Display", "dyn Display", true},
        MatchCase{"dyn Display", "dyn Debug", false},
        MatchCase{"m!(u8)", "m!(u8)", true},
        MatchCase{"m!(u8)", "m!(u16)", false},
        MatchCase{"<u8 as Trait>::Assoc", "<u8 as Trait>::Assoc", true},
        MatchCase{"<u8 as Trait>::Assoc", "<u16 as Trait>::Assoc", false},
        MatchCase{"Assoc", "<u8 as Trait>::Assoc", false}));

// A type spliced in by a declarative macro arrives inside an invisible
// group; matching looks through it on either side.
TEST(TypePattern, LooksThroughInvisibleGroups) {
  Type plain = type_of("Option<String>");
  TokenStream grouped_tokens{
      make_group(Delimiter::None, testing::tokens_of("Option<String>"))};
  Type grouped;
  DiagnosticMessage error;
  ASSERT_TRUE(parse_type_from(grouped_tokens, grouped, &error)) << error.text;
  // Without this check the matches below could pass on a type that the parser had already
  // unwrapped, and would prove nothing about groups.
  ASSERT_EQ(grouped.kind, TypeKind::Group);
  EXPECT_TRUE(ty_pattern_matches_ty(plain, grouped));
  EXPECT_TRUE(ty_pattern_matches_ty(grouped, plain));
  EXPECT_TRUE(ty_pattern_matches_ty(type_of("Option<_>"), grouped));
  // Looking through the group must not turn into accepting whatever it holds, so a wrong name
  // still has to fail.
  EXPECT_FALSE(ty_pattern_matches_ty(type_of("Vec<_>"), grouped));
}

}  // namespace
}  // namespace quillon

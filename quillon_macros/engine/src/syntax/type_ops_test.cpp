/*
 * Checks placeholder replacement and name search on parsed types by comparing tokens rather than
 * trees. Each table row becomes its own test: a Rust type is parsed, changed or searched, and a
 * replacement result is printed back with type_tokens for the comparison. Replacement runs in both
 * its by-value and its in-place form against the same expected text. Separate tests cover spans
 * and invisible groups, which the text of a table row cannot express.
 */
#include "syntax/type_ops.hpp"

#include <gtest/gtest.h>

#include <string>

#include "syntax/parse.hpp"
#include "testing/test_support.hpp"

namespace quillon {
namespace {

using testing::normalized;
using testing::replace_infer_type_with_type;
using testing::text_of;
using testing::tokens_of;
using testing::type_of;

// Token-for-token equality, spacing ignored (a copied replacement keeps its
// own spacing, which differs from the spacing of the expected text).
::testing::AssertionResult same_tokens(TokenSlice actual,
                                       const char* expected) {
  // The lexed expectation is a temporary that lives until this condition has been evaluated, so
  // the comparison may view it but nothing may keep it.
  if (tokens_equal(actual, tokens_of(expected))) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << text_of(actual) << " is not " << normalized(expected);
}

// Both members are Rust source text. A row whose two texts are equal states that its `_`, if it
// has one, stands where replacement must not reach.
struct ReplaceCase {
  const char* input;
  const char* expected;
};

class ReplaceInferTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceInferTest, ReplacesPlaceholdersInVisitedPositionsOnly) {
  const ReplaceCase& c = GetParam();
  Type result =
      replace_infer_type_with_type(type_of(c.input), type_of("::q::Same"));
  // EXPECT rather than ASSERT lets the in-place form below still run, so one failing row shows
  // whether one form or both are wrong.
  EXPECT_TRUE(same_tokens(type_tokens(result), c.expected)) << c.input;
  // Parsed afresh because this form edits its argument; the result above must not serve as its
  // input.
  Type in_place = type_of(c.input);
  replace_infer_type_in_place(in_place, type_of("::q::Same"));
  EXPECT_TRUE(same_tokens(type_tokens(in_place), c.expected)) << c.input;
}

// In `a::b<_>::C<_>` only the arguments of the last segment `C` change, and in `Iterator<Item = _,
// _>` the binding keeps its `_` while the positional argument is replaced. An array length is kept
// even when it is a block containing `_x`.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplaceInferTest,
    ::testing::Values(
        ReplaceCase{"_", "::q::Same"}, ReplaceCase{"Vec<_>", "Vec<::q::Same>"},
        ReplaceCase{"Map<DisplayFromStr, _>", "Map<DisplayFromStr, ::q::Same>"},
        ReplaceCase{"Option<Vec<(_, u8)>>", "Option<Vec<(::q::Same, u8)>>"},
        ReplaceCase{"[_; 4]", "[::q::Same; 4]"},
        ReplaceCase{"[_; { let _x = 1; 2 }]", "[::q::Same; { let _x = 1; 2 }]"},
        ReplaceCase{"&'a [_]", "&'a [::q::Same]"},
        ReplaceCase{"&mut _", "&mut ::q::Same"},
        ReplaceCase{"*const _", "*const ::q::Same"},
        ReplaceCase{"*mut _", "*mut ::q::Same"},
        ReplaceCase{"(_)", "(::q::Same)"}, ReplaceCase{"(_,)", "(::q::Same,)"},
        ReplaceCase{"(_, _,)", "(::q::Same, ::q::Same,)"},
        ReplaceCase{"()", "()"},
        ReplaceCase{"F(_) -> _", "F(::q::Same) -> ::q::Same"},
        ReplaceCase{"F(_, u8)", "F(::q::Same, u8)"},
        ReplaceCase{"a::b<_>::C<_>", "a::b<_>::C<::q::Same>"},
        ReplaceCase{"::m::Map<'a, _, 3, _>",
                    "::m::Map<'a, ::q::Same, 3, ::q::Same>"},
        ReplaceCase{"Foo<_>::Bar", "Foo<_>::Bar"},
        ReplaceCase{"<_ as Trait>::Assoc", "<_ as Trait>::Assoc"},
        ReplaceCase{"<_ as Trait<_>>::Assoc<_>",
                    "<_ as Trait<_>>::Assoc<::q::Same>"},
        ReplaceCase{"fn(_) -> _", "fn(_) -> _"},
        ReplaceCase{"dyn Trait<_>", "dyn Trait<_>"},
        ReplaceCase{"impl Trait<_>", "impl Trait<_>"},
        ReplaceCase{"Iterator<Item = _>", "Iterator<Item = _>"},
        ReplaceCase{"Iterator<Item = _, _>", "Iterator<Item = _, ::q::Same>"},
        ReplaceCase{"Tr<Item: Into<_>>", "Tr<Item: Into<_>>"},
        ReplaceCase{"m!(_)", "m!(_)"}, ReplaceCase{"!", "!"},
        ReplaceCase{"Vec<Vec<Vec<_>>>", "Vec<Vec<Vec<::q::Same>>>"}));

TEST(ReplaceInfer, ATypeWithoutPlaceholderKeepsItsTokensAndSpans) {
  for (const char* source :
       {"DisplayFromStr", "Vec<(u8, [u16; 2])>", "&'a mut dyn Fn(u8) -> u8"}) {
    TokenStream input = tokens_of(source);
    Type result = replace_infer_type_with_type(type_of(input), type_of("R"));
    TokenStream out = type_tokens(result);
    // The loop below indexes both streams with the same i, so a size mismatch has to end the test
    // here.
    ASSERT_EQ(out.size(), input.size()) << source;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_TRUE(tokens_identical(out[i], input[i])) << source << " #" << i;
    }
  }
}

TEST(ReplaceInfer, TheCopyKeepsTheReplacementsSpans) {
  TokenStream replacement = tokens_of("::q::Same");
  // The replacement contains no groups, so setting the top-level spans reaches all of its tokens.
  for (TokenTree& token : replacement) token.span = 77;
  Type result =
      replace_infer_type_with_type(type_of("Vec<_>"), type_of(replacement));
  TokenStream out = type_tokens(result);
  ASSERT_TRUE(same_tokens(out, "Vec<::q::Same>"));
  // The nine tokens are `Vec`, `<`, six from `::q::Same` and `>`, as each colon is a token of its
  // own. Indexes 2 to 7 are therefore the copied ones.
  for (std::size_t i = 2; i + 1 < out.size(); ++i) {
    EXPECT_EQ(out[i].span, 77u) << i;
  }
}

TEST(ReplaceInfer, LooksIntoInvisibleGroups) {
  TokenStream grouped{make_group(Delimiter::None, tokens_of("Vec<_>"))};
  Type result = replace_infer_type_with_type(type_of(grouped), type_of("R"));
  // The group itself must survive; only the tokens inside it change.
  TokenStream expected{make_group(Delimiter::None, tokens_of("Vec<R>"))};
  EXPECT_TRUE(tokens_equal(type_tokens(result), expected));
}

struct SearchCase {
  const char* type;
  bool found;
};

class HasTypeEmbeddedTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(HasTypeEmbeddedTest, SearchesTheVisitedPositions) {
  const SearchCase& c = GetParam();
  // The searched name carries a span of its own, so a match has to rest on the text.
  EXPECT_EQ(has_type_embedded(type_of(c.type), make_ident("BorrowCow", 9)),
            c.found)
      << c.type;
}

// `BorrowCow::Bar` is not found because its last segment is `Bar`, while `other::BorrowCow` is
// found whatever its prefix. `MyBorrowCow` and `borrowcow` show that the whole name must match,
// case included. The length in `[u8; BorrowCow]` is an expression, not a searched type.
INSTANTIATE_TEST_SUITE_P(
    Table, HasTypeEmbeddedTest,
    ::testing::Values(
        SearchCase{"BorrowCow", true}, SearchCase{"BorrowCow<'a>", true},
        SearchCase{"::quillon::BorrowCow", true},
        SearchCase{"other::BorrowCow", true},
        SearchCase{"Vec<BorrowCow>", true},
        SearchCase{"Map<u8, Vec<BorrowCow>>", true},
        SearchCase{"Option<(u8, BorrowCow)>", true},
        SearchCase{"[BorrowCow; 2]", true}, SearchCase{"[BorrowCow]", true},
        SearchCase{"&BorrowCow", true}, SearchCase{"*const BorrowCow", true},
        SearchCase{"(BorrowCow)", true}, SearchCase{"F(u8, BorrowCow)", true},
        SearchCase{"F(u8) -> BorrowCow", true},
        SearchCase{"Foo<BorrowCow>::Bar", false},
        SearchCase{"BorrowCow::Bar", false},
        SearchCase{"<BorrowCow as Trait>::Assoc", false},
        SearchCase{"fn(BorrowCow)", false},
        SearchCase{"dyn Trait<BorrowCow>", false},
        SearchCase{"impl Trait<BorrowCow>", false},
        SearchCase{"Iter<Item = BorrowCow>", false},
        SearchCase{"m!(BorrowCow)", false},
        SearchCase{"[u8; BorrowCow]", false}, SearchCase{"F(u8)", false},
        SearchCase{"()", false}, SearchCase{"_", false}, SearchCase{"!", false},
        SearchCase{"MyBorrowCow", false}, SearchCase{"borrowcow", false}));

TEST(HasTypeEmbedded, LooksIntoInvisibleGroups) {
  // The name lies two steps down: through the invisible group, then into the argument of `Vec`.
  TokenStream grouped{make_group(Delimiter::None, tokens_of("Vec<BorrowCow>"))};
  EXPECT_TRUE(has_type_embedded(type_of(grouped), make_ident("BorrowCow")));
}

}  // namespace
}  // namespace quillon

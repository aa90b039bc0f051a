/*
 * Checks `is_std_option` on types parsed from text, and on one wrapped in an invisible group that
 * has to be built by hand because source text cannot spell it.
 */
#include "syntax/field_queries.hpp"

#include <gtest/gtest.h>

#include "syntax/parse.hpp"
#include "testing/test_support.hpp"

namespace quillon {
namespace {

using testing::tokens_of;
using testing::type_of;

TEST(IsStdOption, RecognisesTheWrittenFormsOfOption) {
  for (const char* yes :
       {"Option<String>", "Option", "Option<A, B>", "std::option::Option<u8>",
        "::std::option::Option<u8>", "core::option::Option<u8>",
        "::core::option::Option<u8>", "(Option<u8>)", "((Option<u8>))",
        "<Option<u8> as IntoIterator>::Item", "<Option<u8>>::Item"}) {
    EXPECT_TRUE(is_std_option(type_of(yes))) << yes;
  }
  // Near misses: two segments (`std::Option`), four segments (`std::option::Option::Some`), a
  // foreign root, and wrappers such as `&`, `Box` or a one-element tuple, which are not looked
  // through.
  for (const char* no :
       {"::Option<u8>", "option::Option<u8>", "alloc::option::Option<u8>",
        "&Option<u8>", "Box<Option<u8>>", "MyOption<u8>", "[Option<u8>]",
        "(Option<u8>,)", "_", "!", "fn() -> Option<u8>", "m!(Option<u8>)",
        "std::Option<u8>", "std::option::Option::Some"}) {
    EXPECT_FALSE(is_std_option(type_of(no))) << no;
  }
}

TEST(IsStdOption, LooksThroughInvisibleGroups) {
  TokenStream grouped{make_group(Delimiter::None, tokens_of("Option<u8>"))};
  Type type;
  DiagnosticMessage error;
  ASSERT_TRUE(parse_type_from(grouped, type, &error)) << error.text;
  EXPECT_TRUE(is_std_option(type));
}

}  // namespace
}  // namespace quillon

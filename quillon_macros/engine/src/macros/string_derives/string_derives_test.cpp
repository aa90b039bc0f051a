/*
 * Checks the full output of the two string-conversion derives against expected Rust source. Most
 * tests go in through the derive entry points with item tokens; one calls a generator directly
 * with a parsed input and path. Expected impls are put together from a header for each case and a
 * body shared by all, with `$` standing for the runtime path until expected() fills it in. The
 * error tests check that a faulty item yields compile errors and nothing else.
 */
#include "macros/string_derives/string_derives.hpp"

#include <gtest/gtest.h>

#include <string>

#include "diagnostics/diagnostic.hpp"
#include "macros/entries.hpp"
#include "syntax/parse.hpp"
#include "testing/test_support.hpp"
#include "tools/recognise.hpp"

namespace quillon {
namespace {

using testing::location_of;
using testing::normalized;
using testing::text_of;
using testing::tokens_of;

// The body of the deserialize impl below its where clause, with the runtime
// path spelled `$`.
constexpr const char* kDeserializeBody = R"({
    fn deserialize<__D>(deserializer: __D) -> $::__private__::Result<Self, __D::Error>
    where
        __D: $::serde::Deserializer<'de>,
    {
        struct Helper<__S>($::__private__::PhantomData<__S>);
        impl<'de, __S> $::serde::de::Visitor<'de> for Helper<__S>
        where
            __S: $::__private__::FromStr,
            <__S as $::__private__::FromStr>::Err: $::__private__::Display,
        {
            type Value = __S;
            fn expecting(&self, formatter: &mut $::core::fmt::Formatter<'_>) -> $::core::fmt::Result {
                $::__private__::Display::fmt("a string", formatter)
            }
            fn visit_str<__E>(self, value: &str) -> $::__private__::Result<Self::Value, __E>
            where
                __E: $::serde::de::Error,
            {
                value.parse::<Self::Value>().map_err($::serde::de::Error::custom)
            }
            fn visit_bytes<__E>(self, value: &[u8]) -> $::__private__::Result<Self::Value, __E>
            where
                __E: $::serde::de::Error,
            {
                let utf8 = $::core::str::from_utf8(value).map_err($::serde::de::Error::custom)?;
                self.visit_str(utf8)
            }
        }
        deserializer.deserialize_str(Helper($::__private__::PhantomData))
    }
})";

// The body of the serialize impl, which is the same for each type: only the header and the runtime
// path vary between cases.
constexpr const char* kSerializeBody = R"({
    fn serialize<__S>(&self, serializer: __S) -> $::__private__::Result<__S::Ok, __S::Error>
    where
        __S: $::serde::Serializer,
    {
        serializer.collect_str(&self)
    }
})";

// `$` in `text` replaced by `path`, then normalised.
std::string expected(std::string text, const std::string& path) {
  // Characters are replaced one by one, so `$::serde` with the path `::quillon` becomes
  // `::quillon::serde`. `$` is free to use as the mark because the expected code has no other use
  // for it.
  std::string out;
  for (char c : text) {
    if (c == '$') {
      out += path;
    } else {
      out += c;
    }
  }
  return normalized(out);
}

// One item with the output expected of both derives, so that their headers can be compared side by
// side.
struct DeriveCase {
  const char* item;
  const char* path;  // the runtime path the output names
  // The impl up to its body, with the runtime path spelled `$`.
  const char* deserialize_header;
  // Differs from the deserialize header by having no `'de` and a single `Self: Display` predicate.
  const char* serialize_header;
};

class StringDerivesTest : public ::testing::TestWithParam<DeriveCase> {};

// Compares complete impls, so anything added, dropped or moved in the generated code fails here
// and the shared bodies above have to be changed along with the templates.
TEST_P(StringDerivesTest, GeneratesTheImpls) {
  const DeriveCase& c = GetParam();
  EXPECT_EQ(
      text_of(derive_deserialize_fromstr(tokens_of(c.item))),
      expected(std::string(c.deserialize_header) + kDeserializeBody, c.path))
      << c.item;
  EXPECT_EQ(text_of(derive_serialize_display(tokens_of(c.item))),
            expected(std::string(c.serialize_header) + kSerializeBody, c.path))
      << c.item;
}

// The rows vary what reaches the header: kinds of item, parameters with bounds and defaults,
// existing where clauses and the `crate` option. Predicates of the type come before the pushed
// ones, and a const parameter declared before a type parameter keeps its place. The last two rows
// show the path used with and without a leading `::`.
INSTANTIATE_TEST_SUITE_P(
    Table, StringDerivesTest,
    ::testing::Values(
        DeriveCase{
            "struct Id(u32);", "::quillon",
            "#[automatically_derived] impl<'de> $::serde::Deserialize<'de> "
            "for Id where Self: $::__private__::FromStr, <Self as "
            "$::__private__::FromStr>::Err: $::__private__::Display",
            "#[automatically_derived] impl $::serde::Serialize for Id where "
            "Self: $::__private__::Display"},
        DeriveCase{
            "#[derive(Debug)] pub struct Tagged<'a, T: Clone = u8> { t: &'a "
            "T }",
            "::quillon",
            "#[automatically_derived] impl<'de, 'a, T: Clone> "
            "$::serde::Deserialize<'de> for Tagged<'a, T> where Self: "
            "$::__private__::FromStr, <Self as $::__private__::FromStr>::Err: "
            "$::__private__::Display",
            "#[automatically_derived] impl<'a, T: Clone> $::serde::Serialize "
            "for Tagged<'a, T> where Self: $::__private__::Display"},
        DeriveCase{
            "struct Point<'a, T> where T: Copy { x: &'a T }", "::quillon",
            "#[automatically_derived] impl<'de, 'a, T> "
            "$::serde::Deserialize<'de> for Point<'a, T> where T: Copy, Self: "
            "$::__private__::FromStr, <Self as $::__private__::FromStr>::Err: "
            "$::__private__::Display",
            "#[automatically_derived] impl<'a, T> $::serde::Serialize for "
            "Point<'a, T> where T: Copy, Self: $::__private__::Display"},
        // A trailing comma in the where clause is not doubled.
        DeriveCase{
            "struct P<T, U>(T, U) where T: Copy, U: Default,;", "::quillon",
            "#[automatically_derived] impl<'de, T, U> "
            "$::serde::Deserialize<'de> for P<T, U> where T: Copy, U: "
            "Default, Self: $::__private__::FromStr, <Self as "
            "$::__private__::FromStr>::Err: $::__private__::Display",
            "#[automatically_derived] impl<T, U> $::serde::Serialize for P<T, "
            "U> where T: Copy, U: Default, Self: $::__private__::Display"},
        DeriveCase{
            "enum W<T = u8> { A(T), B }", "::quillon",
            "#[automatically_derived] impl<'de, T> $::serde::Deserialize<'de> "
            "for W<T> where Self: $::__private__::FromStr, <Self as "
            "$::__private__::FromStr>::Err: $::__private__::Display",
            "#[automatically_derived] impl<T> $::serde::Serialize for W<T> "
            "where Self: $::__private__::Display"},
        DeriveCase{
            "struct Buf<const N: usize = 3, T: Copy = u8>([T; N]);",
            "::quillon",
            "#[automatically_derived] impl<'de, const N: usize, T: Copy> "
            "$::serde::Deserialize<'de> for Buf<N, T> where Self: "
            "$::__private__::FromStr, <Self as $::__private__::FromStr>::Err: "
            "$::__private__::Display",
            "#[automatically_derived] impl<const N: usize, T: Copy> "
            "$::serde::Serialize for Buf<N, T> where Self: "
            "$::__private__::Display"},
        DeriveCase{
            "#[quillon(crate = \"::other::quillon\")] union U { a: u8 }",
            "::other::quillon",
            "#[automatically_derived] impl<'de> $::serde::Deserialize<'de> "
            "for U where Self: $::__private__::FromStr, <Self as "
            "$::__private__::FromStr>::Err: $::__private__::Display",
            "#[automatically_derived] impl $::serde::Serialize for U where "
            "Self: $::__private__::Display"},
        DeriveCase{
            "#[quillon(crate = other::quillon)] struct Id;", "other::quillon",
            "#[automatically_derived] impl<'de> $::serde::Deserialize<'de> "
            "for Id where Self: $::__private__::FromStr, <Self as "
            "$::__private__::FromStr>::Err: $::__private__::Display",
            "#[automatically_derived] impl $::serde::Serialize for Id where "
            "Self: $::__private__::Display"}));

TEST(StringDerivesTest, GeneratedTokensCarryTheCallSiteSpan) {
  SourceMap spans;
  TokenStream out =
      derive_serialize_display(tokens_of("struct Id(u32);", &spans));
  // Stops the test on a short output, since the lines below index into it.
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[0].span, kCallSite);  // `#`
  // The type's name keeps its own span.
  bool found = false;
  // Looks at neighbouring pairs, so the bound is i + 1 to keep the second index inside the stream.
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    // `for` directly before the name picks out the type in the impl header, wherever the parts
    // before it end.
    if (out[i].is_ident("for") && out[i + 1].is_ident("Id")) {
      // In `struct Id(u32);` the keyword fills columns 1 to 6 and a space column 7, so the name
      // starts at 8.
      EXPECT_EQ(location_of(spans, out[i + 1].span), "1:8");
      found = true;
    }
  }
  // Without this check the test would pass when the loop met no `for Id` pair and so compared no
  // position.
  EXPECT_TRUE(found);
}

// Calls the generator without expand_string_derive, so no attribute is read and the path argument
// alone decides the prefix: `$::serde` has to come out as `crate::q::serde`.
TEST(StringDerivesTest, GeneratorsTakeTheGivenPath) {
  DeriveInput input;
  DiagnosticMessage error;
  // Stored, as the nodes refer to the tokens they are parsed from.
  ASSERT_TRUE(
      parse_derive_input(store_tokens(tokens_of("struct S;")), input, &error));
  Path path;
  ASSERT_TRUE(
      parse_path_from(store_tokens(tokens_of("crate::q")), path, &error));
  EXPECT_EQ(text_of(serialize_display(input, path)),
            expected(std::string("#[automatically_derived] impl "
                                 "$::serde::Serialize for S where Self: "
                                 "$::__private__::Display") +
                         kSerializeBody,
                     "crate::q"));
}

// Option errors and syntax errors are the derive's whole output.
TEST(StringDerivesTest, ErrorsReplaceTheImpl) {
  struct Case {
    const char* item;
    const char* message;
    const char* location;
  };
  // One row for each kind of option error: an unknown key, a repeated key, where the second one is
  // reported, and an attribute of the wrong form.
  const Case cases[] = {
      {"#[quillon(crat = \"x\")] struct S;",
       "Unknown field: `crat`. Did you mean `crate`?", "1:11"},
      {"#[quillon(crate = \"a\", crate = \"b\")] struct S;",
       "Duplicate field `crate`", "1:24"},
      {"#[quillon = \"a\"] struct S;",
       "Name-value arguments are not supported. Use #[quillon(...)]", "1:3"},
  };
  for (const Case& c : cases) {
    // Both derives must answer alike, as the errors arise before either generator is called.
    for (auto derive : {derive_deserialize_fromstr, derive_serialize_display}) {
      // A new map for each run, so that positions are looked up only among the tokens of this
      // item.
      SourceMap spans;
      TokenStream out = derive(tokens_of(c.item, &spans));
      auto errors = compile_errors_in(out);
      // Stops here on a wrong count, because errors[0] is read next.
      ASSERT_EQ(errors.size(), 1u) << c.item << " -> " << text_of(out);
      EXPECT_EQ(errors[0].text, c.message) << c.item;
      EXPECT_EQ(location_of(spans, errors[0].span.start), c.location) << c.item;
      // One error takes eight token trees, so this size leaves no room for any part of an impl.
      EXPECT_EQ(out.size(), 8u) << c.item;
    }
  }

  for (auto derive : {derive_deserialize_fromstr, derive_serialize_display}) {
    // Items that fail to parse: one that is not a type, one whose parameter list is not closed,
    // and no tokens at all.
    for (const char* item : {"fn f() {}", "struct S<T { t: T }", ""}) {
      TokenStream out = derive(tokens_of(item));
      auto errors = compile_errors_in(out);
      ASSERT_EQ(errors.size(), 1u) << item << " -> " << text_of(out);
      // The wording belongs to the parser, so the test only asks that there is some message.
      EXPECT_FALSE(errors[0].text.empty()) << item;
      // An empty input must also give one complete error and not an empty output, which would hide
      // the failure from the user.
      EXPECT_EQ(out.size(), 8u) << item;
    }
  }
}

}  // namespace
}  // namespace quillon

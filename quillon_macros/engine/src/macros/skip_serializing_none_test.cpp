/*
 * Runs the macro on items given as source text and checks the rewritten text, the errors with
 * their places, and the placement warning. Text checks go through `expand` and compare with
 * normalized expected source. Error checks tokenize the item themselves and, where a position
 * matters, fill a `SourceMap` that turns span ends into "line:column". The field tables share one
 * parameterized test, so a new field rule usually needs just a new row.
 */
#include "macros/skip_serializing_none.hpp"

#include <gtest/gtest.h>

#include <string>

#include "diagnostics/diagnostic.hpp"
#include "macros/entries.hpp"
#include "macros/placement.hpp"
#include "syntax/parse.hpp"
#include "testing/test_support.hpp"
#include "tools/expansion.hpp"
#include "tools/recognise.hpp"

namespace quillon {
namespace {

using testing::location_of;
using testing::normalized;
using testing::text_of;
using testing::tokens_of;

constexpr const char* kSkip =
    "#[serde(skip_serializing_if = \"Option::is_none\")]";

// Keeps no source map, so it suits checks of text but not of positions. Errors and warnings would
// show up in the returned text too, which makes an equality check also prove that there were none.
std::string expand(const std::string& item, const char* args = "") {
  return text_of(skip_serializing_none(tokens_of(args), tokens_of(item)));
}

// `field` is pasted between the braces of a struct, so a row may hold several fields separated by
// commas, as the last `cfg_attr` row does.
struct FieldCase {
  const char* field;
  const char* expected;  // the field after the step
};

// Both the `Table` and the `CfgAttr` rows are run through this fixture.
class SkipSerializingNoneFieldTest
    : public ::testing::TestWithParam<FieldCase> {};

// The derive below the macro keeps the placement warning away.
TEST_P(SkipSerializingNoneFieldTest, RewritesTheField) {
  const FieldCase& c = GetParam();
  // Stands in the input and in the expected text alike, as the macro leaves the item's own
  // attributes as they are.
  const std::string derive = "#[derive(Serialize)] ";
  EXPECT_EQ(expand(derive + "struct S { " + c.field + " }"),
            normalized(derive + "struct S { " + c.expected + " }"))
      << c.field;
}

// An existing `skip_serializing_if` is kept whatever it names, even with no value, because its
// presence alone decides. `MyOption<u8>` shows that the type's name has to match, not just end in
// `Option`. The marker is recognised by its path, so `serialize_always(x)` and `serialize_always =
// 1` count as well, and repeated markers all go at once.
INSTANTIATE_TEST_SUITE_P(
    Table, SkipSerializingNoneFieldTest,
    ::testing::Values(
        FieldCase{"a: Option<String>",
                  "#[serde(skip_serializing_if = \"Option::is_none\")] a: "
                  "Option<String>"},
        FieldCase{"#[serde(rename = \"x\")] a: Option<String>",
                  "#[serde(rename = \"x\")] #[serde(skip_serializing_if = "
                  "\"Option::is_none\")] a: Option<String>"},
        FieldCase{"a: u32", "a: u32"},
        FieldCase{"a: MyOption<u8>", "a: MyOption<u8>"},
        FieldCase{"#[serde(skip_serializing_if = \"Option::is_some\")] a: "
                  "Option<u8>",
                  "#[serde(skip_serializing_if = \"Option::is_some\")] a: "
                  "Option<u8>"},
        FieldCase{"#[serde(rename = \"x\", skip_serializing_if = \"f\")] a: "
                  "Option<u8>",
                  "#[serde(rename = \"x\", skip_serializing_if = \"f\")] a: "
                  "Option<u8>"},
        FieldCase{"#[serde(skip_serializing_if)] a: Option<u8>",
                  "#[serde(skip_serializing_if)] a: Option<u8>"},
        // A list with a literal item is not a meta list, so it is not
        // searched and the attribute is added as well.
        FieldCase{"#[serde(skip_serializing_if = \"f\", 42)] a: Option<u8>",
                  "#[serde(skip_serializing_if = \"f\", 42)] "
                  "#[serde(skip_serializing_if = \"Option::is_none\")] a: "
                  "Option<u8>"},
        // Nested lists are not searched.
        FieldCase{"#[serde(with(skip_serializing_if = \"f\"))] a: Option<u8>",
                  "#[serde(with(skip_serializing_if = \"f\"))] "
                  "#[serde(skip_serializing_if = \"Option::is_none\")] a: "
                  "Option<u8>"},
        // A serde attribute in name-value form, or under another path, is
        // not a serde list.
        FieldCase{"#[other::serde(skip_serializing_if = \"f\")] a: Option<u8>",
                  "#[other::serde(skip_serializing_if = \"f\")] "
                  "#[serde(skip_serializing_if = \"Option::is_none\")] a: "
                  "Option<u8>"},
        FieldCase{"#[serialize_always] #[serialize_always] a: Option<u8>",
                  "a: Option<u8>"},
        FieldCase{"#[doc = \"x\"] #[serialize_always(x)] #[serde(rename = "
                  "\"y\")] a: Option<u8>",
                  "#[doc = \"x\"] #[serde(rename = \"y\")] a: Option<u8>"},
        FieldCase{"#[serialize_always = 1] a: Option<u8>", "a: Option<u8>"}));

// A marker held in `cfg_attr` goes like a written one, and the added
// attribute then holds only where the marker does not.
INSTANTIATE_TEST_SUITE_P(
    CfgAttr, SkipSerializingNoneFieldTest,
    ::testing::Values(
        FieldCase{
            R"(#[cfg_attr(feature = "x", serialize_always)] a: Option<u8>)",
            R"(#[cfg_attr(not(feature = "x"), serde(skip_serializing_if = "Option::is_none"))] a: Option<u8>)"},
        FieldCase{
            R"(#[cfg_attr(x, serialize_always, serde(rename = "b"))] a: Option<u8>)",
            R"(#[cfg_attr(x, serde(rename = "b"))] #[cfg_attr(not(x), serde(skip_serializing_if = "Option::is_none"))] a: Option<u8>)"},
        FieldCase{
            R"(#[cfg_attr(x, cfg_attr(y, serialize_always))] #[doc = "d"] #[cfg_attr(z, serialize_always(1))] #[cfg_attr(z, serialize_always)] a: Option<u8>)",
            R"(#[doc = "d"] #[cfg_attr(not(any(all(x, y), z)), serde(skip_serializing_if = "Option::is_none"))] a: Option<u8>)"},
        FieldCase{
            R"(#[cfg_attr(x, cfg_attr(y, serialize_always), allow(dead_code))] a: Option<u8>)",
            R"(#[cfg_attr(x, allow(dead_code))] #[cfg_attr(not(all(x, y)), serde(skip_serializing_if = "Option::is_none"))] a: Option<u8>)"},
        // A written marker wins: nothing is added.
        FieldCase{"#[cfg_attr(x, serialize_always)] #[serialize_always] a: "
                  "Option<u8>",
                  "a: Option<u8>"},
        // Other `cfg_attr`s stay as written, an empty one included.
        FieldCase{
            R"(#[cfg_attr(x, serde(rename = "b"))] #[cfg_attr(y,)] a: Option<u8>)",
            R"(#[cfg_attr(x, serde(rename = "b"))] #[cfg_attr(y,)] #[serde(skip_serializing_if = "Option::is_none")] a: Option<u8>)"},
        FieldCase{
            "#[cfg_attr(x, serialize_always)] a: Option<u8>, b: u8",
            R"(#[cfg_attr(not(x), serde(skip_serializing_if = "Option::is_none"))] a: Option<u8>, b: u8)"}));

TEST(SkipSerializingNone, ChecksMarkersHeldInCfgAttr) {
  SourceMap spans;
  TokenStream item = tokens_of(
      "struct S {\n"
      "    #[cfg_attr(x, serialize_always)] a: u32,\n"
      "    #[cfg_attr(x, serialize_always)]\n"
      "    #[serde(skip_serializing_if = \"f\")] b: Option<u8>,\n"
      "}",
      &spans);
  auto errors = compile_errors_in(skip_serializing_none({}, item));
  // An assertion, not an expectation: the test must stop here if the count is wrong, because the
  // elements are indexed below.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].text, message_text(MessageId::SerializeAlwaysNotOption));
  // Nothing is removed from a field that is not an `Option`.
  EXPECT_EQ(location_of(spans, errors[0].span.start), "2:5");
  // Where the marker holds, the field has both: the conflict is reported.
  EXPECT_EQ(errors[1].text,
            format_message(MessageId::SerializeAlwaysWithSkip, "b"));
  EXPECT_EQ(location_of(spans, errors[1].span.start), "4:5");
}

// The first check alone would also pass if both expansions were wrong in the same way, so the
// second pins the actual result.
TEST(SkipSerializingNone, ArgumentsAreIgnored) {
  const char* item = "#[derive(Serialize)] struct S { a: Option<u8> }";
  EXPECT_EQ(expand(item, "anything at all, 1 + 2"), expand(item));
  EXPECT_EQ(expand(item),
            normalized(std::string("#[derive(Serialize)] struct S { ") + kSkip +
                       " a: Option<u8> }"));
}

// The attribute goes in front of the field's visibility, giving `#[serde(...)] pub Option<u8>`. In
// the enum, the unit variant `A` and the discriminant `= 3` come through untouched.
TEST(SkipSerializingNone, TupleStructsAndEnumsAreWalkedToo) {
  EXPECT_EQ(expand("#[derive(Serialize)] pub struct T(pub Option<u8>, u8);"),
            normalized(std::string("#[derive(Serialize)] pub struct T(") +
                       kSkip + " pub Option<u8>, u8);"));
  EXPECT_EQ(
      expand("#[derive(Serialize)] enum E { A, B(Option<u8>), C { x: "
             "Option<u8> } = 3 }"),
      normalized(std::string("#[derive(Serialize)] enum E { A, B(") + kSkip +
                 " Option<u8>), C { " + kSkip + " x: Option<u8> } = 3 }"));
}

// The last item does have a field, but its type `T` is no `Option`. The items without a derive get
// no warning either, since a warning also needs an attribute to have been added.
TEST(SkipSerializingNone, ItemsWithoutFieldsComeBackUnchanged) {
  for (const char* item :
       {"struct S;", "struct S {}", "struct S();", "enum E { A, B, C }",
        "#[derive(Debug)] #[other] pub(crate) struct S<T: Clone = u8> where "
        "T: Copy { t: T }"}) {
    EXPECT_EQ(expand(item), normalized(item)) << item;
  }
}

// The valid `Option` field between the two bad ones adds no error and does not stop the walk from
// reaching the second.
TEST(SkipSerializingNone, ReportsMisplacedMarkersAtTheirFields) {
  SourceMap spans;
  TokenStream item = tokens_of(
      "struct S {\n"
      "    #[serialize_always] a: u32,\n"
      "    b: Option<u8>,\n"
      "    #[serialize_always] c: String,\n"
      "}",
      &spans);
  auto errors = compile_errors_in(skip_serializing_none({}, item));
  ASSERT_EQ(errors.size(), 2u);
  for (const auto& error : errors) {
    // Spelled out instead of fetched by message id, so a change to the wording fails here.
    EXPECT_EQ(
        error.text,
        "`serialize_always` may only be used on fields of type `Option`.");
  }
  EXPECT_EQ(location_of(spans, errors[0].span.start), "2:5");
  EXPECT_EQ(location_of(spans, errors[1].span.start), "4:5");
  // The end of the span is the field's last token, its type.
  EXPECT_EQ(location_of(spans, errors[1].span.end), "4:28");
}

TEST(SkipSerializingNone, ConflictMessageNamesNamedFields) {
  // The part shared by both messages. A named field adds a colon and its name, an unnamed one just
  // the full stop.
  const std::string fixed =
      "The attributes `serialize_always` and `serde(skip_serializing_if = "
      "\"...\")` cannot be used on the same field";
  // Catches a space lost or doubled where the literal's pieces join.
  EXPECT_EQ(fixed.size(), 107u);
  SourceMap spans;
  TokenStream named = tokens_of(
      "struct S {\n#[serialize_always]\n#[serde(skip_serializing_if = "
      "\"f\")] a: Option<u8> }",
      &spans);
  auto errors = compile_errors_in(skip_serializing_none({}, named));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, fixed + ": `a`.");
  // The marker is gone by the time the span is taken.
  EXPECT_EQ(location_of(spans, errors[0].span.start), "3:1");

  // A tuple field has no identifier, which selects the message without a name. No source map is
  // needed, as just the text is checked.
  TokenStream tuple = tokens_of(
      "enum E { V(#[serialize_always] #[serde(skip_serializing_if = \"f\")] "
      "Option<u8>) }");
  errors = compile_errors_in(skip_serializing_none({}, tuple));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, fixed + ".");
}

// Covers other kinds of item, a field without a type, two items at once and empty input. All give
// the same single error at the call site, not at a token of the item.
TEST(SkipSerializingNone, RejectsEverythingButStructsAndEnums) {
  for (const char* item :
       {"union U { a: Option<u8> }", "fn f() {}", "trait T {}", "impl S {}",
        "mod m {}", "struct S { a: }", "struct S { a: u8 } struct T;", ""}) {
    auto errors = compile_errors_in(skip_serializing_none({}, tokens_of(item)));
    ASSERT_EQ(errors.size(), 1u) << item;
    EXPECT_EQ(
        errors[0].text,
        "The attribute can only be applied to struct or enum definitions.")
        << item;
    EXPECT_EQ(errors[0].span.start, kCallSite);
  }
}

// With 100000 nested generics, recursion without a limit could exhaust the stack. The depth error
// must come back as an ordinary diagnostic instead, and just once.
TEST(SkipSerializingNone, HostileNestingGivesAClearError) {
  std::string deep = "struct S { a: ";
  for (int i = 0; i < 100000; ++i) deep += "Vec<";
  deep += "u8";
  for (int i = 0; i < 100000; ++i) deep += ">";
  deep += " }";
  auto errors = compile_errors_in(skip_serializing_none({}, tokens_of(deep)));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, message_text(MessageId::TooDeep));
  // The error points into the item, unlike the one for an unsupported item, which stands at the
  // call site.
  EXPECT_NE(errors[0].span.start, kCallSite);
}

// --- placement below the derive ----------------------------------------------

TEST(SkipSerializingNonePlacement, WarnsWhenTheDeriveHasAlreadyRun) {
  // `warns` is true when two things hold together: no attribute on the item can still bring a
  // derive, and some field got the attribute unconditionally.
  struct Case {
    const char* item;
    bool warns;
  };
  // Attributes such as `doc`, `repr` or `serde_as` do not count as a coming derive, but the
  // unknown `my_derives` does, since it might expand to one. In the later rows no derive is in
  // sight, yet no field gets an unconditional attribute, so they stay silent.
  for (const Case& c : {
           Case{"struct S { a: Option<u8>, b: u8 }", true},
           Case{"#[doc = \"x\"] #[allow(dead_code)] #[repr(C)] struct S { "
                "#[serde(rename = \"b\")] a: Option<u8> }",
                true},
           Case{"#[serde_as] #[serde(deny_unknown_fields)] enum E { V(u8), "
                "W(Option<u8>) }",
                true},
           // A derive may still come.
           Case{"#[derive(Serialize)] struct S { a: Option<u8> }", false},
           Case{"#[cfg_attr(x, derive(Serialize))] struct S { a: Option<u8> }",
                false},
           Case{"#[my_derives] struct S { a: Option<u8> }", false},
           // Nothing added: no `Option`, or the field keeps its own choice.
           Case{"struct S { a: u8 }", false},
           Case{"struct S { #[serialize_always] a: Option<u8> }", false},
           Case{"struct S { #[serde(skip_serializing_if = \"f\")] a: "
                "Option<u8> }",
                false},
           // Added under a condition: the derive may be configured out with
           // it.
           Case{"struct S { #[cfg_attr(x, serialize_always)] a: Option<u8> }",
                false},
       }) {
    TokenStream out = skip_serializing_none({}, tokens_of(c.item));
    std::vector<DiagnosticMessage> warnings = placement_warnings_in(out);
    ASSERT_EQ(warnings.size(), c.warns ? 1u : 0u) << c.item;
    // The warning must not be mistaken for an error: the output is checked for both.
    EXPECT_TRUE(compile_errors_in(out).empty()) << c.item;
    if (c.warns) {
      EXPECT_EQ(warnings[0].text,
                message_text(MessageId::SkipSerializingNoneBelowDerive));
      // It concerns where the macro stands and not a certain field, so it is placed at the call
      // site.
      EXPECT_EQ(warnings[0].span.start, kCallSite);
    }
  }
  // Errors come alone.
  TokenStream failed = skip_serializing_none(
      {}, tokens_of("struct S { a: Option<u8>, #[serialize_always] b: u8 }"));
  // Field `a` alone would bring the warning, as it gets the attribute and no derive follows. Field
  // `b` makes the walk fail, and the macro returns the error before it asks about placement.
  EXPECT_EQ(compile_errors_in(failed).size(), 1u);
  EXPECT_TRUE(placement_warnings_in(failed).empty());
}

}  // namespace
}  // namespace quillon

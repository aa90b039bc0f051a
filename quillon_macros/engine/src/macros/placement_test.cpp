/*
 * Pins how placement.cpp sorts attributes and the exact shape of the warning it writes. The first
 * two tests parse attribute strings and run them through the item and field predicates, with one
 * list for each answer. The last appends two warnings after an item, then reads them back with
 * placement_warnings_in, so writer and recogniser are held to the same shape.
 */
#include "macros/placement.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/parse.hpp"
#include "testing/test_support.hpp"
#include "tools/recognise.hpp"

namespace quillon {
namespace {

using testing::attrs_of;
using testing::normalized;
using testing::text_of;
using testing::tokens_of;

TEST(Placement, TellsWhetherTheDerivesHaveAlreadyRun) {
  // Each string is one item's whole attribute list, and a single attribute that may bring a derive
  // would turn the answer. The empty string stands for an item with nothing left on it.
  for (const char* ran :
       {"", "#[doc = \"x\"] #[doc(hidden)]",
        "#[allow(x)] #[warn(x)] #[deny(x)] #[forbid(x)] #[expect(x)]",
        "#[repr(u8)] #[non_exhaustive] #[must_use] #[deprecated] #[cfg(all())]",
        "#[serde(rename_all = \"camelCase\")] #[serde_as] #[quillon(x)]",
        "#[skip_serializing_none] #[apply(_ => #[a])] #[serialize_always]",
        "#[quillon::serde_as] #[::quillon::skip_serializing_none]",
        "#[rustfmt::skip] #[clippy::msrv = \"1.70\"]",
        "#[derive(::quillon::__private_consume_serde_as_attributes)]",
        "#[derive(other::__private_consume_serde_as_attributes)]"}) {
    EXPECT_TRUE(derives_already_ran(attrs_of(ran))) << ran;
  }
  // One real derive beside the consume derive is enough to expect more, and so is an empty
  // `#[derive()]`. `::rustfmt::skip` is here because of its leading colon.
  for (const char* may_come :
       {"#[derive(Serialize)]", "#[derive()]",
        "#[derive(Serialize, "
        "::quillon::__private_consume_serde_as_attributes)]",
        "#[cfg_attr(all(), derive(Serialize))]", "#[cfg_attr(x, doc = \"y\")]",
        "#[my_macro]", "#[other::serde_as]", "#[quillon::other]",
        "#[::rustfmt::skip]", "#[core::prelude::v1::derive(Serialize)]"}) {
    EXPECT_FALSE(derives_already_ran(attrs_of(may_come))) << may_come;
  }
}

TEST(Placement, CountsWhatTheDeriveWouldHaveRead) {
  for (const char* own :
       {"#[doc = \"x\"]", "#[allow(x)]", "#[expect(x)]", "#[cfg(x)]",
        "#[rustfmt::skip]", "#[serde_as(as = \"_\")]", "#[quillon(skip_apply)]",
        "#[cfg_attr(x, serde(default))]"}) {
    // Only the first parsed attribute is tested, so each string should hold just one.
    EXPECT_FALSE(derive_reads_field_attribute(attrs_of(own)[0])) << own;
  }
  for (const char* read : {"#[serde(default)]", "#[a]", "#[::doc = \"x\"]",
                           "#[quillon::serde_as(as = \"_\")]"}) {
    EXPECT_TRUE(derive_reads_field_attribute(attrs_of(read)[0])) << read;
  }
}

TEST(Placement, FindsTheWarningsItWrites) {
  TokenStream out = tokens_of("struct S;");
  append_placement_warning(out, "serde_as", "say \"this\"");
  append_placement_warning(out, "apply", "and that");
  // `struct S;` takes tokens 0 to 2. The block is seven more, `const`, `_`, `:`, `()`, `=`, the
  // braces and `;`, since a group counts as one token, so the first warning spans 3 up to 10.
  EXPECT_EQ(
      text_of(TokenStream(out.begin() + 3, out.begin() + 10)),
      normalized("const _: () = { #[deprecated(note = \"say \\\"this\\\"\")] "
                 "const fn misplaced_serde_as() {} "
                 "misplaced_serde_as(); };"));
  std::vector<DiagnosticMessage> warnings = placement_warnings_in(out);
  // Stops the test here on a wrong count, because the lines below index both entries.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].text, "say \"this\"");
  EXPECT_EQ(warnings[1].text, "and that");
  EXPECT_EQ(warnings[0].span.start, kCallSite);

  // Blocks written by hand, or of another shape, are not warnings.
  for (const char* other :
       {"const _: () = { #[deprecated(note = \"x\")] const fn f() {} f(); };",
        "const _: () = { #[deprecated] const fn misplaced_a() {} };",
        "const _: () = { const fn misplaced_a() {} };", "const _: () = {};",
        "const _: u8 = 1;"}) {
    EXPECT_TRUE(placement_warnings_in(tokens_of(other)).empty()) << other;
  }
}

}  // namespace
}  // namespace quillon

#include "macros/quillon_keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/diagnostic.hpp"
#include "macros/apply/apply.hpp"
#include "macros/entries.hpp"
#include "macros/placement.hpp"
#include "macros/serde_as.hpp"
#include "testing/test_support.hpp"
#include "tools/expansion.hpp"
#include "tools/recognise.hpp"
#include "utils/messages.hpp"

namespace quillon {
namespace {

using testing::location_of;
using testing::tokens_of;

struct Expected {
  std::string message;
  std::string at;  // "line:column" in the item
};

// The key warnings among the output's warnings, each with its place.
std::vector<Expected> key_warnings(TokenSlice out, const SourceMap& spans) {
  std::vector<Expected> found;
  for (const DiagnosticMessage& warning : placement_warnings_in(out)) {
    found.push_back(
        {std::string(warning.text), location_of(spans, warning.span.start)});
  }
  return found;
}

std::string unknown(std::string_view name) {
  return std::string(format_message(MessageId::UnknownQuillonKey, name));
}
std::string did_you_mean(std::string_view name, std::string_view key) {
  return std::string(
      format_message(MessageId::UnknownQuillonKeyDidYouMean, name, key));
}

struct KeyCase {
  const char* field;  // on line 3 of the item, after four spaces
  std::vector<Expected> warnings;
};

class QuillonKeysTest : public ::testing::TestWithParam<KeyCase> {};

// `apply` and `serde_as` report alike, each at the key.
TEST_P(QuillonKeysTest, WarnsAtEveryKeyNoMacroReads) {
  const KeyCase& c = GetParam();
  std::string item = std::string("#[derive(Serialize)]\nstruct S {\n    ") +
                     c.field + " a: u8,\n}";
  SourceMap apply_spans;
  TokenStream applied = quillon::apply(tokens_of("u16 => #[serde(default)]"),
                                       tokens_of(item, &apply_spans));
  EXPECT_TRUE(compile_errors_in(applied).empty()) << c.field;
  std::vector<Expected> found = key_warnings(applied, apply_spans);
  SourceMap serde_as_spans;
  TokenStream converted = serde_as({}, tokens_of(item, &serde_as_spans));
  EXPECT_TRUE(compile_errors_in(converted).empty()) << c.field;
  std::vector<Expected> found_by_serde_as =
      key_warnings(converted, serde_as_spans);
  ASSERT_EQ(found.size(), c.warnings.size()) << c.field;
  ASSERT_EQ(found_by_serde_as.size(), c.warnings.size()) << c.field;
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].message, c.warnings[i].message) << c.field;
    EXPECT_EQ(found[i].at, c.warnings[i].at) << c.field;
    EXPECT_EQ(found_by_serde_as[i].message, c.warnings[i].message);
    EXPECT_EQ(found_by_serde_as[i].at, c.warnings[i].at);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, QuillonKeysTest,
    ::testing::Values(
        KeyCase{"#[quillon(skip_apply)]", {}},
        KeyCase{"#[quillon(skip_apply = true)]", {}},
        KeyCase{"#[quillon(skip_aply)]",
                {{did_you_mean("skip_aply", "skip_apply"), "3:15"}}},
        KeyCase{"#[quillon(skip_apply, skipapply = 1, crate = \"x\")]",
                {{did_you_mean("skipapply", "skip_apply"), "3:27"},
                 {unknown("crate"), "3:42"}}},
        KeyCase{"#[quillon(a::skip_apply)]",
                {{did_you_mean("a::skip_apply", "skip_apply"), "3:15"}}},
        // The readers match the key exactly: not with a leading `::`.
        KeyCase{"#[quillon(::skip_apply)]",
                {{did_you_mean("::skip_apply", "skip_apply"), "3:15"}}},
        KeyCase{"#[quillon(skip_apply(x))]",
                {{std::string(format_message(MessageId::QuillonKeyWithList,
                                             "skip_apply", "skip_apply")),
                  "3:15"}}},
        // A literal makes the whole list unread.
        KeyCase{"#[quillon(skip_apply, \"x\")]",
                {{std::string(format_message(MessageId::QuillonLiteralKey,
                                             "\"x\"")),
                  "3:27"}}},
        // Held in `cfg_attr`, at any depth: the held key.
        KeyCase{"#[cfg_attr(x, quillon(skip_aply))] #[cfg_attr(y, "
                "cfg_attr(z, allow(dead_code), quillon(skipp)))]",
                {{did_you_mean("skip_aply", "skip_apply"), "3:27"},
                 {did_you_mean("skipp", "skip_apply"), "3:92"}}},
        // Only a field's own `quillon(...)` lists, and only those that read
        // as meta items, as the readers read them.
        KeyCase{"#[quillon(skip_apply skip)] #[quillon = \"x\"] #[quillon] "
                "#[other::quillon(x)] #[serde(skip_aply)]",
                {}}));

// The item that a macro returned, without the warning blocks after it.
TokenStream item_part(TokenSlice out) {
  std::size_t end = 0;
  while (end < out.size() && !out[end].is_ident("const")) ++end;
  return TokenStream(out.begin(), out.begin() + end);
}

// However many of `apply` and `serde_as` run on one item, in any order, each
// key is reported once: by the first, which appends the consume derive that
// the others find.
TEST(QuillonKeys, OneWarningPerKeyWhateverMacrosRun) {
  const std::string item =
      "#[derive(Serialize)] struct S { #[quillon(skip_aply)] a: u8, "
      "#[quillon(other)] #[serde_as(as = \"_\")] b: u8 }";
  TokenStream rules = tokens_of("u8 => #[serde(default)]");
  // serde_as, then apply.
  TokenStream first = serde_as({}, tokens_of(item));
  EXPECT_EQ(placement_warnings_in(first).size(), 2u);
  TokenStream second = quillon::apply(rules, item_part(first));
  EXPECT_TRUE(compile_errors_in(second).empty());
  EXPECT_TRUE(placement_warnings_in(second).empty());
  // apply, then a serde_as written with a path, which the compiler runs.
  first = quillon::apply(
      rules, tokens_of("#[quillon::serde_as] " + std::string(item)));
  EXPECT_EQ(placement_warnings_in(first).size(), 2u);
  second = serde_as({}, item_part(first));
  EXPECT_TRUE(compile_errors_in(second).empty());
  EXPECT_TRUE(placement_warnings_in(second).empty());
  // apply running the `serde_as` below it in the same call checks once.
  TokenStream both =
      quillon::apply(rules, tokens_of("#[serde_as] " + std::string(item)));
  EXPECT_EQ(placement_warnings_in(both).size(), 2u);
  // The consume derive written by hand, anywhere in a derive list, counts.
  EXPECT_TRUE(placement_warnings_in(
                  serde_as({}, tokens_of("#[derive(Debug, "
                                         "quillon::__private_consume_serde_as_"
                                         "attributes)] " +
                                         std::string(item))))
                  .empty());
  // A failed walk reports its errors alone.
  TokenStream failed = serde_as(
      {}, tokens_of("struct S { #[quillon(skip_aply)] #[serde_as] a: u8 }"));
  EXPECT_EQ(compile_errors_in(failed).size(), 1u);
  EXPECT_TRUE(placement_warnings_in(failed).empty());
}

// The block names the function the compiler reports and spans the two uses
// of its name at the key; everything else stands at the call site.
TEST(QuillonKeys, TheWarningBlockStandsAtTheKey) {
  TokenStream out;
  append_unknown_quillon_key_warnings(out, {{"note", 7}});
  EXPECT_EQ(testing::text_of(out),
            testing::normalized(
                "const _: () = { #[deprecated(note = \"note\")] const fn "
                "unknown_quillon_key() {} unknown_quillon_key(); };"));
  TokenSlice body = out[5].children;
  EXPECT_EQ(body[4].span, 7u);
  EXPECT_EQ(body[7].span, 7u);
  EXPECT_EQ(out[0].span, kCallSite);
  EXPECT_EQ(body[1].span, kCallSite);
}

}  // namespace
}  // namespace quillon

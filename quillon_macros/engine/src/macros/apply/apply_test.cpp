/*
 * Runs `apply` on source text and checks either the whole printed expansion or the text and span
 * of the errors it reports. Accepted argument lists go straight to `parse_apply_input`, while
 * rejected ones go through `quillon::apply`, so the error is seen as a user gets it. Expected
 * expansions are put together in output order: the item's remaining attributes, the consume
 * derive, the item, then any trailing `const _` blocks that carry warnings or repeat a `serde_as`
 * attribute. The later groups cover conditional opt-outs, the `serde_as` rewrite that `apply` runs
 * itself, and the warning for standing below a derive.
 */
#include "macros/apply/apply.hpp"

#include <gtest/gtest.h>

#include <string>

#include "diagnostics/diagnostic.hpp"
#include "macros/entries.hpp"
#include "macros/placement.hpp"
#include "macros/serde_as.hpp"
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

// Expected after the attributes the item keeps and directly before the `struct` or `enum` keyword,
// so tests splice it in at that point.
constexpr const char* kConsume = testing::kConsumeDerive;

// What follows an item that carries no derive, as if its derives had already
// run, when a rule added an attribute that a derive reads.
std::string placement_warning() {
  // Many tests use an item without a derive and a made-up attribute such as `#[a]`. That attribute
  // counts as one a derive may read, so their expected text must end with this warning.
  return testing::placement_warning_text(
      message_text(MessageId::ApplyBelowDerive), "apply");
}

// What follows the item for a field's `#[quillon(...)]` key `name` that no
// macro reads, when no near key is known.
std::string unknown_key_warning(std::string_view name) {
  // The warning works by calling a deprecated function inside an unnamed constant, with the
  // message as its note. The text starts with a space so that it can be appended to an item or to
  // another warning. `name` goes into a string literal unescaped, so it must not hold quotes or
  // backslashes.
  return " const _: () = { #[deprecated(note = \"" +
         std::string(format_message(MessageId::UnknownQuillonKey, name)) +
         "\")] const fn unknown_quillon_key() {} unknown_quillon_key(); };";
}

// `attrs_per_rule` has one entry per rule, so its length is the expected rule count: `{1, 2}`
// means two rules, the first with one attribute and the second with two.
struct GrammarCase {
  const char* args;
  std::size_t options;
  std::vector<std::size_t> attrs_per_rule;
};

class ApplyGrammarTest : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(ApplyGrammarTest, ParsesOptionsAndRules) {
  const GrammarCase& c = GetParam();
  ApplyInput input;
  DiagnosticMessage error;
  // A failed parse ends the test here, with the parser's message, before the counts of a partly
  // filled `input` are looked at.
  ASSERT_TRUE(parse_apply_input(tokens_of(c.args), input, error))
      << c.args << ": " << error.text;
  EXPECT_EQ(input.options.size(), c.options) << c.args;
  // The loop below indexes both vectors with the same `i`, so unequal lengths must stop the test
  // rather than let it read past the end of one.
  ASSERT_EQ(input.rules.size(), c.attrs_per_rule.size()) << c.args;
  for (std::size_t i = 0; i < input.rules.size(); ++i) {
    EXPECT_EQ(input.rules[i].attrs.size(), c.attrs_per_rule[i]) << c.args;
  }
}

// The rows fix what the grammar tolerates: a trailing comma, no comma between an option and the
// first rule, a path value with or without quotes, and a rule without attributes. `{0}` is one
// such empty rule, while `{}` is no rule at all. `foo = 1` parses here because option names are
// checked later, as the option error table shows.
INSTANTIATE_TEST_SUITE_P(
    Table, ApplyGrammarTest,
    ::testing::Values(
        GrammarCase{"Option => #[serde(default)]", 0, {1}},
        GrammarCase{"crate = \"::x::quillon\", Option => #[a] #[b],", 1, {2}},
        GrammarCase{"crate = \"::x::quillon\" Option => #[a]", 1, {1}},
        GrammarCase{"crate = ::x::quillon, Option => #[a]", 1, {1}},
        GrammarCase{"Option =>", 0, {0}},
        GrammarCase{"_ => #[a], [u8; _] => #[b]", 0, {1, 1}},
        GrammarCase{"foo = 1, Option => #[a]", 1, {1}},
        GrammarCase{"Vec<u8> => #[a], Option<bool> => #[b] #[c],", 0, {1, 2}},
        GrammarCase{"", 0, {}}));

// `location` is line and column, both counted from 1, of the token where parsing stopped: in
// `Option #[serde(default)]` the `#` is the eighth character, hence `1:8`.
struct GrammarErrorCase {
  const char* args;
  const char* message;
  const char* location;
};

class ApplyGrammarErrorTest
    : public ::testing::TestWithParam<GrammarErrorCase> {};

TEST_P(ApplyGrammarErrorTest, ReportsTheParseErrorOnly) {
  const GrammarErrorCase& c = GetParam();
  // Both token streams are recorded in one map, so a span can be resolved whichever of the two it
  // came from.
  SourceMap spans;
  TokenStream args = tokens_of(c.args, &spans);
  TokenStream item = tokens_of("struct S { a: Option<u8> }", &spans);
  // The item is valid and holds a field that `Option` would match, so an error can come only from
  // the argument list.
  auto errors = compile_errors_in(quillon::apply(args, item));
  ASSERT_EQ(errors.size(), 1u) << c.args;
  EXPECT_EQ(errors[0].text, c.message) << c.args;
  EXPECT_EQ(location_of(spans, errors[0].span.start), c.location) << c.args;
}

// A rule's attributes end at the first token that does not begin another one. After `Option =>
// #[a]` the parser therefore wants a comma and stops at `Vec`, column 16. In `Option =>
// serde(default)` the rule is already complete with no attributes, so the complaint at column 11
// is also about a comma, not about a missing `#`.
INSTANTIATE_TEST_SUITE_P(
    Table, ApplyGrammarErrorTest,
    ::testing::Values(
        GrammarErrorCase{"Option #[serde(default)]", "expected `=>`", "1:8"},
        GrammarErrorCase{"Option => #[a] Vec => #[b]", "expected `,`", "1:16"},
        GrammarErrorCase{"Option => serde(default)", "expected `,`", "1:11"},
        GrammarErrorCase{"(a) = 1, Option => #[a]",
                         "expected identifier or literal", "1:1"},
        // `==` is one token, not the `=` of an option item.
        GrammarErrorCase{"a == b", "expected `=>`", "1:3"}));

// Tokenizes without a source map, so it suits comparisons of text only; tests that check where an
// error points call `quillon::apply` themselves.
std::string expand(const char* args, const char* item) {
  return text_of(quillon::apply(tokens_of(args), tokens_of(item)));
}

// The line break in the input ends the `///` comment, which comes back as a `doc` attribute with
// its leading space kept. The derive is still on the item, so no placement warning follows.
TEST(Apply, AppendsMatchingRuleAttributesAfterTheFieldsOwn) {
  EXPECT_EQ(expand("Option => #[serde(default)]",
                   "#[derive(Serialize)] struct S { /// doc\n"
                   "a: Option<u8>, b: u8 }"),
            normalized(std::string("#[derive(Serialize)] ") + kConsume +
                       " struct S { #[doc = \" doc\"] #[serde(default)] "
                       "a: Option<u8>, b: u8 }"));
}

// The bare pattern `Option` matches whatever its arguments are, so `x` collects from both rules
// and `y` only from the first. A match does not stop later rules from being tried.
TEST(Apply, EveryMatchingRuleAddsItsAttributesInRuleOrder) {
  EXPECT_EQ(expand("Option => #[a], Option<bool> => #[b] #[c]",
                   "struct S { x: Option<bool>, y: Option<u8>, z: u8 }"),
            normalized(std::string(kConsume) +
                       " struct S { #[a] #[b] #[c] x: Option<bool>, "
                       "#[a] y: Option<u8>, z: u8 }" +
                       placement_warning()));
}

// The warning is still expected because `y` received `#[a]`; one changed field is enough, even
// when another opts out.
TEST(Apply, SkipApplyOptsAFieldOutAndStays) {
  EXPECT_EQ(
      expand("_ => #[a]", "struct S { #[quillon(skip_apply)] x: u8, y: u8 }"),
      normalized(std::string(kConsume) +
                 " struct S { #[quillon(skip_apply)] x: u8, #[a] y: u8 }" +
                 placement_warning()));
}

TEST(Apply, TupleFieldsEnumVariantsAndUnitStructs) {
  EXPECT_EQ(expand("u8 => #[a]", "struct T(u8, u16);"),
            normalized(std::string(kConsume) + " struct T(#[a] u8, u16);" +
                       placement_warning()));
  EXPECT_EQ(expand("u8 => #[a]", "enum E { A(u8), B { x: u8, y: i8 }, C }"),
            normalized(std::string(kConsume) +
                       " enum E { A(#[a] u8), B { #[a] x: u8, y: i8 }, C }" +
                       placement_warning()));
  // These last two cases change no field, one for lack of fields and one for lack of rules. The
  // consume derive is added all the same, but no placement warning follows.
  EXPECT_EQ(expand("_ => #[a]", "struct U;"),
            normalized(std::string(kConsume) + " struct U;"));
  EXPECT_EQ(expand("", "struct S { x: u8 }"),
            normalized(std::string(kConsume) + " struct S { x: u8 }"));
}

// The derive is spelled out instead of using `kConsume` because the option replaces its path. The
// path is kept as written: a leading `::` appears only where the option had one, whether or not
// the value was quoted.
TEST(Apply, CrateOptionNamesTheConsumeDerive) {
  EXPECT_EQ(expand("crate = \"::other::quillon\", _ => #[a]", "struct S(u8);"),
            normalized("#[derive(::other::quillon::"
                       "__private_consume_serde_as_attributes)] "
                       "struct S(#[a] u8);" +
                       placement_warning()));
  EXPECT_EQ(expand("crate = other::quillon, _ => #[a]", "struct S(u8);"),
            normalized("#[derive(other::quillon::"
                       "__private_consume_serde_as_attributes)] "
                       "struct S(#[a] u8);" +
                       placement_warning()));
}

// `messages` lists every expected error in the order reported, which is the order of the options
// in the arguments.
struct OptionErrorCase {
  const char* args;
  std::vector<std::string> messages;
};

class ApplyOptionErrorTest : public ::testing::TestWithParam<OptionErrorCase> {
};

TEST_P(ApplyOptionErrorTest, OutputsOnlyTheErrors) {
  const OptionErrorCase& c = GetParam();
  TokenStream out =
      quillon::apply(tokens_of(c.args), tokens_of("struct S { a: u8 }"));
  auto errors = compile_errors_in(out);
  ASSERT_EQ(errors.size(), c.messages.size()) << c.args;
  for (std::size_t i = 0; i < errors.size(); ++i) {
    EXPECT_EQ(errors[i].text, c.messages[i]) << c.args;
  }
  // One compile error is eight tokens, so two errors must give exactly 16. A single leftover token
  // of the item would raise the count.
  EXPECT_EQ(out.size(), 8 * errors.size()) << "the item must not be emitted";
}

// Bad options are collected rather than stopping at the first, so `crate = 5, foo = 1,` gives two
// messages. A suggestion is made only for a near name: `crat` gets one, `foo` does not.
INSTANTIATE_TEST_SUITE_P(
    Table, ApplyOptionErrorTest,
    ::testing::Values(
        OptionErrorCase{"crate = \"x\", crate = \"y\", _ => #[a]",
                        {"Duplicate field `crate`"}},
        OptionErrorCase{"foo = 1, _ => #[a]", {"Unknown field: `foo`"}},
        OptionErrorCase{"crat = \"x\", _ => #[a]",
                        {"Unknown field: `crat`. Did you mean `crate`?"}},
        OptionErrorCase{"crate = 5, foo = 1,",
                        {"Unexpected type `int`", "Unknown field: `foo`"}},
        OptionErrorCase{"crate = \"not a path\",",
                        {"Unknown literal value `not a path`"}}));

TEST(Apply, RejectsItemsOtherThanStructsAndEnums) {
  for (const char* item : {"fn f() {}", "union U { a: u8 }", "trait T {}"}) {
    auto errors = compile_errors_in(
        quillon::apply(tokens_of("_ => #[a]"), tokens_of(item)));
    ASSERT_EQ(errors.size(), 1u) << item;
    EXPECT_EQ(
        errors[0].text,
        "The attribute can only be applied to struct or enum definitions.");
    // The error points at the macro call itself, not at a token of the rejected item.
    EXPECT_EQ(errors[0].span.start, kCallSite);
  }
}

// Both the form with arguments and the bare one are refused, with one error each, although the
// enum itself carries no `serde_as`. The line breaks put each attribute at the start of its own
// line, so `2:1` and `3:1` show that the error begins at the `#`.
TEST(Apply, RejectsSerdeAsOnEnumVariants) {
  SourceMap spans;
  TokenStream item = tokens_of(
      "enum E {\n#[serde_as(as = \"X\")] A(u8),\n#[serde_as] B }", &spans);
  auto errors = compile_errors_in(quillon::apply(tokens_of("_ => #[a]"), item));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].text,
            "serde_as attribute is not allowed on enum variants");
  EXPECT_EQ(location_of(spans, errors[0].span.start), "2:1");
  EXPECT_EQ(location_of(spans, errors[1].span.start), "3:1");
}

// --- opt-outs held in cfg_attr ---------------------------------------------

TEST(Apply, SkipApplyHeldInCfgAttrHoldsTheRulesOnlyWhereItDoesNot) {
  // Each attribute of the rule gets a `cfg_attr` of its own.
  EXPECT_EQ(
      expand("_ => #[a] #[b(c)]",
             "#[derive(D)] struct S { #[cfg_attr(x, quillon(skip_apply))] "
             "f: u8 }"),
      normalized("#[derive(D)] " + std::string(kConsume) +
                 " struct S { #[cfg_attr(x, quillon(skip_apply))] "
                 "#[cfg_attr(not(x), a)] #[cfg_attr(not(x), b(c))] f: u8 }"));
  // Nested layers combine with `all` and separate attributes with `any`, so the field is opted out
  // under `any(all(x, y), z)` and the rule holds under its negation. With `x` and `y` set, `a` is
  // absent; with only `x` set, it is present. The `w` layer holds no `skip_apply` and adds nothing
  // to the condition. `other` is written twice, hence two warnings.
  EXPECT_EQ(
      expand("_ => #[a]",
             "#[derive(D)] struct S { #[cfg_attr(x, cfg_attr(y, "
             "quillon(skip_apply)))] #[cfg_attr(z, quillon(other, "
             "skip_apply))] #[cfg_attr(w, quillon(other))] f: u8 }"),
      normalized("#[derive(D)] " + std::string(kConsume) +
                 " struct S { #[cfg_attr(x, cfg_attr(y, quillon(skip_apply)))] "
                 "#[cfg_attr(z, quillon(other, skip_apply))] "
                 "#[cfg_attr(w, quillon(other))] "
                 "#[cfg_attr(not(any(all(x, y), z)), a)] f: u8 }" +
                 // `other` is no key: each is ignored, with a warning.
                 unknown_key_warning("other") + unknown_key_warning("other")));
  // A written opt-out wins.
  EXPECT_EQ(expand("_ => #[a]",
                   "#[derive(D)] struct S { #[quillon(skip_apply)] "
                   "#[cfg_attr(x, quillon(skip_apply))] f: u8 }"),
            normalized("#[derive(D)] " + std::string(kConsume) +
                       " struct S { #[quillon(skip_apply)] "
                       "#[cfg_attr(x, quillon(skip_apply))] f: u8 }"));
}

// --- a bare serde_as below apply ---------------------------------------------

// What follows the item when apply ran the bare `serde_as` attribute `attr`:
// the attribute again, on an item of its own, so that the compiler resolves
// its name where it was written.
std::string serde_as_use(const std::string& attr) {
  // The struct sits in an unnamed constant, so its name cannot clash with the user's items, and
  // the `allow` is needed because nothing uses it. For an attribute taken from a `cfg_attr`,
  // `attr` must include that condition.
  return " const _: () = { " + attr +
         " #[allow(dead_code)] struct SerdeAsInScope; };";
}

TEST(Apply, RunsABareSerdeAsBelowItOnItsOwnResult) {
  const char* rule = R"(u64 => #[serde_as(as = "DisplayFromStr")])";
  // `a` gets its `serde_as` from the rule and `c` brings its own, and one run converts both.
  // Inside the adapter `_` becomes `Same`, and the keyword `as` is printed back as `r#as`. `b` has
  // no conversion and stays untouched.
  const std::string converted =
      R"(struct S { #[serde_as(r#as = "DisplayFromStr")]
         #[serde(with = "::quillon::As::<DisplayFromStr>")] a: u64, b: u8,
         #[serde_as(r#as = "Vec<_>")]
         #[serde(with = "::quillon::As::<Vec<::quillon::Same>>")] c: Vec<u8> })";
  const char* item =
      R"(struct S { a: u64, b: u8, #[serde_as(as = "Vec<_>")] c: Vec<u8> })";
  // The three spellings must convert the fields alike; only the repeated attribute after the item
  // differs, since it keeps the spelling that was written.
  for (const char* serde_as :
       {"#[serde_as]", "#[serde_as()]", "#[serde_as(schemars)]"}) {
    EXPECT_EQ(expand(rule, (std::string("#[doc = \"d\"] ") + serde_as +
                            " #[derive(Serialize)] " + item)
                               .c_str()),
              normalized("#[doc = \"d\"] #[derive(Serialize)] " +
                         std::string(kConsume) + " " + converted +
                         serde_as_use(serde_as)))
        << serde_as;
  }
  // The serde_as options name the adapters, apply's the consume derive.
  EXPECT_EQ(expand(rule,
                   "#[serde_as(crate = \"::re::q\")] #[derive(Serialize)] "
                   "struct S { a: u64 }"),
            normalized("#[derive(Serialize)] " + std::string(kConsume) +
                       R"( struct S { #[serde_as(r#as = "DisplayFromStr")]
              #[serde(with = "::re::q::As::<DisplayFromStr>")] a: u64 })" +
                       serde_as_use("#[serde_as(crate = \"::re::q\")]")));
}

TEST(Apply, RunsASerdeAsHeldInTheItemsCfgAttrUnderItsCondition) {
  // Under a condition, only the added `serde(with = ...)` is held in `cfg_attr`; the field's own
  // `serde_as` stays unconditional. In the nested case `x` and `y` join to `all(x, y)`, both on
  // the field and on the repeated attribute, while `derive(D)` remains under `x` alone.
  const char* rule = R"(u64 => #[serde_as(as = "DisplayFromStr")])";
  // The emptied `cfg_attr` goes; what serde_as adds holds under it.
  EXPECT_EQ(
      expand(rule,
             "#[cfg_attr(feature = \"serde\", serde_as)] #[derive(D)] "
             "struct S { a: u64 }"),
      normalized("#[derive(D)] " + std::string(kConsume) +
                 R"( struct S { #[serde_as(r#as = "DisplayFromStr")]
              #[cfg_attr(feature = "serde", serde(with = "::quillon::As::<DisplayFromStr>"))] a: u64 })" +
                 serde_as_use("#[cfg_attr(feature = \"serde\", serde_as)]")));
  // Whatever else the layer holds stays; nested layers combine.
  EXPECT_EQ(
      expand(rule,
             "#[cfg_attr(x, cfg_attr(y, serde_as(crate = \"::q\")), "
             "derive(D))] struct S { a: u64 }"),
      normalized(
          "#[cfg_attr(x, derive(D))] " + std::string(kConsume) +
          R"( struct S { #[serde_as(r#as = "DisplayFromStr")]
              #[cfg_attr(all(x, y), serde(with = "::q::As::<DisplayFromStr>"))] a: u64 })" +
          serde_as_use("#[cfg_attr(all(x, y), serde_as(crate = \"::q\"))]")));
  // A written one is run, and the held one left to the compiler.
  EXPECT_EQ(expand(rule,
                   "#[cfg_attr(x, serde_as)] #[serde_as] #[derive(D)] "
                   "struct S { a: u64 }"),
            normalized("#[cfg_attr(x, serde_as)] #[derive(D)] " +
                       std::string(kConsume) +
                       R"( struct S { #[serde_as(r#as = "DisplayFromStr")]
              #[serde(with = "::quillon::As::<DisplayFromStr>")] a: u64 })" +
                       serde_as_use("#[serde_as]")));
}

// A qualified path or a `name = value` form is not taken as the bare attribute. It stays in its
// place on the item, the field gets just the rule's attribute, and nothing is repeated after the
// item.
TEST(Apply, LeavesAPathSerdeAsForTheCompiler) {
  for (const char* kept :
       {"#[quillon::serde_as]", "#[::quillon::serde_as]", "#[serde_as = 1]"}) {
    EXPECT_EQ(
        expand(
            "u64 => #[serde(rename = \"x\")]",
            (std::string(kept) + " #[derive(D)] struct S { a: u64 }").c_str()),
        normalized(std::string(kept) + " #[derive(D)] " + kConsume +
                   " struct S { #[serde(rename = \"x\")] a: u64 }"))
        << kept;
  }
}

TEST(Apply, ReportsErrorsOfTheSerdeAsItRuns) {
  SourceMap spans;
  TokenStream args = tokens_of(R"(u8 => #[serde_as])", &spans);
  TokenStream item =
      tokens_of("#[serde_as(crat = \"x\")]\nstruct S {\n a: u8 }", &spans);
  auto errors = compile_errors_in(quillon::apply(args, item));
  // The rule would also put an empty `#[serde_as]` on `a`, an error of its own. A single error
  // shows that bad container options end the run before the fields are rewritten.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, "Unknown field: `crat`. Did you mean `crate`?");
  EXPECT_EQ(location_of(spans, errors[0].span.start), "1:12");

  // A rule's `#[serde_as]` without a conversion is the empty-attribute error,
  // at the field, which now starts with the rule's attribute.
  item = tokens_of("#[serde_as]\nstruct S {\n a: u8, b: u16 }", &spans);
  TokenStream out = quillon::apply(args, item);
  errors = compile_errors_in(out);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, message_text(MessageId::EmptySerdeAs));
  EXPECT_EQ(location_of(spans, errors[0].span.start), "1:7");
  EXPECT_EQ(location_of(spans, errors[0].span.end), "3:5");
  // Eight tokens are the one error, so neither the item nor the repeated `serde_as` attribute is
  // emitted.
  EXPECT_EQ(out.size(), 8u);
}

// --- placement below the derive ----------------------------------------------

TEST(ApplyPlacement, WarnsOnceWhenTheDeriveHasAlreadyRun) {
  struct Case {
    const char* args;
    const char* item;
    bool warns;
  };
  // An item with no derive counts as one whose derives have run, while a derive inside `cfg_attr`
  // still counts as present. In the third row the `u16` rule matches no field, so the change that
  // triggers the warning comes from the `serde_as` rewrite of `a` alone.
  for (const Case& c : {
           Case{"u8 => #[serde(default)]", "struct S { a: u8 }", true},
           Case{"u8 => #[doc = \"x\"] #[serde(default)]",
                "#[repr(C)] struct S { a: u8 }", true},
           // The serde_as it runs counts too; one warning, apply's.
           Case{"u16 => #[doc = \"x\"]",
                "#[serde_as] struct S { #[serde_as(as = \"_\")] a: u8 }", true},
           Case{"u8 => #[serde(default)]",
                "#[derive(Serialize)] struct S { a: u8 }", false},
           Case{"u8 => #[serde(default)]",
                "#[cfg_attr(x, derive(Serialize))] struct S { a: u8 }", false},
           // Nothing a derive reads, or no field matched.
           Case{"u8 => #[doc = \"x\"] #[allow(unused)] #[cfg(all())]",
                "struct S { a: u8 }", false},
           Case{"u16 => #[serde(default)]", "struct S { a: u8 }", false},
           Case{"u8 => #[serde(default)]",
                "struct S { #[quillon(skip_apply)] a: u8 }", false},
           // Held under a condition, or opted out of under one: the derive
           // may be configured out with it.
           Case{"u8 => #[cfg_attr(feature = \"serde\", serde(default))]",
                "struct S { a: u8 }", false},
           Case{"u8 => #[serde(default)]",
                "struct S { #[cfg_attr(x, quillon(skip_apply))] a: u8 }",
                false},
           Case{"u8 => #[serde_as(as = \"_\")]",
                "#[cfg_attr(x, serde_as)] struct S { a: u8 }", false},
           // What a serde_as run later reads: that one reports its placement.
           Case{"u8 => #[serde_as(as = \"_\")]",
                "#[quillon::serde_as] struct S { a: u8 }", false},
       }) {
    TokenStream out = quillon::apply(tokens_of(c.args), tokens_of(c.item));
    std::vector<DiagnosticMessage> warnings = placement_warnings_in(out);
    // The size must hold before the text check, which reads the first warning.
    ASSERT_EQ(warnings.size(), c.warns ? 1u : 0u) << c.args << " / " << c.item;
    if (c.warns) {
      EXPECT_EQ(warnings[0].text, message_text(MessageId::ApplyBelowDerive));
    }
  }
}

}  // namespace
}  // namespace quillon

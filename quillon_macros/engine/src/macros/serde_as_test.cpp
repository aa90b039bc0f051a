/*
 * Checks the `serde_as` rewriting at three levels: one field through `serde_as_add_attr_to_field`,
 * the option records through their `from_field` readers, and whole items through the macro entry
 * `serde_as`. Inputs are written as Rust source, turned into tokens or fields by the helpers at
 * the top, and the results are compared as normalized token text, so layout between tokens in the
 * expected strings does not matter. Error tests go through `expect_errors`, which reads the errors
 * back out of the macro's output and maps their spans to columns of the source. The parameterized
 * fixtures each have one test body, and `RewriteTest` and `FieldErrorTest` are instantiated again
 * further down for `cfg_attr`.
 */
#include "macros/serde_as.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/diagnostic.hpp"
#include "macros/entries.hpp"
#include "macros/placement.hpp"
#include "syntax/parse.hpp"
#include "testing/test_support.hpp"
#include "tools/expansion.hpp"
#include "tools/recognise.hpp"
#include "walk/walker.hpp"

namespace quillon {
namespace {

using testing::location_of;
using testing::normalized;
using testing::text_of;
using testing::tokens_of;

// The derive expected in front of an item rewritten with the default runtime path. With a `crate`
// option the path inside it changes, so the tests of that option spell the derive out themselves.
constexpr const char* kConsume = testing::kConsumeDerive;

// What follows a rewritten item that carries no derive, as if its derives
// had already run.
std::string placement_warning() {
  // The text comes from the message table, so rewording the warning there needs no change in the
  // expected strings here.
  return testing::placement_warning_text(
      message_text(MessageId::SerdeAsBelowDerive), "serde_as");
}

// Runs the whole macro with `args` as the tokens inside `#[serde_as(...)]`. The result holds all
// that the macro emits, so expected texts must include the appended derive and, where one is due,
// the placement warning.
std::string expand(const std::string& args, const std::string& item) {
  return text_of(serde_as(tokens_of(args), tokens_of(item)));
}

// The one field of `struct S { <field> }`.
Field field_of(const std::string& field) {
  ItemStruct item = testing::struct_of("struct S { " + field + " }");
  // Without this check a source that gives no field would index an empty list. The blank field has
  // no attributes, so a rewrite case written wrongly fails on its comparison instead.
  if (item.fields.fields.empty()) return Field{};
  return item.fields.fields[0];
}

// Prints the attributes back from tokens. Compare the result with `normalized(...)` or with
// another `attrs_text`, not with hand-spaced text. What stands inside a string literal is one
// token and has to match exactly, which is why the adapter paths in the tables are written as
// compactly as the engine writes them: `&'a _` becomes `&'a::quillon::Same`, while `&'a str` keeps
// the space that parts its two words.
std::string attrs_text(const Field& field) {
  TokenStream out;
  attributes_to_tokens(field.attrs, out);
  return text_of(out);
}

// --- rewriting a field -------------------------------------------------------

struct RewriteCase {
  std::string field;     // as written in `struct S { ... }`
  // The order matters: `borrow` comes first, then `default`, then `with`, or `deserialize_with`
  // followed by `serialize_with`. The order of the keys in the source plays no part, so
  // `serialize_as` written before `deserialize_as` still yields the deserialize attribute first.
  std::string appended;  // attributes expected after the field's own ones
};

class RewriteTest : public ::testing::TestWithParam<RewriteCase> {};

// Rewrites one field with runtime path `::quillon` and looks only at what was added behind its own
// attributes. The respelling of `as` to `r#as` in the written attributes therefore goes unseen
// here and has tests of its own.
TEST_P(RewriteTest, AppendsAttributesInOrder) {
  const RewriteCase& c = GetParam();
  Field field = field_of(c.field);
  // Has to be taken before the step runs, because the step appends to this same list; the count
  // then marks where the generated attributes begin.
  std::size_t before = field.attrs.size();
  Diagnostic error = serde_as_add_attr_to_field(field, tokens_of("::quillon"));
  // The streamed part is evaluated only when the assertion fails, so `messages[0]` is not touched
  // for an empty diagnostic.
  ASSERT_FALSE(error) << c.field << ": " << error.messages[0].text;
  Field only_appended;
  only_appended.attrs = NodeList<Attribute>(field.attrs.data() + before,
                                            field.attrs.size() - before);
  EXPECT_EQ(attrs_text(only_appended), normalized(c.appended)) << c.field;
}

// For `Vec<_>` on `Vec<u32>`, each visited `_` becomes `::quillon::Same` and the result goes
// between `::quillon::As::<` and `>`, giving `::quillon::As::<Vec<::quillon::Same>>`. `default` is
// added when the conversion and the field's type are both `Option`, under a bare or a std or core
// path, unless `no_default` or a serde `default` is there. `borrow` follows from a `BorrowCow` in
// a visited position of `as` or `deserialize_as`; `serialize_as` alone does not ask for it, nor
// does `Foo<BorrowCow>::Bar`, and a written `borrow` on either side suppresses it.
INSTANTIATE_TEST_SUITE_P(
    Table, RewriteTest,
    ::testing::Values(
        RewriteCase{R"(#[serde_as(as = "_")] a: u32)",
                    R"(#[serde(with = "::quillon::As::<::quillon::Same>")])"},
        RewriteCase{
            R"(#[serde_as(as = "Vec<_>")] bar: Vec<u32>)",
            R"(#[serde(with = "::quillon::As::<Vec<::quillon::Same>>")])"},
        RewriteCase{
            R"(#[serde_as(r#as = "Vec<_>")] bar: Vec<u32>)",
            R"(#[serde(with = "::quillon::As::<Vec<::quillon::Same>>")])"},
        RewriteCase{
            R"(#[serde_as(as = "Option<DisplayFromStr>")] baz: Option<u32>)",
            R"(#[serde(default)]
                       #[serde(with = "::quillon::As::<Option<DisplayFromStr>>")])"},
        RewriteCase{
            R"(#[serde_as(deserialize_as = "DisplayFromStr", serialize_as = "_")] c: u8)",
            R"(#[serde(deserialize_with = "::quillon::As::<DisplayFromStr>::deserialize")]
               #[serde(serialize_with = "::quillon::As::<::quillon::Same>::serialize")])"},
        RewriteCase{
            R"(#[serde_as(serialize_as = "_", deserialize_as = "Option<A>")] c: Option<u8>)",
            R"(#[serde(default)]
               #[serde(deserialize_with = "::quillon::As::<Option<A>>::deserialize")]
               #[serde(serialize_with = "::quillon::As::<::quillon::Same>::serialize")])"},
        // borrow
        RewriteCase{R"(#[serde_as(as = "BorrowCow")] a: Cow<'a, str>)",
                    R"(#[serde(borrow)]
                       #[serde(with = "::quillon::As::<BorrowCow>")])"},
        RewriteCase{
            R"(#[serde_as(as = "Vec<quillon::BorrowCow>")] a: Vec<Cow<'a, str>>)",
            R"(#[serde(borrow)]
                       #[serde(with = "::quillon::As::<Vec<quillon::BorrowCow>>")])"},
        RewriteCase{
            R"(#[serde_as(as = "Option<BorrowCow>")] a: Option<Cow<'a, str>>)",
            R"(#[serde(borrow)] #[serde(default)]
                       #[serde(with = "::quillon::As::<Option<BorrowCow>>")])"},
        RewriteCase{
            R"(#[serde_as(deserialize_as = "BorrowCow", serialize_as = "BorrowCow")] a: Cow<'a, str>)",
            R"(#[serde(borrow)]
                       #[serde(deserialize_with = "::quillon::As::<BorrowCow>::deserialize")]
                       #[serde(serialize_with = "::quillon::As::<BorrowCow>::serialize")])"},
        RewriteCase{
            R"(#[serde_as(serialize_as = "BorrowCow")] a: Cow<'a, str>)",
            R"(#[serde(serialize_with = "::quillon::As::<BorrowCow>::serialize")])"},
        RewriteCase{
            R"(#[serde(borrow)] #[serde_as(as = "BorrowCow")] a: Cow<'a, str>)",
            R"(#[serde(with = "::quillon::As::<BorrowCow>")])"},
        RewriteCase{
            R"(#[serde_as(as = "BorrowCow")] #[serde(borrow = "'a")] a: Cow<'a, str>)",
            R"(#[serde(with = "::quillon::As::<BorrowCow>")])"},
        RewriteCase{
            R"(#[serde_as(as = "Foo<BorrowCow>::Bar")] a: u8)",
            R"(#[serde(with = "::quillon::As::<Foo<BorrowCow>::Bar>")])"},
        // default
        RewriteCase{
            R"(#[serde_as(as = "std::option::Option<S>")] a: Option<u32>)",
            R"(#[serde(default)]
                       #[serde(with = "::quillon::As::<std::option::Option<S>>")])"},
        RewriteCase{
            R"(#[serde_as(as = "Option<S>")] a: ::core::option::Option<u32>)",
            R"(#[serde(default)]
                       #[serde(with = "::quillon::As::<Option<S>>")])"},
        RewriteCase{
            R"(#[serde_as(as = "NoneAsEmptyString")] a: Option<String>)",
            R"(#[serde(with = "::quillon::As::<NoneAsEmptyString>")])"},
        RewriteCase{R"(#[serde_as(as = "Option<S>")] a: u32)",
                    R"(#[serde(with = "::quillon::As::<Option<S>>")])"},
        RewriteCase{
            R"(#[serde_as(as = "Option<S>", no_default)] a: Option<u32>)",
            R"(#[serde(with = "::quillon::As::<Option<S>>")])"},
        RewriteCase{
            R"(#[serde_as(as = "Option<S>")] #[serde_as(no_default)] a: Option<u32>)",
            R"(#[serde(with = "::quillon::As::<Option<S>>")])"},
        RewriteCase{
            R"(#[serde(default)] #[serde_as(as = "Option<S>")] a: Option<u32>)",
            R"(#[serde(with = "::quillon::As::<Option<S>>")])"},
        RewriteCase{
            R"(#[serde(default = "make")] #[serde_as(as = "Option<S>")] a: Option<u32>)",
            R"(#[serde(with = "::quillon::As::<Option<S>>")])"},
        // Placeholders outside the visited positions reach serde as written.
        RewriteCase{
            R"(#[serde_as(as = "Box<dyn Iterator<Item = _>>")] a: u8)",
            R"(#[serde(with = "::quillon::As::<Box<dyn Iterator<Item=_>>>")])"},
        RewriteCase{R"(#[serde_as(as = "Vec<fn(_) -> _>")] a: u8)",
                    R"(#[serde(with = "::quillon::As::<Vec<fn(_)->_>>")])"},
        RewriteCase{
            R"(#[serde_as(as = "Option<(_, [DisplayFromStr; 2], &'a _)>")] a: u8)",
            R"(#[serde(with = "::quillon::As::<Option<(::quillon::Same,[DisplayFromStr;2],&'a::quillon::Same)>>")])"},
        // The adapter path's text is the same whatever the conversion
        // begins with, and whether its string holds escapes.
        RewriteCase{R"(#[serde_as(as = "<A as B>::C")] a: u8)",
                    R"(#[serde(with = "::quillon::As::<<A as B>::C>")])"},
        RewriteCase{
            R"(#[serde_as(as = "::std::vec::Vec<_>")] a: u8)",
            R"(#[serde(with = "::quillon::As::<::std::vec::Vec<::quillon::Same>>")])"},
        RewriteCase{
            R"(#[serde_as(as = "[_; 2]")] a: u8)",
            R"(#[serde(with = "::quillon::As::<[::quillon::Same;2]>")])"},
        RewriteCase{
            R"x(#[serde_as(as = "(A, _)")] a: u8)x",
            R"(#[serde(with = "::quillon::As::<(A,::quillon::Same)>")])"},
        RewriteCase{R"(#[serde_as(as = "&'a str")] a: u8)",
                    R"(#[serde(with = "::quillon::As::<&'a str>")])"},
        RewriteCase{
            R"(#[serde_as(as = "Vec<\x5F>")] a: u8)",
            R"(#[serde(with = "::quillon::As::<Vec<::quillon::Same>>")])"},
        RewriteCase{
            R"(#[serde_as(deserialize_as = "Vec<\n\tA>")] a: u8)",
            R"(#[serde(deserialize_with = "::quillon::As::<Vec<A>>::deserialize")])"},
        RewriteCase{
            R"x(#[serde_as(as = r"Vec<_>")] a: u8)x",
            R"(#[serde(with = "::quillon::As::<Vec<::quillon::Same>>")])"},
        // other serde keys and other attributes do not matter
        RewriteCase{R"(#[serde(rename = "x", skip_serializing_if = "f")]
                       #[serde_as(as = "_")] #[cfg_attr(x, other(as = "B"))] a: u8)",
                    R"(#[serde(with = "::quillon::As::<::quillon::Same>")])"}));

// Rewrites every source twice, once with parts shared across the loop and once with none, and
// demands equal results. Anything a field left behind in the shared parts, such as generated
// attributes in the scratch list or an attribute remembered for the wrong key, would show as a
// difference on a later field.
TEST(SerdeAsField, FieldsOfOneItemShareTheRuntimeParts) {
  const TokenStream runtime_path = tokens_of("::my::rt");
  // Lives through the whole loop on purpose: the parts are built by the first field that needs
  // them and must still be right for the last. They depend on the runtime path, so all uses here
  // pass the same one.
  SerdeAsItemParts shared;
  // The sources hold seven distinct conversion texts: `Vec<_>`, `_`, `Option<_>`, `[_; 2]`, `<_ as
  // B>::C`, `&'a [_]` and `Option<BorrowCow>`. Adding a source with a new text changes the number
  // of memo entries expected below; repeating one of these does not.
  const char* sources[] = {
      R"(#[serde_as(as = "Vec<_>")] a: Vec<u8>)",
      R"(#[serde_as(deserialize_as = "_", serialize_as = "Option<_>")] b: u8)",
      R"(c: u8)",
      R"(#[cfg_attr(x, serde_as(as = "[_; 2]"))] d: [u8; 2])",
      R"(#[serde_as(deserialize_as = "<_ as B>::C", serialize_as = "&'a [_]")] e: u8)",
      R"(#[serde_as(as = "Option<_>")] f: Option<u8>)",
      R"(#[serde_as(as = "Option<BorrowCow>")] g: Option<Cow<'a, str>>)",
      // Texts seen before: under the same key, under the others, held in
      // `cfg_attr`, and with the default the field's type decides.
      R"(#[serde_as(as = "Vec<_>")] h: Vec<u16>)",
      R"(#[serde_as(deserialize_as = "Vec<_>", serialize_as = "Vec<_>")] i: u8)",
      R"(#[serde_as(deserialize_as = "Option<_>")] j: Option<u8>)",
      R"(#[serde_as(as = "Option<_>")] k: u8)",
      R"(#[cfg_attr(y, serde_as(as = "[_; 2]"))] l: [u8; 2])",
      R"(#[serde_as(as = "Option<BorrowCow>", no_default)] m: Option<Cow<'a, str>>)",
  };
  for (const char* source : sources) {
    // Two separate parses of the same source, because the step changes the field it is given and
    // the second run must start from an unchanged one.
    Field with_shared = field_of(source);
    Field alone = field_of(source);
    ASSERT_FALSE(serde_as_add_attr_to_field(with_shared, runtime_path, shared))
        << source;
    ASSERT_FALSE(serde_as_add_attr_to_field(alone, runtime_path)) << source;
    EXPECT_EQ(attrs_text(with_shared), attrs_text(alone)) << source;
  }
  // The placeholder type is built only on demand, so this holds because the sources contain `_`.
  ASSERT_TRUE(shared.same);
  EXPECT_EQ(shared.adapter_prefix.view(), "::my::rt::As::<");
  // One entry per distinct text.
  EXPECT_EQ(shared.conversions.size(), 7u);
  // The loop only shows that both routes agree, so the first source is rewritten once more and
  // compared with literal text. By now its conversion has served other fields too, which shows
  // that the remembered attribute was not altered by those uses.
  Field field = field_of(sources[0]);
  ASSERT_FALSE(serde_as_add_attr_to_field(field, runtime_path, shared));
  EXPECT_EQ(
      attrs_text(field),
      normalized(
          R"(#[serde_as(r#as = "Vec<_>")] #[serde(with = "::my::rt::As::<Vec<::my::rt::Same>>")])"));
}

// More distinct texts than the memo holds: those beyond it are read and
// rewritten as without it.
TEST(SerdeAsField, TextsBeyondTheMemoAreRewrittenAlike) {
  const TokenStream runtime_path = tokens_of("::quillon");
  // `conversion_attributes` has exactly `kMostEntries` slots, one under each lexed string, so the
  // memo must stop growing at that number. The loop goes four texts further to reach the fields
  // that find no room.
  SerdeAsItemParts shared;
  for (std::size_t i = 0; i < LexedStrings::kMostEntries + 4; ++i) {
    // The number at the end of each `T` makes every text distinct, so no pass of the loop finds
    // its text in the memo. The rest of the conversion makes each field need the borrow attribute,
    // the default attribute and the `Same` placeholder at once.
    const std::string source = "#[serde_as(as = \"Option<(BorrowCow, _, T" +
                               std::to_string(i) + ")>\")] f: Option<u8>";
    Field with_shared = field_of(source);
    Field alone = field_of(source);
    ASSERT_FALSE(serde_as_add_attr_to_field(with_shared, runtime_path, shared))
        << source;
    ASSERT_FALSE(serde_as_add_attr_to_field(alone, runtime_path)) << source;
    EXPECT_EQ(attrs_text(with_shared), attrs_text(alone)) << source;
  }
  EXPECT_EQ(shared.conversions.size(), LexedStrings::kMostEntries);
  // Checked against literal text, since the loop only compares the two routes with each other.
  // `BorrowCow` inside the tuple gives `borrow`, `Option` on both sides gives `default`, and the
  // `_` between them becomes `::quillon::Same`.
  Field last = field_of(
      R"(#[serde_as(as = "Option<(BorrowCow, _, T19)>")] f: Option<u8>)");
  ASSERT_FALSE(serde_as_add_attr_to_field(last, runtime_path, shared));
  EXPECT_EQ(
      attrs_text(last),
      normalized(
          R"(#[serde_as(r#as = "Option<(BorrowCow, _, T19)>")] #[serde(borrow)] #[serde(default)])"
          R"( #[serde(with = "::quillon::As::<Option<(BorrowCow,::quillon::Same,T19)>>")])"));
}

// A conversion too deep to parse fails on every field that repeats it, each
// time at that field's own literal, as when it is read alone.
TEST(SerdeAsField, ATooDeepTextReadAgainFailsAtItsOwnLiteral) {
  // One `Vec<` for each permitted level, with `u8` inside, is already one step too many for the
  // type parser. Building the text from `kMaxNesting` keeps the test at the limit if the limit
  // changes.
  std::string deep;
  for (int i = 0; i < kMaxNesting; ++i) deep += "Vec<";
  deep += "u8";
  for (int i = 0; i < kMaxNesting; ++i) deep += ">";
  const std::string field = "#[serde_as(as = \"" + deep + "\")] a: u8";
  const std::string item = "struct S { " + field + ", " + field + " }";
  // Records where each token stands, so that the spans of the errors can be turned back into
  // columns below.
  SourceMap spans;
  TokenStream out = serde_as({}, tokens_of(item, &spans));
  std::vector<DiagnosticMessage> errors = compile_errors_in(out);
  ASSERT_EQ(errors.size(), 2u);
  // The opening quote makes the search match only the start of each literal; the text holds `Vec<`
  // many times over but a quote only at its ends. Searching on from `first + 1` then finds the
  // second field's literal.
  const std::string literal = "\"Vec<";
  std::size_t first = item.find(literal);
  std::size_t second = item.find(literal, first + 1);
  EXPECT_EQ(errors[0].text, message_text(MessageId::TooDeep));
  EXPECT_EQ(errors[1].text, errors[0].text);
  // `find` counts from 0 and columns count from 1, hence the added one; the item is a single line,
  // hence the fixed line number.
  EXPECT_EQ(location_of(spans, errors[0].span.start),
            "1:" + std::to_string(first + 1));
  EXPECT_EQ(location_of(spans, errors[1].span.start),
            "1:" + std::to_string(second + 1));
}

// The second source repeats `with`, which would be reported as a duplicate if serde's attributes
// were read, so it also shows that they are not read for a field without `serde_as`. The
// path-qualified `quillon::serde_as` is not recognised by the step either, whether written plainly
// or held in `cfg_attr`.
TEST(SerdeAsField, LeavesFieldsWithoutSerdeAsAlone) {
  for (
      const char* source :
      {"a: u8", R"(#[serde(with = "m", with = "n")] a: u8)",
       R"(#[quillon::serde_as(as = "A")] a: u8)",
       R"(#[cfg_attr(feature = "x", serde(with = "m"), quillon::serde_as(as = "A"))] a: u8)"}) {
    Field field = field_of(source);
    EXPECT_FALSE(serde_as_add_attr_to_field(field, tokens_of("::quillon")))
        << source;
    EXPECT_EQ(attrs_text(field), attrs_text(field_of(source))) << source;
  }
}

// One attribute holds four kinds of `as`: a key, a string's content, a word nested in `x(...)` and
// a key already spelled `r#as`. Only the first may change, and the attribute named `other` must
// stay as written.
TEST(SerdeAsField, RespellsOnlyTopLevelAsKeysAndKeepsTheirSpans) {
  SourceMap spans;
  ItemStruct item;
  DiagnosticMessage parse_error;
  ASSERT_TRUE(parse_item_struct(
      tokens_of(R"(struct S { #[serde_as(as = "as", x(as), r#as = "B")]
                                 #[other(as = "A")] a: u8 })",
                &spans),
      item, &parse_error));
  Field field = item.fields.fields[0];
  // Noted before the step runs, because the step respells this very token. Errors about the key
  // are placed by its span, so `r#as` has to keep pointing at the `as` the user wrote.
  SpanId as_span = field.attrs[0].list()->children[0].span;
  // The attribute is faulty, so the step fails, but the respelling stays.
  EXPECT_TRUE(serde_as_add_attr_to_field(field, tokens_of("::quillon")));
  EXPECT_EQ(attrs_text(field),
            normalized(R"(#[serde_as(r#as = "as", x(as), r#as = "B")]
                          #[other(as = "A")])"));
  const TokenTree& respelled = field.attrs[0].list()->children[0];
  EXPECT_EQ(respelled.text, "r#as");
  EXPECT_EQ(respelled.span, as_span);
  EXPECT_TRUE(field.attrs[0].path_is("serde_as"));
}

// --- the option records ------------------------------------------------------

TEST(SerdeAsOptions, MergesEveryAttributeOfTheField) {
  // Written with `r#as`, since `from_field` expects the keys already respelled; the respelling
  // belongs to the field step, which this test does not run. The trailing comma after `no_default`
  // is accepted.
  Field field = field_of(
      R"(#[serde_as(r#as = "Vec<_>")] #[doc = "x"] #[serde_as(no_default,)] a: Vec<u8>)");
  SerdeAsOptions options;
  ASSERT_FALSE(SerdeAsOptions::from_field(field, options));
  ASSERT_TRUE(options.as);
  EXPECT_EQ(text_of(type_tokens(*options.as)), normalized("Vec<_>"));
  EXPECT_TRUE(options.no_default);
  EXPECT_FALSE(options.deserialize_as);
  EXPECT_FALSE(options.serialize_as);
  // The record points at the field's type and does not hold a type of its own, which is why
  // `field` is a named variable here that outlives `options`.
  ASSERT_EQ(options.ty, &field.ty);
  EXPECT_EQ(text_of(type_tokens(*options.ty)), normalized("Vec<u8>"));
  EXPECT_TRUE(options.has_any_set());
}

TEST(SerdeAsOptions, HasAnySetIgnoresNoDefault) {
  for (const char* source : {"#[serde_as] a: u8", "#[serde_as()] a: u8",
                             "#[serde_as(no_default)] a: u8"}) {
    SerdeAsOptions options;
    // The field is a temporary that is gone when this statement ends, and `options.ty` pointed
    // into it. Only `has_any_set` may be asked afterwards; a check that needs the type has to keep
    // the field in a variable first.
    ASSERT_FALSE(SerdeAsOptions::from_field(field_of(source), options))
        << source;
    EXPECT_FALSE(options.has_any_set()) << source;
  }
  SerdeAsOptions only_serialize;
  ASSERT_FALSE(SerdeAsOptions::from_field(
      field_of(R"(#[serde_as(serialize_as = "A")] a: u8)"), only_serialize));
  EXPECT_TRUE(only_serialize.has_any_set());
}

// The keys are spread over two `serde` attributes and merged into one record. `deserialize_with =
// 1` sits in `serde_as`, so it must neither fill the field of that name nor raise a type error.
TEST(SerdeOptions, ReadsTheFiveKeysAndIgnoresTheRest) {
  Field field = field_of(
      R"(#[serde(rename = "x", with = "m", borrow = "'a")]
         #[serde(default, serialize_with = "s\"q", other(list))]
         #[serde_as(deserialize_with = 1)] a: u8)");
  SerdeOptions options;
  ASSERT_FALSE(SerdeOptions::from_field(field, options));
  // Both are asserted before they are dereferenced below; an expectation that let the test go on
  // would read an empty value.
  ASSERT_TRUE(options.with && options.serialize_with);
  EXPECT_EQ(*options.with, "m");
  // The source spells this value with an escaped quote, so the record holds the string's value and
  // not its spelling.
  EXPECT_EQ(*options.serialize_with, "s\"q");
  EXPECT_FALSE(options.deserialize_with);
  ASSERT_TRUE(options.borrow);
  EXPECT_FALSE(options.borrow->is_word());
  EXPECT_EQ(options.borrow->text, "'a");
  ASSERT_TRUE(options.default_value);
  EXPECT_TRUE(options.default_value->is_word());
  EXPECT_TRUE(options.has_any_set());

  // Swaps the two forms of the first record: here `default` is the string and `borrow` the bare
  // word. Neither names a conversion, so `has_any_set` stays false even though both are given.
  SerdeOptions string_default;
  ASSERT_FALSE(SerdeOptions::from_field(
      field_of(R"(#[serde(default = "make", borrow)] a: u8)"), string_default));
  EXPECT_EQ(string_default.default_value->text, "make");
  EXPECT_TRUE(string_default.borrow->is_word());
  EXPECT_FALSE(string_default.has_any_set());
}

// --- errors of one field -----------------------------------------------------

struct Expected {
  std::string message;
  // Where the message starts: the first occurrence of this text in the
  // source, the `nth` one when given, or the call site when empty.
  std::string at;
  int nth = 1;
};

// "line:column" of the nth occurrence of `text` in a one-line source.
std::string column_of(const std::string& source, const Expected& e) {
  // These are the words `location_of` gives for a span without a place in the source, so an empty
  // `at` compares equal to an error reported at the macro call.
  if (e.at.empty()) return "call site";
  std::size_t pos = std::string::npos;
  for (int i = 0; i < e.nth; ++i) {
    // Each search starts one past the last hit. For the second `crate` in `crate = "::a", crate =
    // "::b"` the first hit is 0, the next search starts at 1 and finds 15, and the result is
    // `1:16`. The match is on plain text, not on whole words: `default` is first found inside
    // `no_defaults`, so a case that means the key after it has to ask for the second occurrence.
    pos = source.find(e.at, pos == std::string::npos ? 0 : pos + 1);
    // This text equals no location, so a case whose `at` is misspelled fails and says which text
    // was not found.
    if (pos == std::string::npos) return "not in source: " + e.at;
  }
  return "1:" + std::to_string(pos + 1);
}

// Runs the macro on `item` and requires exactly the expected errors, in this order, with their
// texts and starting positions. `args` and `item` are lexed into the same `SourceMap`, so a span
// from either can be located.
void expect_errors(const std::string& args, const std::string& item,
                   const std::vector<Expected>& expected) {
  SourceMap spans;
  TokenStream args_tokens = tokens_of(args, &spans);
  TokenStream out = serde_as(args_tokens, tokens_of(item, &spans));
  std::vector<DiagnosticMessage> errors = compile_errors_in(out);
  // Each reported error adds eight tokens to the output. An exact multiple therefore leaves no
  // room for the item or for a placement warning beside the errors.
  EXPECT_EQ(out.size(), 8 * errors.size())
      << item << ": the item must not be emitted";
  // Has to stop the test on a mismatch, because the loop indexes `expected` by the position of the
  // error found.
  ASSERT_EQ(errors.size(), expected.size()) << args << " / " << item;
  // Expected texts are looked up in the arguments when there are some, else in the item. A case
  // with arguments can thus only name positions in the arguments, not in the item.
  const std::string& source = args.empty() ? item : args;
  for (std::size_t i = 0; i < errors.size(); ++i) {
    EXPECT_EQ(errors[i].text, expected[i].message) << item;
    EXPECT_EQ(location_of(spans, errors[i].span.start),
              column_of(source, expected[i]))
        << item << ": " << expected[i].message;
  }
}

struct FieldErrorCase {
  std::string item;
  std::vector<Expected> errors;
};

class FieldErrorTest : public ::testing::TestWithParam<FieldErrorCase> {};

TEST_P(FieldErrorTest, ReportsEveryErrorInOrder) {
  expect_errors("", GetParam().item, GetParam().errors);
}

// These messages are taken from the table, while the reader's messages, which carry the names and
// values found in the source, are written out in full in the cases.
const std::string kEmpty(message_text(MessageId::EmptySerdeAs));
const std::string kWith(message_text(MessageId::SerdeAsWithSerdeWith));
// When `as`, `deserialize_as` and `serialize_as` are all given, this is the only conflict
// reported; the one for `serialize_as` appears when `deserialize_as` is absent.
const std::string kAsDe(message_text(MessageId::AsWithDeserializeAs));
const std::string kAsSer(message_text(MessageId::AsWithSerializeAs));

// Reading does not stop at the first bad key, so one attribute can give several errors, and so can
// several attributes. A value of the wrong kind is reported at the value, as `1` in `as = 1`; an
// unknown, repeated or wrongly shaped key is reported at the key. Duplicates of `as` are named
// `r#as`, the spelling that the reader sees after the respelling. A suggestion appears only for a
// near enough name: `ras` gets one, `ass` does not.
INSTANTIATE_TEST_SUITE_P(
    Reader, FieldErrorTest,
    ::testing::Values(
        FieldErrorCase{R"(struct S { #[serde_as(as = "A", as = "B")] a: u8 })",
                       {{"Duplicate field `r#as`", "as = \"B\""}}},
        FieldErrorCase{
            R"(struct S { #[serde_as(as = "A")] #[serde_as(r#as = "B", as = "C")] a: u8 })",
            {{"Duplicate field `r#as`", "r#as"},
             {"Duplicate field `r#as`", "as = \"C\""}}},
        FieldErrorCase{
            R"(struct S { #[serde_as(serialise_as = "A")] a: u8 })",
            {{"Unknown field: `serialise_as`. Did you mean `serialize_as`?",
              "serialise_as"}}},
        FieldErrorCase{
            R"(struct S { #[serde_as(no_defaults, default, deserialize, serialize_with = "f", ras = "A", with = "x", ass)] a: u8 })",
            {{"Unknown field: `no_defaults`. Did you mean `no_default`?",
              "no_defaults"},
             {"Unknown field: `default`. Did you mean `no_default`?", "default",
              2},
             {"Unknown field: `deserialize`. Did you mean `deserialize_as`?",
              "deserialize"},
             {"Unknown field: `serialize_with`. Did you mean `serialize_as`?",
              "serialize_with"},
             {"Unknown field: `ras`. Did you mean `r#as`?", "ras"},
             {"Unknown field: `with`", "with = \"x\""},
             {"Unknown field: `ass`", "ass)"}}},
        FieldErrorCase{R"(struct S { #[serde_as(as = DisplayFromStr)] a: u8 })",
                       {{"Unexpected type `path`", "DisplayFromStr"}}},
        FieldErrorCase{R"(struct S { #[serde_as(as = "Vec<")] a: u8 })",
                       {{"Unknown literal value `Vec<`", "\"Vec<\""}}},
        // A text read again is reported at its own literal.
        FieldErrorCase{
            R"(struct S { #[serde_as(as = "a b")] a: u8, #[serde_as(as = "a b")] b: u8 })",
            {{"Unknown literal value `a b`", "\"a b\""},
             {"Unknown literal value `a b`", "\"a b\"", 2}}},
        FieldErrorCase{R"(struct S { #[serde_as(as)] a: u8 })",
                       {{"Unexpected meta-item format `word`", "as)"}}},
        FieldErrorCase{R"(struct S { #[serde_as(no_default = "yes")] a: u8 })",
                       {{"Unexpected type `string`", "\"yes\""}}},
        FieldErrorCase{R"(struct S { #[serde_as(no_default(x))] a: u8 })",
                       {{"Unexpected meta-item format `list`", "no_default"}}},
        FieldErrorCase{R"(struct S { #[serde_as("x")] a: u8 })",
                       {{"Unexpected meta-item format `literal`", "\"x\""}}},
        FieldErrorCase{R"(struct S { #[serde_as(as = "A" no_default)] a: u8 })",
                       {{"expected `,`", "no_default"}}},
        FieldErrorCase{
            R"(struct S { #[serde_as = "A"] a: u8 })",
            {{"Name-value arguments are not supported. Use #[serde_as(...)]",
              "serde_as ="}}},
        // Two bad attributes: both are reported, in order.
        FieldErrorCase{
            R"(struct S { #[serde_as(as = 1)] #[serde_as(x)] a: u8 })",
            {{"Unexpected type `int`", "1"}, {"Unknown field: `x`", "x"}}},
        // serde's attributes are read only once serde_as's are clean.
        FieldErrorCase{
            R"(struct S { #[serde_as(x)] #[serde(with = 1)] a: u8 })",
            {{"Unknown field: `x`", "x"}}},
        FieldErrorCase{
            R"(struct S { #[serde_as(as = "A")] #[serde(with = "a")] #[serde(with = "b")] a: u8 })",
            {{"Duplicate field `with`", "with = \"b\""}}},
        FieldErrorCase{
            R"(struct S { #[serde_as(as = "A")] #[serde(default(x), with = 'c', borrow, borrow)] a: u8 })",
            {{"Unexpected meta-item format `list`", "default"},
             {"Unexpected type `char`", "'c'"},
             {"Duplicate field `borrow`", "borrow", 2}}},
        FieldErrorCase{
            R"(struct S { #[serde_as(as = "A")] #[serde = "x"] a: u8 })",
            {{"Name-value arguments are not supported. Use #[serde(...)]",
              "serde ="}}}));

// These checks run on attributes that were read without errors. The field's span starts at its
// first attribute, so a lone message is expected at the first `#` of the source, even where that
// `#` belongs to a `serde` attribute. A record without a conversion is reported as empty before
// any clash with serde's `with` is looked at.
INSTANTIATE_TEST_SUITE_P(
    Validation, FieldErrorTest,
    ::testing::Values(
        // A single message is placed at the field.
        FieldErrorCase{"struct S { #[serde_as] a: u8 }",
                       {{kEmpty, "#[serde_as]"}}},
        FieldErrorCase{"struct S { #[serde_as()] a: u8 }", {{kEmpty, "#"}}},
        FieldErrorCase{"struct S { #[serde_as(no_default)] a: u8 }",
                       {{kEmpty, "#"}}},
        FieldErrorCase{R"(struct S { #[serde(with = "m")] #[serde_as] a: u8 })",
                       {{kEmpty, "#"}}},
        FieldErrorCase{
            R"(struct S { b: u8, #[serde_as(as = "A")] #[serde(serialize_with = "f")] a: u8 })",
            {{kWith, "#"}}},
        FieldErrorCase{
            R"(struct S(#[serde_as(as = "A", deserialize_as = "B", serialize_as = "C")] u8);)",
            {{kAsDe, "#"}}},
        FieldErrorCase{
            R"(struct S { #[serde_as(as = "A", serialize_as = "C")] a: u8 })",
            {{kAsSer, "#"}}},
        // Several messages of one field are combined; the field's span goes
        // to the combination only, so each member reports at the call site.
        FieldErrorCase{
            R"(struct S { #[serde_as(as = "A", deserialize_as = "B")] #[serde(with = "m")] a: u8 })",
            {{kWith, ""}, {kAsDe, ""}}},
        // Every field is checked; errors come in field order.
        FieldErrorCase{
            R"(struct S { #[serde_as] a: u8, b: u8, #[serde_as(x)] c: u8 })",
            {{kEmpty, "#[serde_as]"}, {"Unknown field: `x`", "x"}}}));

// --- serde_as held in cfg_attr -----------------------------------------------

// What serde_as generates for a held `serde_as` is held in the same
// condition; records under different conditions are read apart, each with
// the plain `serde` attributes and those under its own condition.
INSTANTIATE_TEST_SUITE_P(
    CfgAttr, RewriteTest,
    ::testing::Values(
        RewriteCase{
            R"(#[cfg_attr(feature = "serde", serde_as(as = "DisplayFromStr"))] a: u64)",
            R"(#[cfg_attr(feature = "serde", serde(with = "::quillon::As::<DisplayFromStr>"))])"},
        RewriteCase{
            R"(#[cfg_attr(a, cfg_attr(b, serde_as(as = "Vec<_>")))] v: Vec<u8>)",
            R"(#[cfg_attr(all(a, b), serde(with = "::quillon::As::<Vec<::quillon::Same>>"))])"},
        // Several attributes in one layer: the serde one beside it counts.
        RewriteCase{
            R"(#[cfg_attr(x, serde(rename = "b"), serde_as(as = "Option<S>"), serde(default))] a: Option<u8>)",
            R"(#[cfg_attr(x, serde(with = "::quillon::As::<Option<S>>"))])"},
        RewriteCase{
            R"(#[serde(default)] #[cfg_attr(x, serde_as(as = "Option<S>"))] a: Option<u8>)",
            R"(#[cfg_attr(x, serde(with = "::quillon::As::<Option<S>>"))])"},
        // A serde attribute under another condition does not.
        RewriteCase{
            R"(#[cfg_attr(y, serde(default))] #[cfg_attr(x, serde_as(as = "Option<S>"))] a: Option<u8>)",
            R"(#[cfg_attr(x, serde(default))]
               #[cfg_attr(x, serde(with = "::quillon::As::<Option<S>>"))])"},
        RewriteCase{
            R"(#[cfg_attr(x, serde_as(as = "BorrowCow"))] a: Cow<'a, str>)",
            R"(#[cfg_attr(x, serde(borrow))]
               #[cfg_attr(x, serde(with = "::quillon::As::<BorrowCow>"))])"},
        // Two conditions, and one merged from two layers written apart.
        RewriteCase{
            R"(#[cfg_attr(x, serde_as(as = "A"))] #[cfg_attr(not(x), serde_as(as = "B"))] a: u8)",
            R"(#[cfg_attr(x, serde(with = "::quillon::As::<A>"))]
               #[cfg_attr(not(x), serde(with = "::quillon::As::<B>"))])"},
        RewriteCase{
            R"(#[cfg_attr(x, serde_as(as = "Option<A>"))] #[cfg_attr(x, serde_as(no_default))] a: Option<u8>)",
            R"(#[cfg_attr(x, serde(with = "::quillon::As::<Option<A>>"))])"},
        // A plain record and a held one.
        RewriteCase{
            R"(#[serde_as(deserialize_as = "A")] #[cfg_attr(x, serde_as(serialize_as = "B"))] a: u8)",
            R"(#[serde(deserialize_with = "::quillon::As::<A>::deserialize")]
               #[cfg_attr(x, serde(serialize_with = "::quillon::As::<B>::serialize"))])"}));

// The respelling goes into nested `cfg_attr` layers, while the `as` inside `other(...)` is left
// alone. The step succeeds although two conversions are written, because one is held under `x` and
// the other under both `x` and `y`, and the two are separate records.
TEST(SerdeAsField, RespellsAsKeysHeldInCfgAttr) {
  Field field = field_of(
      R"(#[cfg_attr(x, serde_as(as = "A"), other(as), cfg_attr(y, serde_as(as = "B")))] a: u8)");
  EXPECT_FALSE(serde_as_add_attr_to_field(field, tokens_of("::quillon")));
  // Guards the address taken from the first element below. That first attribute is the written
  // one; the generated ones stand behind it and are left out of the comparison.
  ASSERT_FALSE(field.attrs.empty());
  Field written;
  written.attrs = NodeList<Attribute>(&field.attrs[0], 1);
  EXPECT_EQ(
      attrs_text(written),
      normalized(
          R"(#[cfg_attr(x, serde_as(r#as = "A"), other(as), cfg_attr(y, serde_as(r#as = "B")))])"));
}

// A `serde` attribute beside the held `serde_as` is read together with it, so its errors are
// reported too, and a plain `serde(with = "m")` clashes with a held conversion just as with a
// plain one.
INSTANTIATE_TEST_SUITE_P(
    CfgAttr, FieldErrorTest,
    ::testing::Values(
        // Reader errors stand at the held tokens.
        FieldErrorCase{
            R"(struct S { #[cfg_attr(x, serde_as(as = "A", as = "B"))] a: u8 })",
            {{"Duplicate field `r#as`", "as = \"B\""}}},
        FieldErrorCase{
            R"(struct S { #[cfg_attr(x, cfg_attr(y, serde_as(serialise_as = "A")))] a: u8 })",
            {{"Unknown field: `serialise_as`. Did you mean `serialize_as`?",
              "serialise_as"}}},
        FieldErrorCase{
            R"(struct S { #[cfg_attr(x, serde_as = "A")] a: u8 })",
            {{"Name-value arguments are not supported. Use #[serde_as(...)]",
              "serde_as ="}}},
        FieldErrorCase{
            R"(struct S { #[cfg_attr(x, serde_as(as = "A"), serde(with = 1))] a: u8 })",
            {{"Unexpected type `int`", "1"}}},
        // Validation messages stand at the field.
        FieldErrorCase{R"(struct S { #[cfg_attr(x, serde_as)] a: u8 })",
                       {{kEmpty, "#"}}},
        FieldErrorCase{
            R"(struct S { #[serde(with = "m")] #[cfg_attr(x, serde_as(as = "A"))] a: u8 })",
            {{kWith, "#"}}},
        // Each record is checked; their errors come in source order.
        FieldErrorCase{
            R"(struct S { #[cfg_attr(x, serde_as)] #[cfg_attr(y, serde_as(z))] a: u8 })",
            {{kEmpty, "#"}, {"Unknown field: `z`", "z"}}}));

// --- placement below the derive ----------------------------------------------

TEST(SerdeAsPlacement, WarnsWhenTheDeriveHasAlreadyRun) {
  const std::string fields =
      R"(struct S { #[serde_as(as = "_")] a: u8, b: u8 })";
  // None of these attributes can still bring in a derive: there are none, plain ones such as `doc`
  // and `repr`, the consuming derive itself, serde's own attribute, and other macros or tool
  // attributes known not to be derives. With a rewritten field present, each set must give exactly
  // one warning.
  for (const char* attrs :
       {"", "#[doc = \"x\"] #[allow(dead_code)] #[repr(C)]",
        "#[derive(::quillon::__private_consume_serde_as_attributes)]",
        "#[serde(deny_unknown_fields)] #[skip_serializing_none] "
        "#[quillon::apply(x => #[y])] #[rustfmt::skip]"}) {
    TokenStream out = serde_as({}, tokens_of(std::string(attrs) + fields));
    std::vector<DiagnosticMessage> warnings = placement_warnings_in(out);
    ASSERT_EQ(warnings.size(), 1u) << attrs;
    EXPECT_EQ(warnings[0].text, message_text(MessageId::SerdeAsBelowDerive));
    // The warning concerns where the attribute stands and not a field, so it is placed at the
    // macro call.
    EXPECT_EQ(warnings[0].span.start, kCallSite);
  }
}

TEST(SerdeAsPlacement, NoWarningWhereADeriveMayStillCome) {
  const std::string fields = R"(struct S { #[serde_as(as = "_")] a: u8 })";
  // A derive below the macro counts under a qualified path and inside `cfg_attr` as well. An
  // attribute that is not known, such as `my_derives`, might expand to a derive, so it also keeps
  // the warning away.
  for (const char* attrs :
       {"#[derive(Serialize)]", "#[derive(Debug)] #[doc = \"x\"]",
        "#[cfg_attr(feature = \"serde\", derive(Serialize))]", "#[my_derives]",
        "#[::core::prelude::v1::derive(Serialize)]"}) {
    TokenStream out = serde_as({}, tokens_of(std::string(attrs) + fields));
    EXPECT_TRUE(placement_warnings_in(out).empty()) << attrs;
    EXPECT_TRUE(compile_errors_in(out).empty()) << attrs;
  }
  // Conversions held under a condition may go with a derive configured out
  // by the same condition: no warning.
  EXPECT_TRUE(placement_warnings_in(serde_as({}, tokens_of(R"(struct S {
                    #[cfg_attr(feature = "serde", serde_as(as = "_"))] a: u8 })")))
                  .empty());
  // Nothing rewritten, nothing to warn about; errors come alone.
  EXPECT_TRUE(
      placement_warnings_in(serde_as({}, tokens_of("struct S { a: u8 }")))
          .empty());
  // Field `a` alone would be rewritten and cause the warning, as there is no derive. The error on
  // `b` wins: the output is that one error of eight tokens, without item or warning.
  TokenStream failed =
      serde_as({}, tokens_of(R"(struct S { #[serde_as(as = "_")] a: u8,
                                           #[serde_as] b: u8 })"));
  EXPECT_EQ(compile_errors_in(failed).size(), 1u);
  EXPECT_EQ(failed.size(), 8u);
}

// --- the container -----------------------------------------------------------

TEST(SerdeAsContainer, RewritesFieldsAndAppendsTheConsumeDerive) {
  std::string item =
      R"(#[derive(Serialize)] struct S { #[serde_as(as = "Vec<_>")] v: Vec<u32>, n: u8 })";
  // The consuming derive goes behind the item's own attributes, and field `n`, which has no
  // `serde_as`, comes through unchanged. No placement warning is expected, since a derive is still
  // to run below the macro.
  std::string expected = std::string("#[derive(Serialize)] ") + kConsume +
                         R"( struct S { #[serde_as(r#as = "Vec<_>")]
          #[serde(with = "::quillon::As::<Vec<::quillon::Same>>")] v: Vec<u32>, n: u8 })";
  // All of these must give the same output: `schemars` is accepted as a word, a bool or a string
  // holding a bool, with or without a trailing comma, and has no effect on the result.
  for (const char* args : {"", "schemars", "schemars = true",
                           "schemars = \"false\"", "schemars = false,"}) {
    EXPECT_EQ(expand(args, item), normalized(expected)) << args;
  }
  // The derive is added even when there are no fields. No warning follows, although the item has
  // no other derive, because no field was rewritten.
  EXPECT_EQ(expand("", "struct U;"),
            normalized(std::string(kConsume) + " struct U;"));
}

// The `crate` path must reach three places: the consuming derive, the `As` adapter and the `Same`
// that replaces `_`. If one of them kept `::quillon`, the generated code would name two different
// libraries.
TEST(SerdeAsContainer, CrateOptionNamesTheRuntimeLibrary) {
  std::string item = R"(struct S { #[serde_as(as = "Vec<_>")] v: Vec<u32> })";
  const std::string other =
      "#[derive(::other::quillon::__private_consume_serde_as_attributes)] "
      R"(struct S { #[serde_as(r#as = "Vec<_>")]
         #[serde(with = "::other::quillon::As::<Vec<::other::quillon::Same>>")] v: Vec<u32> })" +
      placement_warning();
  // The path may be given as a string or bare, with the same result.
  EXPECT_EQ(expand(R"(crate = "::other::quillon")", item), normalized(other));
  EXPECT_EQ(expand("crate = ::other::quillon", item), normalized(other));
  // A path without a leading `::` is used as written, and none is added in front of it.
  EXPECT_EQ(
      expand(R"(crate = "re::q", schemars)", item),
      normalized("#[derive(re::q::__private_consume_serde_as_attributes)] "
                 R"(struct S { #[serde_as(r#as = "Vec<_>")]
                    #[serde(with = "re::q::As::<Vec<re::q::Same>>")] v: Vec<u32> })" +
                 placement_warning()));
}

// Covers a tuple variant, a variant with named fields and a unit variant. There is one consuming
// derive and one warning for the whole enum, however many of its fields were rewritten.
TEST(SerdeAsContainer, RewritesTheFieldsOfEveryVariant) {
  EXPECT_EQ(
      expand(
          "",
          R"(enum E { A(#[serde_as(as = "_")] u8), B { #[serde_as(serialize_as = "X")] b: u8 }, C })"),
      normalized(std::string(kConsume) +
                 R"( enum E { A(#[serde_as(r#as = "_")]
                     #[serde(with = "::quillon::As::<::quillon::Same>")] u8),
                     B { #[serde_as(serialize_as = "X")]
                     #[serde(serialize_with = "::quillon::As::<X>::serialize")] b: u8 }, C })" +
                 placement_warning()));
}

struct ContainerErrorCase {
  std::string args;
  std::vector<Expected> errors;
};

class ContainerErrorTest : public ::testing::TestWithParam<ContainerErrorCase> {
};

TEST_P(ContainerErrorTest, ReportsEveryOptionError) {
  // The item is valid on its own, so every error found has to come from the arguments, which is
  // also where `expect_errors` looks up the positions when arguments are given.
  expect_errors(GetParam().args, R"(struct S { #[serde_as(as = "_")] a: u8 })",
                GetParam().errors);
}

// Reading goes on after a bad item: `"x", foo = 1, crate = 2` gives three errors in source order.
// A bare quote as the position means the first one in the arguments, the start of the faulty
// literal. Tokens that do not form a list of items, as in `(crate)` or with a comma missing, give
// a single syntax error.
INSTANTIATE_TEST_SUITE_P(
    Table, ContainerErrorTest,
    ::testing::Values(
        ContainerErrorCase{"crate",
                           {{"Unexpected meta-item format `word`", "crate"}}},
        ContainerErrorCase{"crate(x)",
                           {{"Unexpected meta-item format `list`", "crate"}}},
        ContainerErrorCase{"crate = 5", {{"Unexpected type `int`", "5"}}},
        ContainerErrorCase{R"(crate = "not a path")",
                           {{"Unknown literal value `not a path`", "\""}}},
        ContainerErrorCase{"schemars = 1", {{"Unexpected type `int`", "1"}}},
        ContainerErrorCase{R"(schemars = "maybe")",
                           {{"Unknown literal value `maybe`", "\""}}},
        ContainerErrorCase{R"(crate = "::a", crate = "::b")",
                           {{"Duplicate field `crate`", "crate", 2}}},
        ContainerErrorCase{"schemars, schemars = false",
                           {{"Duplicate field `schemars`", "schemars", 2}}},
        ContainerErrorCase{
            R"(crat = "::a")",
            {{"Unknown field: `crat`. Did you mean `crate`?", "crat"}}},
        ContainerErrorCase{
            R"("x")", {{"Unexpected meta-item format `literal`", "\"x\""}}},
        ContainerErrorCase{R"("x", foo = 1, crate = 2)",
                           {{"Unexpected meta-item format `literal`", "\"x\""},
                            {"Unknown field: `foo`", "foo"},
                            {"Unexpected type `int`", "2"}}},
        ContainerErrorCase{R"(crate = "::a" schemars)",
                           {{"expected `,`", "schemars"}}},
        ContainerErrorCase{"(crate)",
                           {{"expected identifier or literal", "("}}}));

TEST(SerdeAsContainer, SuggestsAmongItsOwnKeys) {
  for (const char* name :
       {"crat", "crates", "create", "krate", "Crate", "cr"}) {
    // The value 1 would be a type error for `crate` itself. Only the unknown name is reported, so
    // the value of an unknown key is not judged.
    expect_errors(
        std::string(name) + " = 1", "struct S;",
        {{"Unknown field: `" + std::string(name) + "`. Did you mean `crate`?",
          name}});
  }
  for (const char* name : {"schema", "schemas", "schemars_0_8"}) {
    expect_errors(std::string(name), "struct S;",
                  {{"Unknown field: `" + std::string(name) +
                        "`. Did you mean `schemars`?",
                    name}});
  }
  // Names too far from both keys, among them the single letter `c`, get the bare message without a
  // suggestion.
  for (const char* name : {"path", "foo", "c"}) {
    expect_errors(std::string(name), "struct S;",
                  {{"Unknown field: `" + std::string(name) + "`", name}});
  }
}

// The field's empty `serde_as` would be an error of its own, but the runtime path comes from the
// container arguments, so the fields are not looked at until those are read without errors.
TEST(SerdeAsContainer, ContainerErrorsComeBeforeAnyFieldIsRead) {
  expect_errors("foo", "struct S { #[serde_as] a: u8 }",
                {{"Unknown field: `foo`", "foo"}});
}

// Variant errors come before field errors even where the field stands earlier: the attributes on
// `A` (2:1) and `B` (3:14) are reported first, then the empty attribute on the field inside `A`
// (2:25). Each variant error stands at the `serde_as` attribute itself, so on `B` it lies past the
// `doc` attribute. The qualified `quillon::serde_as` on `C` is not reported.
TEST(SerdeAsContainer, RejectsSerdeAsOnVariantsBeforeFieldErrors) {
  SourceMap spans;
  TokenStream item = tokens_of(
      "enum E {\n#[serde_as(as = \"X\")] A(#[serde_as] u8),\n"
      "#[doc = \"d\"] #[serde_as] B,\n#[quillon::serde_as] C }",
      &spans);
  TokenStream out = serde_as({}, item);
  auto errors = compile_errors_in(out);
  ASSERT_EQ(errors.size(), 3u);
  // Three errors of eight tokens each, so the enum itself is not emitted.
  EXPECT_EQ(out.size(), 24u);
  EXPECT_EQ(errors[0].text, message_text(MessageId::SerdeAsOnVariant));
  EXPECT_EQ(location_of(spans, errors[0].span.start), "2:1");
  EXPECT_EQ(errors[1].text, message_text(MessageId::SerdeAsOnVariant));
  EXPECT_EQ(location_of(spans, errors[1].span.start), "3:14");
  EXPECT_EQ(errors[2].text, kEmpty);
  EXPECT_EQ(location_of(spans, errors[2].span.start), "2:25");
}

// The search looks through nested `cfg_attr` layers, and the error is placed at the start of the
// outermost attribute, 3:1. A `cfg_attr` that holds only `serde`, as on `A`, is no error.
TEST(SerdeAsContainer, RejectsSerdeAsHeldInCfgAttrOnVariants) {
  SourceMap spans;
  TokenStream item = tokens_of(
      "enum E {\n#[cfg_attr(x, serde(rename = \"a\"))] A,\n"
      "#[cfg_attr(x, cfg_attr(y, serde_as(as = \"X\")))] B(u8) }",
      &spans);
  auto errors = compile_errors_in(serde_as({}, item));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, message_text(MessageId::SerdeAsOnVariant));
  EXPECT_EQ(location_of(spans, errors[0].span.start), "3:1");
}

// These items have no place for the macro to work on, so there is one error at the macro call and
// the item is not emitted.
TEST(SerdeAsContainer, RejectsItemsOtherThanStructsAndEnums) {
  for (const char* item : {"fn f() {}", "union U { a: u8 }", "type T = u8;"}) {
    expect_errors(
        "", item,
        {{std::string(format_message(MessageId::NotStructOrEnum)), ""}});
  }
}

}  // namespace
}  // namespace quillon

/*
 * Checks the generics printing, where-clause extension and option reading that the
 * string-conversion derives share. Items are written as Rust source, parsed by derive_input_of and
 * passed to the functions under test, whose tokens are compared as text with an expectation put
 * through normalized(). Where positions matter, a SourceMap filled during tokenising turns spans
 * back into line:column. The error table also runs expand_string_derive, to see that the errors
 * found by reading the options are the same ones that reach the output.
 */
#include "macros/string_derives/derive_options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/diagnostic.hpp"
#include "syntax/parse.hpp"
#include "testing/test_support.hpp"
#include "tools/recognise.hpp"

namespace quillon {
namespace {

using testing::location_of;
using testing::normalized;
using testing::text_of;
using testing::tokens_of;

// Parses one item for a test. A parse failure is recorded without stopping the test, so the caller
// then goes on with whatever the parser had filled in. Pass `spans` when the test needs to turn
// token spans into positions.
DeriveInput derive_input_of(const char* source, SourceMap* spans = nullptr) {
  // The input views its tokens: parse a stored copy, which stays.
  TokenSlice tokens = store_tokens(tokens_of(source, spans));
  DeriveInput input;
  DiagnosticMessage error;
  // The message is streamed after the call has run, so `error` already holds the parser's text
  // when it is printed.
  EXPECT_TRUE(parse_derive_input(tokens, input, &error))
      << source << ": " << error.text;
  return input;
}

// --- generics ---------------------------------------------------------------

struct GenericsCase {
  const char* item;
  // Expected parameter list for a deserialisation impl, which is never empty since `'de` is there
  // even for a type without parameters.
  const char* de_impl_generics;
  // Expected parameter list for an ordinary impl; the empty string means that no angle brackets
  // may be printed.
  const char* impl_generics;
  // Expected arguments after the type's name, shared by both splits: names only, without bounds,
  // defaults, attributes or the `const` keyword.
  const char* type_generics;
};

class GenericsTest : public ::testing::TestWithParam<GenericsCase> {};

TEST_P(GenericsTest, PrintsImplAndTypeGenerics) {
  const GenericsCase& c = GetParam();
  DeriveInput input = derive_input_of(c.item);

  DeImplSplit de_split = split_with_de_lifetime(input.generics);
  TokenStream de_impl;
  de_split.impl_generics.to_tokens(de_impl);
  EXPECT_EQ(text_of(de_impl), normalized(c.de_impl_generics)) << c.item;
  // `'de` belongs to the impl and not to the type, so the type's arguments must not gain it:
  // `S<'a, T>` stays as it is beside `impl<'de, 'a, T>`.
  EXPECT_EQ(text_of(de_split.type_generics), normalized(c.type_generics))
      << c.item;

  ImplSplit split = split_for_impl(input.generics);
  TokenStream impl;
  split.impl_generics.to_tokens(impl);
  EXPECT_EQ(text_of(impl), normalized(c.impl_generics)) << c.item;
  EXPECT_EQ(text_of(split.type_generics), normalized(c.type_generics))
      << c.item;
}

// The rows cover a missing list and an empty `<>`, which must print alike, a trailing comma in the
// list, which must not be carried over, defaults on types and consts, and a lifetime declared
// after a type parameter.
INSTANTIATE_TEST_SUITE_P(
    Table, GenericsTest,
    ::testing::Values(
        GenericsCase{"struct S;", "<'de>", "", ""},
        GenericsCase{"struct S<>;", "<'de>", "", ""},
        GenericsCase{"struct S<'a, T: Clone = u8>(&'a T);",
                     "<'de, 'a, T: Clone>", "<'a, T: Clone>", "<'a, T>"},
        GenericsCase{"struct S<'a, 'b: 'a, const N: usize = 3>;",
                     "<'de, 'a, 'b: 'a, const N: usize>",
                     "<'a, 'b: 'a, const N: usize>", "<'a, 'b, N>"},
        GenericsCase{"struct W<T = u8>(T);", "<'de, T>", "<T>", "<T>"},
        GenericsCase{"enum E<T, const N: usize, U: Copy + 'static,> { A }",
                     "<'de, T, const N: usize, U: Copy + 'static>",
                     "<T, const N: usize, U: Copy + 'static>", "<T, N, U>"},
        // Lifetimes move to the front; attributes stay, defaults go.
        GenericsCase{"struct S<#[cfg(x)] T: ?Sized = str, 'a>;",
                     "<'de, 'a, #[cfg(x)] T: ?Sized>",
                     "<'a, #[cfg(x)] T: ?Sized>", "<'a, T>"},
        GenericsCase{"union U<'a> { a: &'a u8 }", "<'de, 'a>", "<'a>",
                     "<'a>"}));

TEST(WhereClauseTest, PushedPredicatesAreSeparatedBySingleCommas) {
  struct Case {
    const char* item;
    const char* expected;
  };
  // The rows start from each state the push has to handle: no clause at all, a clause without a
  // trailing comma, and clauses of one and two predicates that end in a comma.
  const Case cases[] = {
      {"struct S;", "where A: X, B: Y"},
      {"struct S<T> where T: Copy;", "where T: Copy, A: X, B: Y"},
      {"struct S<T> where T: Copy, { t: T }", "where T: Copy, A: X, B: Y"},
      {"struct S<T, U>(T, U) where T: Copy, U: Clone,;",
       "where T: Copy, U: Clone, A: X, B: Y"},
  };
  for (const Case& c : cases) {
    DeriveInput input = derive_input_of(c.item);
    // Two pushes are needed to cover both comma paths. For `T: Copy,` the first reuses the written
    // comma, leaving two predicates and one comma, and the second has to add its own.
    push_where_predicate(input.generics, tokens_of("A: X"));
    push_where_predicate(input.generics, tokens_of("B: Y"));
    // Split only after the pushes: for `struct S;` the clause does not exist before them, and an
    // earlier split would hold a null pointer.
    DeImplSplit split = split_with_de_lifetime(input.generics);
    ASSERT_NE(split.where_clause, nullptr) << c.item;
    TokenStream out;
    append_where_clause(split.where_clause, out);
    EXPECT_EQ(text_of(out), normalized(c.expected)) << c.item;
  }
}

// A null pointer, rather than an empty clause, is how both splits report a missing where clause,
// and append_where_clause relies on it to print nothing.
TEST(WhereClauseTest, TypeWithoutWhereClauseSplitsWithoutOne) {
  DeriveInput input = derive_input_of("struct S<T>(T);");
  EXPECT_EQ(split_with_de_lifetime(input.generics).where_clause, nullptr);
  EXPECT_EQ(split_for_impl(input.generics).where_clause, nullptr);
}

// --- options -----------------------------------------------------------------

// The messages of a failed reading, one per line, for failure output.
std::string errors_text(const Result<DeriveOptions>& result) {
  std::string out;
  if (result.ok()) return out;
  for (const DiagnosticMessage& m : result.error().messages) {
    out += m.rendered_text();
    out.push_back('\n');
  }
  return out;
}

// Reads the options of an item that is expected to be valid and gives the resulting runtime path
// as text, ready to compare with normalized().
std::string quillon_path_of(const char* item) {
  Result<DeriveOptions> result =
      DeriveOptions::from_derive_input(derive_input_of(item));
  EXPECT_TRUE(result.ok()) << item << ": " << errors_text(result);
  // The expectation above does not stop the test, so a failed result has to return here before
  // value() is called. The marker then fails the caller's comparison too.
  if (!result.ok()) return "<error>";
  return text_of(path_tokens(result.value().get_quillon_path()));
}

TEST(DeriveOptionsTest, RuntimePathDefaultsToQuillon) {
  // Empty argument lists in any form count as no options. Attributes of other names are passed
  // over without an error, even when the name merely contains `quillon` in a longer path.
  for (const char* item : {
           "struct S;",
           "#[quillon] struct S;",
           "#[quillon()] struct S;",
           "#[quillon[]] enum E {}",
           // Only the bare identifier `quillon` is read.
           "#[serde(crate = \"x\")] #[doc = \"d\"] #[::quillon(bad)] "
           "#[a::quillon = 1] struct S;",
       }) {
    EXPECT_EQ(quillon_path_of(item), normalized("::quillon")) << item;
  }
  DeriveInput input = derive_input_of("struct S;");
  // The default is supplied by get_quillon_path and not written into the options, so an absent
  // `crate` key can still be told from one that spells out `::quillon`.
  EXPECT_FALSE(
      DeriveOptions::from_derive_input(input).value().crate_path.has_value());
}

TEST(DeriveOptionsTest, CratePathIsKeptAsWritten) {
  struct Case {
    const char* item;
    const char* path;
  };
  // A path may be given bare or inside a plain or raw string. A leading `::` is kept when written
  // and not added when missing, so `quillon` stays a relative path. The last row shows that an
  // empty attribute before the real one does no harm.
  const Case cases[] = {
      {"#[quillon(crate = \"::other::quillon\")] struct S;",
       "::other::quillon"},
      {"#[quillon(crate = other::quillon)] struct S;", "other::quillon"},
      {"#[quillon(crate = ::other::quillon,)] struct S;", "::other::quillon"},
      {"#[quillon(crate = \"quillon\")] struct S;", "quillon"},
      {"#[quillon(crate = r\"self::q\")] struct S;", "self::q"},
      {"#[quillon()] #[quillon(crate = \"x\")] struct S;", "x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quillon_path_of(c.item), normalized(c.path)) << c.item;
  }
}

// Macro expansion hands over a substituted `$path:path` in an invisible
// group.
TEST(DeriveOptionsTest, CratePathInInvisibleGroupIsUnwrapped) {
  // The group may wrap either form of the value: a path written as tokens or a string literal
  // holding one.
  for (const char* inner : {"other::quillon", "\"::other::quillon\""}) {
    TokenStream item = tokens_of("#[quillon(crate = X)] struct S;");
    // item[1] is the `[...]` group and its child 1, after the name `quillon`, is the `(...)`
    // group. The arguments are `crate`, `=` and `X`, so the placeholder to replace is at index 2.
    TokenStream args = item[1].children[1].children.stream();
    ASSERT_TRUE(args[2].is_ident("X"));
    args[2] = make_group(Delimiter::None, tokens_of(inner));
    // The edited arguments are a copy, so they are put back at the same place, child 1 of token 1.
    testing::replace_children(item, {1, 1}, args);
    DeriveInput input;
    DiagnosticMessage error;
    // The input views `item` directly here, so the stream must stay alive and unchanged until the
    // path has been compared.
    ASSERT_TRUE(parse_derive_input(item, input, &error)) << error.text;
    Result<DeriveOptions> result = DeriveOptions::from_derive_input(input);
    ASSERT_TRUE(result.ok()) << inner << ": " << errors_text(result);
    // A string literal gives the path between its quotes, while a bare path is expected exactly as
    // written.
    std::string expected = inner[0] == '"' ? "::other::quillon" : inner;
    EXPECT_EQ(text_of(path_tokens(result.value().get_quillon_path())),
              normalized(expected));
  }
}

TEST(DeriveOptionsTest, PathFromStringPointsAtTheLiteral) {
  SourceMap spans;
  DeriveInput input =
      derive_input_of("#[quillon(crate = \"a::b\")] struct S;", &spans);
  DeriveOptions options;
  // Uses the step below from_derive_input, which fills the options in place and returns an empty
  // diagnostic on success.
  ASSERT_FALSE(read_derive_options(input.attrs, options).failed());
  TokenStream path = path_tokens(options.get_quillon_path());
  ASSERT_FALSE(path.empty());
  for (const TokenTree& token : path) {
    // Every token of a path parsed out of a string takes the literal's position, since the tokens
    // have none of their own. `#[quillon(` fills columns 1 to 10 and `crate = ` columns 11 to 18,
    // so the literal starts at 19.
    EXPECT_EQ(location_of(spans, token.span), "1:19");
  }
}

struct ErrorCase {
  const char* item;
  // "message @ line:column" per expected error, in order.
  std::vector<std::string> errors;
};

class DeriveOptionErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Runs each faulty item twice, once through the option reader and once through the whole derive,
// and compares the two.
TEST_P(DeriveOptionErrorTest, ReportsEveryErrorAndNoOptions) {
  const ErrorCase& c = GetParam();
  SourceMap spans;
  DeriveInput input = derive_input_of(c.item, &spans);
  Result<DeriveOptions> result = DeriveOptions::from_derive_input(input);
  ASSERT_FALSE(result.ok()) << c.item;

  // The errors are the derive's whole output: eight token trees per
  // invocation, nothing generated.
  TokenStream output = expand_string_derive(
      tokens_of(c.item, &spans),
      [](DeriveInput, const Path&) { return tokens_of("generated"); });
  // The generator passed above returns a recognisable token, which would show up in the output if
  // it were called despite the errors.
  std::vector<DiagnosticMessage> found = compile_errors_in(output);
  std::vector<std::string> got;
  for (const DiagnosticMessage& error : found) {
    got.push_back(std::string(error.text) + " @ " +
                  location_of(spans, error.span.start));
  }
  // Compares the whole list, so a missing, additional or reordered error fails as well as a wrong
  // text or position.
  EXPECT_EQ(got, c.errors) << c.item;
  // Rules out tokens beside the errors: four errors must give exactly 32 token trees, and one
  // stray `generated` would make it 33.
  EXPECT_EQ(output.size(), 8 * found.size()) << c.item;
  EXPECT_EQ(result.error().messages.size(), found.size()) << c.item;
}

// Errors point at the smallest part at fault: the value at 1:19 for a bad type, the key at 1:11
// for an unknown name or wrong form, and the attribute's name at 1:3 when the attribute itself has
// the wrong shape. A key given three times yields two duplicate errors, one for each repeat.
INSTANTIATE_TEST_SUITE_P(
    Table, DeriveOptionErrorTest,
    ::testing::Values(
        ErrorCase{"#[quillon(crat = \"x\")] struct S;",
                  {"Unknown field: `crat`. Did you mean `crate`? @ 1:11"}},
        ErrorCase{"#[quillon(path = \"x\")] struct S;",
                  {"Unknown field: `path` @ 1:11"}},
        ErrorCase{"#[quillon(a::crate = \"x\")] struct S;",
                  {"Unknown field: `a::crate`. Did you mean `crate`? @ 1:11"}},
        ErrorCase{"#[quillon(crate = \"a\", crate = \"b\", crate = 5)]\n"
                  "struct S;",
                  {"Duplicate field `crate` @ 1:24",
                   "Duplicate field `crate` @ 1:37"}},
        ErrorCase{"#[quillon(crate = \"a\")]\n#[derive(Debug)]\n"
                  "#[quillon(crate = \"b\")]\nstruct S;",
                  {"Duplicate field `crate` @ 3:11"}},
        // A bad first value still counts as the key being met.
        ErrorCase{
            "#[quillon(crate = 5)]\n#[quillon(crate = \"b\")]\nstruct S;",
            {"Unexpected type `int` @ 1:19", "Duplicate field `crate` @ 2:11"}},
        ErrorCase{"#[quillon(crate = true)] struct S;",
                  {"Unexpected type `bool` @ 1:19"}},
        ErrorCase{"#[quillon(crate = b\"x\")] struct S;",
                  {"Unexpected type `byte string` @ 1:19"}},
        ErrorCase{"#[quillon(crate = a + b)] struct S;",
                  {"Unexpected type `binary` @ 1:19"}},
        ErrorCase{"#[quillon(crate = \"not a path\")] struct S;",
                  {"Unknown literal value `not a path` @ 1:19"}},
        ErrorCase{"#[quillon(crate = \"\")] struct S;",
                  {"Unknown literal value `` @ 1:19"}},
        ErrorCase{"#[quillon(crate)] struct S;",
                  {"Unexpected meta-item format `word` @ 1:11"}},
        ErrorCase{"#[quillon(crate(x))] struct S;",
                  {"Unexpected meta-item format `list` @ 1:11"}},
        ErrorCase{"#[quillon(\"x\")] struct S;",
                  {"Unexpected meta-item format `literal` @ 1:11"}},
        ErrorCase{"#[quillon = \"x\"] struct S;",
                  {"Name-value arguments are not supported. Use "
                   "#[quillon(...)] @ 1:3"}},
        ErrorCase{"#[quillon(crate = \"a\" crate = \"b\")] struct S;",
                  {"expected `,` @ 1:23"}},
        // Every problem is reported, across items and attributes.
        ErrorCase{"#[quillon(crat = \"x\", crate)]\n#[quillon = 1]\n"
                  "#[quillon(krate)]\nenum E {}",
                  {"Unknown field: `crat`. Did you mean `crate`? @ 1:11",
                   "Unexpected meta-item format `word` @ 1:23",
                   "Name-value arguments are not supported. Use "
                   "#[quillon(...)] @ 2:3",
                   "Unknown field: `krate`. Did you mean `crate`? @ 3:11"}}));

}  // namespace
}  // namespace quillon

// Print-back fidelity of the field walkers: what the macros do not change
// comes back token for token, with its spans and spacing, and the only new
// tokens are the attributes they add.
#include "walk/walker.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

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
using testing::spliced;
using testing::text_of;
using testing::tokens_of;

// Span ids at or above this one belong to macro arguments.
constexpr SpanId kArgumentSpans = 100000;

// `#[...]` attributes the macro made or copied from its arguments: their
// `#` carries the call site or an argument span.
bool is_added_attribute(TokenSlice tokens, std::size_t i) {
  return i + 1 < tokens.size() && tokens[i].is_punct('#') &&
         tokens[i + 1].is_group(Delimiter::Bracket) &&
         (tokens[i].span == kCallSite || tokens[i].span >= kArgumentSpans);
}

// `tokens` without the added attributes, at any depth; counts them.
TokenStream without_added(TokenSlice tokens, int& added) {
  TokenStream out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (is_added_attribute(tokens, i)) {
      ++added;
      ++i;
      continue;
    }
    TokenTree t = tokens[i];
    if (t.is_group())
      t.children = store_tokens(without_added(t.children, added));
    out.push_back(std::move(t));
  }
  return out;
}

// `tokens` without the warning block that follows an item whose derives have
// already run (macros/placement.hpp); counts the blocks.
TokenStream without_placement_warning(TokenStream tokens, int& warnings) {
  constexpr std::size_t kBlockSize = 7;  // const _ : () = { ... } ;
  if (tokens.size() < kBlockSize) return tokens;
  TokenStream block(tokens.end() - kBlockSize, tokens.end());
  if (!placement_warnings_in(block).empty()) {
    ++warnings;
    tokens.resize(tokens.size() - kBlockSize);
  }
  return tokens;
}

TokenStream arguments(std::string_view source) {
  SourceMap spans(kArgumentSpans);
  return tokens_of(source, &spans);
}

struct Item {
  std::string_view source;
  std::vector<std::string_view> fragments;  // spliced in for each `$`
  int options = 0;       // fields whose type is written as an `Option`
  int option_paths = 0;  // of those, the ones the pattern `Option` matches
};

// Items of every shape, with no field written as an `Option` unless counted.
const Item kCorpus[] = {
    {R"(
/// An outer doc.
/** A block doc with "quotes", a \ backslash
 * and a second line. */
#[derive(Debug, Clone)]
#[repr(C)]
pub(in crate::a) struct Everything<'a: 'b, 'b, #[cfg(all())] T: ?Sized + 'a = str,
    U: Iterator<Item = Vec<Vec<u8>>>, const N: usize = { 1 + 2 }, const B: bool = true>
where
    T: Send + 'static,
    for<'c> &'c T: Sized,
    Self: Sized,
    <U as Iterator>::Item: Clone,
    [u8; N]: Sized,
    T:,
{
    /// The type.
    pub(crate) r#type: &'a T, // a plain comment
    /** As. */ pub(super) r#as: [u8; N],
    pub(self) r#match: [u8; { N + 1 }],
    pub(in crate::a::b) r#loop: [[u8; 2]; 3],
    #[cfg(any())] gone: NotAType,
    #[cfg_attr(all(), serde(rename = "y"))] #[allow(unused)] y: (u8,),
    /* a block comment */ unit: (),
    pair: (u8, &'b str,),
    paren: (u8),
    f: fn(u8) -> u8,
    g: for<'x> fn(&'x u8) -> &'x u8,
    h: unsafe extern "C" fn(*const u8, ...) -> i32,
    i: Box<dyn Fn(u8) -> u8 + Send + 'static>,
    j: PhantomData<fn() -> T>,
    k: <U as Iterator>::Item,
    l: ty!(),
    m: ty![u8; 3],
    n: Vec<Vec<Vec<u8>>>,
    o: HashMap<String, Vec<Option<u8>>>,
    p: *const u8,
    q: *mut [u8; 2],
    r: &'static str,
    s: &'b mut [u8],
    t: Lens<{ N }, -1, 'a, true, 'x', 3>,
    u: Iter<Item = u8, Other: Copy, Gat<'a> = u8>,
    v: Vec::<u8>,
    w: &'a (dyn fmt::Debug + Sync),
    x: [u8; match N { 0 => 1, _ => 2 }],
    z: Box<Option<u8>>,
    tail: T,
})",
     {},
     0},
    {"struct Tuple<T>(pub T, pub(crate) (u8, u16), #[serde(default)] T,) "
     "where T: Copy,;",
     {},
     0},
    {"struct Unit;", {}, 0},
    {"struct Braces {}", {}, 0},
    {"struct Parens();", {}, 0},
    {"struct UnitWhere<T> where T: Copy;", {}, 0},
    {"pub(crate) enum Empty {}", {}, 0},
    {R"(
#[derive(Serialize)]
#[repr(i8)]
enum Signed<T> where T: Copy {
    /// Minus one.
    Minus = -1,
    Shifted = 1 << 3,
    Grouped = (2 + 3) * 4,
    Block = { const X: i8 = 7; X },
    Matched = match 3 { x @ 1..=5 if x > 2 => 1, _ => 0 },
    #[serde(rename = "t")] Tuple(T, #[serde(skip)] u8) = 9,
    /** A struct variant. */ Struct { a: T, b: [T; 2] } = 10,
    Unit,
})",
     {},
     0},
    {R"(
#[serde(rename_all = "camelCase", deny_unknown_fields)]
struct Meta {
    #[serde(rename = "a", default = "path::to::f")] first: u8,
    #[serde(rename(serialize = "s", deserialize = "d"), default)] second: u8,
    #[doc = concat!("built ", "doc")] #[rustfmt::skip] third: u8,
    #[serde(skip_serializing_if = "is_zero", with = "quillon::As::<Vec<quillon::Same>>")]
    fourth: Vec<u8>,
})",
     {},
     0},
    // Parts forwarded by a declarative macro.
    {"$ struct Forwarded<$, 'b: $, T: $ + $ = u8, const N: usize = $, "
     "const M: usize = $> where T: $, $: 'b, for<'x> &'x T: $, "
     "{ $ a: [u8; $], b: Lens<$, $>, c: &$ $, d: <u8 as $>::A, "
     "pub(in $) e: u8, #[$] f: u8 }",
     {"pub(crate)", "'a", "'a", "Copy", "'a", "3", "{ 4 }", "Copy", "'a",
      "PartialEq", "pub", "1 + 1", "3", "{ 4 }", "'a", "u8", "crate::Tr",
      "crate::m", "rustfmt::skip"},
     0},
    {"#[repr(u8)] enum ForwardedEnum { A = $, B = $, C($) = 3 }",
     {"1 << 2", "{ 5 }", "u8"},
     0},
    // Fields written as an `Option`, which skip_serializing_none changes.
    {R"(
/// Docs stay.
struct Options<'a, T> {
    /// A doc before the added attribute.
    #[serde(rename = "first")] a: Option<T>,
    b: std::option::Option<&'a str>,
    c: ::core::option::Option<u8>,
    d: (Option<u8>),
    #[serde(skip_serializing_if = "Option::is_some")] e: Option<u8>,
    f: Vec<Option<u8>>,
    g: $,
})",
     {"Option<String>"},
     5,
     3},
    {"enum Variants { A(Option<u8>, u8), B { x: Option<u8>, y: u8 }, C }",
     {},
     2,
     2},
};

TEST(WalkerFidelity, SkipSerializingNoneAddsOnlyItsAttribute) {
  for (const Item& item : kCorpus) {
    SCOPED_TRACE(item.source);
    TokenStream input = spliced(item.source, item.fragments);
    TokenStream output = skip_serializing_none({}, input);
    int added = 0;
    int warnings = 0;
    TokenStream rest =
        without_added(without_placement_warning(output, warnings), added);
    EXPECT_EQ(added, item.options) << text_of(output);
    EXPECT_TRUE(tokens_identical(rest, input)) << text_of(output);
    // No item carries a derive, as if it had already run.
    EXPECT_EQ(warnings, item.options > 0 ? 1 : 0);
    if (item.options == 0) {
      EXPECT_TRUE(tokens_identical(output, input));
    }
  }
}

// serde_as adds the consume derive to every item; apply also adds the
// attributes of every rule whose pattern matches.
TEST(WalkerFidelity, SerdeAsAndApplyAddOnlyTheirAttributes) {
  for (const Item& item : kCorpus) {
    SCOPED_TRACE(item.source);
    TokenStream input = spliced(item.source, item.fragments);
    int added = 0;
    TokenStream rest = without_added(serde_as({}, input), added);
    EXPECT_EQ(added, 1);
    EXPECT_TRUE(tokens_identical(rest, input)) << text_of(rest);

    added = 0;
    int warnings = 0;
    rest = without_added(
        without_placement_warning(
            quillon::apply(
                arguments("Option => #[serde(default)] #[doc = \"x\"]"), input),
            warnings),
        added);
    EXPECT_EQ(added, 1 + 2 * item.option_paths);
    EXPECT_TRUE(tokens_identical(rest, input)) << text_of(rest);
    // No item with such fields carries a derive, as if it had already run.
    EXPECT_EQ(warnings, item.option_paths > 0 ? 1 : 0);
  }
}

TEST(WalkerFidelity, DocCommentsSurviveAsDocAttributes) {
  TokenStream input = tokens_of(
      "/// outer\n/** block */ #[derive(Serialize)] struct S { /// field\n "
      "a: Option<u8>, // plain\n /* plain */ b: u8 }");
  EXPECT_EQ(text_of(skip_serializing_none({}, input)),
            normalized("#[doc = \" outer\"] #[doc = \" block \"] "
                       "#[derive(Serialize)] struct S { "
                       "#[doc = \" field\"] "
                       "#[serde(skip_serializing_if = \"Option::is_none\")] "
                       "a: Option<u8>, b: u8 }"));
}

// --- the walk shared by both walkers
// ------------------------------------------

// Fails on fields named `bad` with one message, on fields named `worse` with
// two, and on the item when it carries `#[stop]`.
class FailingStep : public FieldStep {
 public:
  Diagnostic visit_item_attributes(NodeList<Attribute>& attrs) override {
    for (const Attribute& attr : attrs) {
      if (attr.path_is("stop")) {
        return Diagnostic::single("stopped", attr.span());
      }
    }
    return Diagnostic();
  }
  Diagnostic run(Field& field) override {
    ++fields_seen;
    if (!field.ident) return Diagnostic();
    if (field.ident->text == "bad") return Diagnostic::unplaced("bad field");
    if (field.ident->text != "worse") return Diagnostic();
    DiagnosticCollector both;
    both.add(Diagnostic::unplaced("worse field"));
    both.add(Diagnostic::unplaced("worse still"));
    return std::move(both).finish();
  }
  int fields_seen = 0;
};

// The walkers' results as one token stream, spliced into the item when its
// span ids allow it.
Result<TokenStream> as_tokens(Result<Expansion> result, TokenSlice item) {
  if (!result.ok()) return std::move(result.error());
  return expansion_tokens(result.value(), item);
}
Result<TokenStream> walk_plain(TokenSlice item, FieldStep& step) {
  return as_tokens(
      apply_function_to_struct_and_enum_fields(item, step, item_spans_of(item)),
      item);
}
Result<TokenStream> walk_with_options(TokenSlice item, TokenSlice runtime_path,
                                      FieldStep& step) {
  return as_tokens(apply_function_to_struct_and_enum_fields_with_options(
                       item, runtime_path, step, item_spans_of(item)),
                   item);
}

// Each message as "text @ line:column" of its start.
std::vector<std::string> messages_at(const Result<TokenStream>& result,
                                     const SourceMap& spans) {
  std::vector<std::string> out;
  if (result.ok()) return out;
  for (const DiagnosticMessage& m : result.error().messages) {
    out.push_back(std::string(m.rendered_text()) + " @ " +
                  (m.span.start == kCallSite
                       ? std::string("call site")
                       : location_of(spans, m.span.start)));
  }
  return out;
}

TEST(Walk, EveryFieldIsVisitedAndEveryFailureKeptInOrder) {
  SourceMap spans;
  TokenStream item = tokens_of(
      "enum E {\n#[serde_as] A { bad: u8, ok: u8 },\nB { worse: u8 },\n"
      "C(u8),\nD { bad: u8 } }",
      &spans);
  const TokenStream runtime_path = tokens_of("::quillon");
  FailingStep plain_step;
  Result<TokenStream> plain = walk_plain(item, plain_step);
  EXPECT_EQ(plain_step.fields_seen, 5);
  // A lone message is placed at its field; a step's several messages keep
  // their own places.
  EXPECT_EQ(
      messages_at(plain, spans),
      (std::vector<std::string>{"bad field @ 2:17", "worse field @ call site",
                                "worse still @ call site", "bad field @ 5:5"}));

  FailingStep option_step;
  Result<TokenStream> with_options =
      walk_with_options(item, runtime_path, option_step);
  EXPECT_EQ(option_step.fields_seen, 5);
  // The variant's `serde_as` comes first, then the fields as before.
  std::vector<std::string> expected = messages_at(plain, spans);
  expected.insert(expected.begin(),
                  "serde_as attribute is not allowed on enum variants @ 2:1");
  EXPECT_EQ(messages_at(with_options, spans), expected);
}

TEST(Walk, ItemAttributesAreVisitedFirstAndMayEndTheWalk) {
  SourceMap spans;
  TokenStream item = tokens_of("#[stop]\nstruct S { bad: u8 }", &spans);
  FailingStep step;
  Result<TokenStream> result =
      walk_with_options(item, tokens_of("::quillon"), step);
  EXPECT_EQ(step.fields_seen, 0);
  EXPECT_EQ(messages_at(result, spans),
            std::vector<std::string>{"stopped @ 1:1"});
}

TEST(Walk, OnlyTheOptionWalkerAddsTheConsumeDerive) {
  for (const char* source : {"struct S { a: u8 }", "enum E { A { a: u8 } }"}) {
    SCOPED_TRACE(source);
    TokenStream item = tokens_of(source);
    FailingStep step;
    Result<TokenStream> plain = walk_plain(item, step);
    ASSERT_TRUE(plain.ok());
    EXPECT_TRUE(tokens_identical(plain.value(), item));
    Result<TokenStream> with_options =
        walk_with_options(item, tokens_of("::x"), step);
    ASSERT_TRUE(with_options.ok());
    EXPECT_EQ(
        text_of(with_options.value()),
        normalized("#[derive(::x::__private_consume_serde_as_attributes)] " +
                   std::string(source)));
  }
}

TEST(Walk, AnythingButAStructOrAnEnumIsAnErrorAtTheCallSite) {
  for (const char* source : {"union U { a: u8 }", "fn f() {}", ""}) {
    FailingStep step;
    SourceMap spans;
    TokenStream item = tokens_of(source, &spans);
    const std::vector<std::string> expected{
        "The attribute can only be applied to struct or enum definitions. @ "
        "call site"};
    EXPECT_EQ(messages_at(walk_plain(item, step), spans), expected) << source;
    EXPECT_EQ(messages_at(walk_with_options(item, tokens_of("::quillon"), step),
                          spans),
              expected)
        << source;
  }
}

// What the walkers reported for an item that does not parse when they tried
// it as a struct and then as an enum: a too-deep error of the struct parse,
// else one of the enum parse, else the generic message at the call site.
std::vector<std::string> reported_by_trying_both(TokenSlice item,
                                                 const SourceMap& spans) {
  ItemStruct item_struct;
  ItemEnum item_enum;
  DiagnosticMessage struct_error;
  DiagnosticMessage enum_error;
  EXPECT_FALSE(parse_item_struct(item, item_struct, &struct_error));
  EXPECT_FALSE(parse_item_enum(item, item_enum, &enum_error));
  for (const DiagnosticMessage* error : {&struct_error, &enum_error}) {
    if (error->kind == DiagnosticKind::TooDeep) {
      return {std::string(error->text) + " @ " +
              location_of(spans, error->span.start)};
    }
  }
  return {std::string(message_text(MessageId::NotStructOrEnum)) +
          " @ call site"};
}

TEST(Walk, AnItemThatDoesNotParseIsReportedAsWhenBothParsesWereTried) {
  auto deep = [](std::string_view before, std::string_view open,
                 std::string_view close, std::string_view after) {
    std::string out(before);
    for (int i = 0; i < 300; ++i) out += open;
    out += "u8";
    for (int i = 0; i < 300; ++i) out += close;
    return out + std::string(after);
  };
  const std::string sources[] = {
      deep("struct S { a: ", "Vec<", ">", " }"),
      deep("#[a] pub struct S(", "&", "", ");"),
      deep("enum E { A { a: ", "Vec<", ">", " } }"),
      deep("enum E { A = ", "-", "", " }"),
      deep("pub enum E<T = ", "*const ", "", "> { A }"),
      deep("struct S { a: ", "Vec<", ">", " } enum"),
      // The attributes both parses read alike.
      deep("#[doc = ", "-", "", "] enum E { A }"),
      // Neither keyword: the fields are never reached.
      deep("union U { a: ", "Vec<", ">", " }"),
      "struct S { a u8 }",
      "enum E { A B }",
      "enum E;",
      "#[a] pub(crate)",
  };
  const std::size_t too_deep = 7;  // the first seven stop nesting too deeply
  for (std::size_t i = 0; i < std::size(sources); ++i) {
    const std::string& source = sources[i];
    SCOPED_TRACE(source.substr(0, 40));
    SourceMap spans;
    TokenStream item = tokens_of(source, &spans);
    const std::vector<std::string> expected =
        reported_by_trying_both(item, spans);
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(expected[0].find(message_text(MessageId::TooDeep)) == 0,
              i < too_deep);
    EXPECT_EQ(expected[0].find("call site") == std::string::npos, i < too_deep);
    FailingStep step;
    EXPECT_EQ(messages_at(walk_plain(item, step), spans), expected);
    EXPECT_EQ(messages_at(walk_with_options(item, tokens_of("::quillon"), step),
                          spans),
              expected);
  }
}

}  // namespace
}  // namespace quillon

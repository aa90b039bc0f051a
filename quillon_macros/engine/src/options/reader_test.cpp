/*
 * Runs small Rust attribute sources through the option readers and checks the values set and the
 * errors reported, together with the source text each error covers. A `Source` lexes a string and
 * keeps the span map, a record struct declares its key table and reads the attributes, and
 * `Source::report` turns the resulting diagnostic into "message @ covered text" strings. Spans
 * only mean something against the `Source` they came from, so it has to stay alive until the
 * report is made. Later tests skip the records and call the value readers directly, feed them
 * random or deeply nested tokens, and compare reads through a shared `LexedStrings` with plain
 * reads.
 */
#include "options/reader.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "syntax/parse.hpp"
#include "testing/test_support.hpp"
#include "tokens/printer.hpp"

namespace quillon {
namespace {

using testing::normalized;
using testing::text_of;
using testing::tokens_of;

// Rust source on one line, lexed with spans that map back to its text.
class Source {
 public:
  // The stored copy is what gets lexed, so the columns recorded in `spans_` can be used as offsets
  // into `text_`.
  explicit Source(std::string text) : text_(std::move(text)) {
    tokens_ = tokens_of(text_, &spans_);
  }

  const TokenStream& tokens() const { return tokens_; }

  // Tokens left over after the attributes fail the expectation, so a mistyped source shows up
  // here. The expectation is non-fatal: whatever was parsed is still returned.
  NodeVector<Attribute> attributes() const {
    ParseContext context;
    Cursor cursor(tokens_, context);
    NodeList<Attribute> attrs;
    EXPECT_TRUE(parse_outer_attributes(cursor, attrs) && cursor.at_end())
        << context.error.text << " in " << text_;
    return NodeVector<Attribute>(attrs.begin(), attrs.end());
  }

  // The source text a span range covers.
  std::string text_at(SpanRange range) const {
    // The call site has no position in the text, so it is answered before the span map is asked.
    if (range.start == kCallSite) return "call site";
    // Each lookup yields both ends of one token. Only the start of the range's first token and the
    // end of its last are used for the text.
    SourceLocation start, start_end, end_start, end;
    if (!spans_.lookup(range.start, start, start_end) ||
        !spans_.lookup(range.end, end_start, end)) {
      return "?";
    }
    // Columns equal text offsets on the first line only, and a reversed range would wrap the
    // unsigned length passed to `substr`. Both give "?", which makes the comparison in a test fail
    // visibly.
    if (start.line != 1 || end.line != 1 || end.column < start.column) {
      return "?";
    }
    // Columns count from 1 and the end column is exclusive. In `#[serde_as(ras)]` the word `ras`
    // has columns 12 to 15, so this is `substr(11, 3)`.
    return text_.substr(start.column - 1, end.column - start.column);
  }

  // "message @ covered text" for each rendered message.
  std::vector<std::string> report(const Diagnostic& error) const {
    // Success gives an empty vector, so a test can state "no errors" and the exact list of errors
    // with the same comparison.
    std::vector<std::string> out;
    if (!error) return out;
    for (const DiagnosticMessage& m : error.messages) {
      out.push_back(std::string(m.rendered_text()) + " @ " + text_at(m.span));
    }
    return out;
  }

 private:
  std::string text_;
  SourceMap spans_;
  TokenStream tokens_;
};

// A record shaped like the serde_as field options.
struct AsRecord {
  // A field stays empty when its key is absent and also when its value was rejected. Only the
  // returned diagnostic tells the two apart.
  Maybe<Type> as, deserialize_as, serialize_as;
  Maybe<SpanRange> no_default;

  Diagnostic read(NodeList<Attribute> attrs) {
    // Each spec points at a member of this record, so the record has to stay in place while the
    // table is in use.
    const KeySpec keys[] = {type_key("r#as", as),
                            type_key("deserialize_as", deserialize_as),
                            type_key("serialize_as", serialize_as),
                            flag_key("no_default", no_default)};
    DiagnosticCollector errors;
    // One `seen` covers all attributes of a call, which is how a key repeated in a second
    // attribute is caught. It is new for each call, so reading twice into one record reports no
    // duplicates between the calls.
    FlatVector<bool> seen;
    read_record_attributes(attrs, "serde_as", keys, false, seen, errors);
    // Finishing consumes the collector, hence the move; no error can be added afterwards.
    return std::move(errors).finish();
  }
};

// Container options: a path and a boolean.
struct ContainerRecord {
  Maybe<Path> crate;
  Maybe<bool> schemars;

  Diagnostic read(NodeList<Attribute> attrs) {
    const KeySpec keys[] = {path_key("crate", crate),
                            bool_key("schemars", schemars)};
    DiagnosticCollector errors;
    FlatVector<bool> seen;
    read_record_attributes(attrs, "serde_as", keys, false, seen, errors);
    return std::move(errors).finish();
  }
};

// Strings and word-or-string values, unknown keys ignored.
struct SerdeRecord {
  Maybe<Text> with;
  // `default` is a C++ keyword, so the member has a trailing underscore while the key text below
  // does not.
  Maybe<WordOrString> borrow, default_;

  Diagnostic read(NodeList<Attribute> attrs) {
    const KeySpec keys[] = {string_key("with", with),
                            word_or_string_key("borrow", borrow),
                            word_or_string_key("default", default_)};
    DiagnosticCollector errors;
    FlatVector<bool> seen;
    // Passing true for `ignore_unknown` lets keys such as `rename` go by without an error. Literal
    // items are still reported.
    read_record_attributes(attrs, "serde", keys, true, seen, errors);
    return std::move(errors).finish();
  }
};

// Works with any record whose `read` takes an attribute list and returns a diagnostic. Source and
// record are new for each call, so no value or seen key carries over between table rows.
template <class Record>
std::vector<std::string> errors_of(std::string_view source) {
  Source src{std::string(source)};
  Record record;
  return src.report(record.read(src.attributes()));
}

std::string type_text(const Maybe<Type>& type) {
  return type ? text_of(type_tokens(*type)) : "<none>";
}

// The keys are spread over two `serde_as` attributes with a foreign `doc` between them, and cover
// a plain string, a raw string, a bare word and a trailing comma. The adjacent raw literals join
// into one line, as `text_at` needs.
TEST(ReadRecord, ReadsValuesAcrossAttributes) {
  Source src(R"(#[serde_as(r#as = "Vec<_>")] #[doc = "x"] )"
             R"(#[serde_as(no_default, deserialize_as = r"Map<A, _>",)])");
  AsRecord record;
  EXPECT_EQ(src.report(record.read(src.attributes())),
            std::vector<std::string>{});
  EXPECT_EQ(type_text(record.as), normalized("Vec<_>"));
  EXPECT_EQ(type_text(record.deserialize_as), normalized("Map<A, _>"));
  EXPECT_FALSE(record.serialize_as.has_value());
  ASSERT_TRUE(record.no_default.has_value());
  EXPECT_EQ(src.text_at(*record.no_default), "no_default");

  // Tokens of a type read from a string point at the string.
  for (const TokenTree& token : type_tokens(*record.as)) {
    // Tokens lexed from a string have no position of their own, so each maps to the whole literal,
    // quotes included.
    EXPECT_EQ(src.text_at(SpanRange::of(token.span)), R"("Vec<_>")");
  }
}

// The first two forms are valid empty lists. The rest are passed over because the attribute's path
// must be exactly `serde_as`: a different name, a `cfg_attr` wrapper, a leading `::` and a longer
// path all fail to match.
TEST(ReadRecord, EmptyAndForeignAttributesSetNothing) {
  Source src(
      R"(#[serde_as] #[serde_as()] #[serde(with = "x")] )"
      R"(#[cfg_attr(all(), serde_as(r#as = "A"))] #[::serde_as(r#as = "A")] )"
      R"(#[serde_as::inner(r#as = "A")])");
  AsRecord record;
  EXPECT_FALSE(record.read(src.attributes()).failed());
  EXPECT_FALSE(record.as || record.deserialize_as || record.serialize_as ||
               record.no_default);
}

TEST(ReadRecord, ErrorsArePlacedAtTheirCause) {
  struct Case {
    std::string_view source;
    std::vector<std::string> expected;
  };
  // In the last row the first attribute does not parse, so its `r#as` is not marked as seen. The
  // third attribute's `r#as = "A"` is therefore accepted, and the bare `r#as` after it is reported
  // as a duplicate, not as a wrong `word` form, because a duplicate's value is not read.
  const Case cases[] = {
      {R"(#[serde_as(serialise_as = "A")])",
       {"Unknown field: `serialise_as`. Did you mean `serialize_as`? @ "
        R"(serialise_as = "A")"}},
      {"#[serde_as(ras)]",
       {"Unknown field: `ras`. Did you mean `r#as`? @ ras"}},
      {R"(#[serde_as(with = "x")])", {R"(Unknown field: `with` @ with = "x")"}},
      {"#[serde_as(a::b)]", {"Unknown field: `a::b` @ a::b"}},
      {R"(#[serde_as(r#as = "A", r#as = "B")])",
       {R"(Duplicate field `r#as` @ r#as = "B")"}},
      {"#[serde_as(no_default, no_default, no_default)]",
       {"Duplicate field `no_default` @ no_default",
        "Duplicate field `no_default` @ no_default"}},
      // Word and list errors point at the item, with no location suffix.
      {"#[serde_as(r#as)]", {"Unexpected meta-item format `word` @ r#as"}},
      {"#[serde_as(no_default(x))]",
       {"Unexpected meta-item format `list` @ no_default(x)"}},
      {"#[serde_as(r#as[A])]",
       {"Unexpected meta-item format `list` @ r#as[A]"}},
      // A list value that does not parse reports the parse failure.
      {"#[serde_as(no_default(=))]", {"expected identifier or literal @ ="}},
      // Literal and expression errors point at the value.
      {R"(#[serde_as(no_default = "yes")])",
       {R"(Unexpected type `string` @ "yes")"}},
      {"#[serde_as(r#as = 'c')]", {"Unexpected type `char` @ 'c'"}},
      {"#[serde_as(r#as = true)]", {"Unexpected type `bool` @ true"}},
      {"#[serde_as(r#as = 1.5)]", {"Unexpected type `float` @ 1.5"}},
      {R"(#[serde_as(r#as = b"x")])",
       {R"(Unexpected type `byte string` @ b"x")"}},
      {"#[serde_as(r#as = DisplayFromStr)]",
       {"Unexpected type `path` @ DisplayFromStr"}},
      {R"(#[serde_as(r#as = "Vec<")])",
       {R"(Unknown literal value `Vec<` @ "Vec<")"}},
      {R"(#[serde_as(r#as = "")])", {R"(Unknown literal value `` @ "")"}},
      {R"(#[serde_as(r#as = "A B")])",
       {R"(Unknown literal value `A B` @ "A B")"}},
      {R"(#[serde_as("x")])",
       {R"(Unexpected meta-item format `literal` @ "x")"}},
      {R"(#[serde_as = "x"])",
       {"Name-value arguments are not supported. Use #[serde_as(...)] @ "
        R"(serde_as = "x")"}},
      // A list that fails to parse hides all of its items.
      {R"(#[serde_as(r#as = "A" no_default)])", {"expected `,` @ no_default"}},
      {R"(#[serde_as(foo, r#as = "A" bar)])", {"expected `,` @ bar"}},
      {"#[serde_as(= 1)]", {"expected identifier or literal @ ="}},
      // Every problem is reported, in source order, across attributes.
      {R"(#[serde_as(foo, r#as = 1, "x")])",
       {"Unknown field: `foo` @ foo", "Unexpected type `int` @ 1",
        R"(Unexpected meta-item format `literal` @ "x")"}},
      {R"(#[serde_as(r#as = "A" x)] #[serde_as = 1] #[serde_as(r#as = "A", r#as)])",
       {"expected `,` @ x",
        "Name-value arguments are not supported. Use #[serde_as(...)] @ "
        "serde_as = 1",
        "Duplicate field `r#as` @ r#as"}},
  };
  for (const Case& c : cases) {
    // Whole vectors are compared, so an extra message, a missing one or a changed order fails the
    // row.
    EXPECT_EQ(errors_of<AsRecord>(c.source), c.expected) << c.source;
  }
}

// The value of a duplicate is not read, so "B" and "C" are each reported and "A" stays, even
// though the first duplicate stands in another attribute.
TEST(ReadRecord, DuplicateKeepsTheFirstValue) {
  Source src(R"(#[serde_as(r#as = "A")] #[serde_as(r#as = "B", r#as = "C")])");
  AsRecord record;
  EXPECT_EQ(
      src.report(record.read(src.attributes())),
      (std::vector<std::string>{R"(Duplicate field `r#as` @ r#as = "B")",
                                R"(Duplicate field `r#as` @ r#as = "C")"}));
  EXPECT_EQ(type_text(record.as), "A");
}

// The rejected `1` already marks the key, so the well-formed "A" after it is only a duplicate and
// `as` stays empty. Anyone changing when a key is marked will change both messages here.
TEST(ReadRecord, KeyWithABadValueStillCountsAsSeen) {
  Source src(R"(#[serde_as(r#as = 1, r#as = "A")])");
  AsRecord record;
  EXPECT_EQ(
      src.report(record.read(src.attributes())),
      (std::vector<std::string>{"Unexpected type `int` @ 1",
                                R"(Duplicate field `r#as` @ r#as = "A")"}));
  EXPECT_FALSE(record.as.has_value());
}

// A word error leaves the value reader unplaced. The reading procedure then gives it the item's
// span and records the key as its location, and both effects are checked here.
TEST(ReadRecord, ValueErrorsCarryTheKeyAsLocation) {
  Source src("#[serde_as(deserialize_as)]");
  AsRecord record;
  Diagnostic error = record.read(src.attributes());
  ASSERT_TRUE(error.failed());
  // Fatal on purpose: the next line indexes the first message.
  ASSERT_EQ(error.messages.size(), 1u);
  const DiagnosticMessage& message = error.messages[0];
  EXPECT_EQ(std::vector<std::string>(message.locations.begin(),
                                     message.locations.end()),
            std::vector<std::string>{"deserialize_as"});
  ASSERT_TRUE(message.placed);
  EXPECT_EQ(src.text_at(message.span), "deserialize_as");
}

// Paths may be a string or bare tokens; booleans may be a bare word, a literal or a string. Rows
// without a key check that it stays unset.
TEST(ReadPathAndBool, AcceptedForms) {
  struct Case {
    std::string_view source;
    std::string_view crate;  // empty: not set
    int schemars;            // -1: not set
  };
  const Case cases[] = {
      {"#[serde_as]", "", -1},
      {R"(#[serde_as(crate = "::other::quillon")])", "::other::quillon", -1},
      {"#[serde_as(crate = ::other::quillon)]", "::other::quillon", -1},
      {R"(#[serde_as(crate = "quillon",)])", "quillon", -1},
      {"#[serde_as(schemars)]", "", 1},
      {"#[serde_as(schemars = true)]", "", 1},
      {"#[serde_as(schemars = false)]", "", 0},
      {R"(#[serde_as(schemars = "false")])", "", 0},
      {R"(#[serde_as(schemars = r"true", crate = a::b)])", "a::b", 1},
  };
  for (const Case& c : cases) {
    Source src{std::string(c.source)};
    ContainerRecord record;
    EXPECT_EQ(src.report(record.read(src.attributes())),
              std::vector<std::string>{})
        << c.source;
    if (c.crate.empty()) {
      EXPECT_FALSE(record.crate.has_value()) << c.source;
    } else {
      ASSERT_TRUE(record.crate.has_value()) << c.source;
      EXPECT_EQ(text_of(path_tokens(*record.crate)), normalized(c.crate));
    }
    // Folds the optional into three values, -1 for unset, 0 for false and 1 for true, so an
    // explicit `false` is not mistaken for an absent key.
    EXPECT_EQ(record.schemars ? int(*record.schemars) : -1, c.schemars)
        << c.source;
  }
}

// Unlike a path read from a string, a bare path has real positions: its first token maps to
// `other` and its last to `quillon`, not both to the whole value.
TEST(ReadPathAndBool, BarePathKeepsItsOwnTokens) {
  Source src("#[serde_as(crate = other::quillon)]");
  ContainerRecord record;
  ASSERT_FALSE(record.read(src.attributes()).failed());
  TokenStream tokens = path_tokens(*record.crate);
  ASSERT_FALSE(tokens.empty());
  EXPECT_EQ(src.text_at(SpanRange::of(tokens.front().span)), "other");
  EXPECT_EQ(src.text_at(SpanRange::of(tokens.back().span)), "quillon");
}

// Two kinds of rejection are kept apart. A value of the wrong kind gives "Unexpected type", as `5`
// does for a path, while a string whose contents cannot be read gives "Unknown literal value". A
// path with a `<T as X>` qualifier is refused as well, under the word `path`.
TEST(ReadPathAndBool, RejectedForms) {
  struct Case {
    std::string_view source;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"#[serde_as(crate)]", {"Unexpected meta-item format `word` @ crate"}},
      {"#[serde_as(crate(a, b))]",
       {"Unexpected meta-item format `list` @ crate(a, b)"}},
      {"#[serde_as(crate = 5)]", {"Unexpected type `int` @ 5"}},
      {"#[serde_as(crate = 'x')]", {"Unexpected type `char` @ 'x'"}},
      {"#[serde_as(crate = true)]", {"Unexpected type `bool` @ true"}},
      {"#[serde_as(crate = <T as X>::q)]",
       {"Unexpected type `path` @ <T as X>::q"}},
      {R"(#[serde_as(crate = "not a path")])",
       {R"(Unknown literal value `not a path` @ "not a path")"}},
      {R"(#[serde_as(crate = "::a::")])",
       {R"(Unknown literal value `::a::` @ "::a::")"}},
      {"#[serde_as(schemars = 1)]", {"Unexpected type `int` @ 1"}},
      {R"(#[serde_as(schemars = "yes")])",
       {R"(Unknown literal value `yes` @ "yes")"}},
      {"#[serde_as(schemars(x))]",
       {"Unexpected meta-item format `list` @ schemars(x)"}},
      {R"(#[serde_as(crat = "::a")])",
       {R"(Unknown field: `crat`. Did you mean `crate`? @ crat = "::a")"}},
      {R"(#[serde_as(crate = "::a", crate = "::b")])",
       {R"(Duplicate field `crate` @ crate = "::b")"}},
      {R"(#[serde_as(crat = "::a", "x")])",
       {R"(Unknown field: `crat`. Did you mean `crate`? @ crat = "::a")",
        R"(Unexpected meta-item format `literal` @ "x")"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errors_of<ContainerRecord>(c.source), c.expected) << c.source;
  }
}

// A rejected expression is named by its kind and covered as a whole: `a + b` gives "Unexpected
// type `binary` @ a + b". Note that `-1` counts as `unary`, not `int`.
TEST(ReadPathAndBool, ExpressionKindWords) {
  struct Case {
    std::string_view value;
    std::string_view word;
  };
  const Case cases[] = {
      {"a + b", "binary"},
      {"f(x)", "call"},
      {"{ x }", "block"},
      {"[1, 2]", "array"},
      {"&x", "reference"},
      {"-1", "unary"},
      {"x.y", "field"},
      {"x.f()", "method_call"},
      {"(a, b)", "tuple"},
      {"(a)", "paren"},
      {"a..b", "range"},
      {"m!(x)", "macro"},
      {"x as u8", "cast"},
      {"|x| x", "closure"},
      {"if a { b } else { c }", "if"},
  };
  for (const Case& c : cases) {
    // The value is also the expected covered text, so a table entry must have no spaces around it.
    std::string source = "#[serde_as(crate = " + std::string(c.value) + ")]";
    EXPECT_EQ(
        errors_of<ContainerRecord>(source),
        std::vector<std::string>{"Unexpected type `" + std::string(c.word) +
                                 "` @ " + std::string(c.value)})
        << source;
  }
}

// Covers both forms of a word-or-string key, since `default` comes as a bare word first and as a
// string at the end.
TEST(ReadStrings, AcceptedAndRejectedForms) {
  Source src(
      R"(#[serde(rename = "x", with = "a\tb")] #[serde(default, borrow = "'a")])");
  SerdeRecord record;
  EXPECT_FALSE(record.read(src.attributes()).failed());
  ASSERT_TRUE(record.with);
  // The Rust source holds a backslash and a `t`; the value holds a real tab, because escapes are
  // resolved.
  EXPECT_EQ(*record.with, "a\tb");
  ASSERT_TRUE(record.default_ && record.borrow);
  EXPECT_TRUE(record.default_->is_word());
  EXPECT_EQ(src.text_at(record.default_->span), "default");
  EXPECT_FALSE(record.borrow->is_word());
  EXPECT_EQ(record.borrow->text, "'a");

  struct Case {
    std::string_view source;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"#[serde(with)]", {"Unexpected meta-item format `word` @ with"}},
      {"#[serde(default(x))]",
       {"Unexpected meta-item format `list` @ default(x)"}},
      {"#[serde(with = 1)]", {"Unexpected type `int` @ 1"}},
      {"#[serde(default = b'x')]", {"Unexpected type `byte` @ b'x'"}},
      {"#[serde(with = m)]", {"Unexpected type `path` @ m"}},
      {R"(#[serde(with = "a")] #[serde(with = "b")])",
       {R"(Duplicate field `with` @ with = "b")"}},
      {R"(#[serde = "x"])",
       {R"(Name-value arguments are not supported. Use #[serde(...)] @ serde = "x")"}},
      // Unknown keys are ignored, but literal items are still reported.
      {R"(#[serde(rename_all = "camelCase", "x")])",
       {R"(Unexpected meta-item format `literal` @ "x")"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errors_of<SerdeRecord>(c.source), c.expected) << c.source;
  }
  SerdeRecord string_form;
  Source with_string(R"(#[serde(default = "make")])");
  EXPECT_FALSE(string_form.read(with_string.attributes()).failed());
  ASSERT_TRUE(string_form.default_.has_value());
  EXPECT_FALSE(string_form.default_->is_word());
  EXPECT_EQ(string_form.default_->text, "make");
  // The span covers the literal with its quotes, while `text` above has only the contents.
  EXPECT_EQ(with_string.text_at(string_form.default_->span), R"("make")");
}

// Invisible groups as macro expansion produces them around substituted
// values.
TEST(ReadValues, InvisibleGroupsAreUnwrapped) {
  // This is a bare item list, not an attribute, so only its tokens are used and `attributes()` is
  // not called.
  Source src(R"(r#as = "Vec<_>", no_default = 5, crate = a::b)");
  // Wrap each value (the token after `=`, or the rest up to a comma).
  TokenStream list;
  const TokenStream& in = src.tokens();
  for (std::size_t i = 0; i < in.size(); ++i) {
    list.push_back(in[i]);
    if (!in[i].is_punct('=')) continue;
    TokenStream value;
    // Advancing `i` here keeps the outer loop from copying the wrapped tokens a second time. It
    // stops before the comma, which the outer loop then copies as a separator; the last value,
    // `a::b`, runs to the end of the input.
    while (i + 1 < in.size() && !in[i + 1].is_punct(','))
      value.push_back(in[++i]);
    TokenTree group = make_group(Delimiter::None, std::move(value));
    // Two nested groups are used, so a reader that removes only one layer would fail.
    list.push_back(make_group(Delimiter::None, {std::move(group)}));
  }
  NodeVector<MetaItem> items;
  DiagnosticCollector errors;
  ASSERT_TRUE(meta_items_from_tokens(list, kCallSite, items, errors));
  ASSERT_EQ(items.size(), 3u);

  // The readers are called directly from here on, so the item names play no part; only the form of
  // each value counts.
  Type type;
  EXPECT_FALSE(read_type_value(items[0], type).failed());
  EXPECT_EQ(text_of(type_tokens(type)), normalized("Vec<_>"));

  SpanRange flag;
  Diagnostic error = read_flag_value(items[1], flag);
  ASSERT_TRUE(error.failed());
  ASSERT_EQ(error.messages.size(), 1u);
  EXPECT_EQ(error.messages[0].text, "Unexpected type `int`");
  // The error covers the `5` inside the groups, so unwrapping keeps the inner token's position.
  EXPECT_EQ(src.text_at(error.messages[0].span), "5");

  Path path;
  EXPECT_FALSE(read_path_value(items[2], path).failed());
  EXPECT_EQ(text_of(path_tokens(path)), normalized("a::b"));
}

TEST(ReadValues, HostileInputNeverCrashes) {
  // A string holding a type nested far beyond the limit.
  std::string deep(kMaxNesting + 10, '(');
  // With ten more parentheses than `kMaxNesting` on each side, the contents are balanced but too
  // deep to be accepted as a type.
  deep += "u8";
  deep.append(kMaxNesting + 10, ')');
  Source src("#[serde_as(r#as = \"" + deep + "\")]");
  AsRecord record;
  std::vector<std::string> report = src.report(record.read(src.attributes()));
  ASSERT_EQ(report.size(), 1u);
  // Only the start of the covered text is checked: the single error must sit at the string
  // literal, whatever its wording.
  EXPECT_NE(report[0].find(" @ \"((("), std::string::npos) << report[0];

  // Invisible groups nested beyond the limit around a value.
  TokenStream value = tokens_of("5");
  // Each pass puts the previous value inside one more invisible group, ending ten levels beyond
  // the limit.
  for (int i = 0; i < kMaxNesting + 10; ++i) {
    TokenStream wrapped;
    wrapped.push_back(make_group(Delimiter::None, std::move(value)));
    value = std::move(wrapped);
  }
  TokenStream list = tokens_of("no_default =");
  list.insert(list.end(), value.begin(), value.end());
  NodeVector<MetaItem> items;
  DiagnosticCollector errors;
  // Either outcome passes: the list may be refused while parsing, or it may parse and the flag
  // reader must then refuse the value.
  if (meta_items_from_tokens(list, kCallSite, items, errors)) {
    ASSERT_FALSE(items.empty());
    SpanRange flag;
    EXPECT_TRUE(read_flag_value(items[0], flag).failed());
  }
}

// Random token lists, read as attribute contents and as items: every outcome
// is either success or errors with messages, never a crash.
TEST(ReadValues, ArbitraryTokenListsNeverCrash) {
  // The fixed seed makes a failing round come up again on the next run with the same standard
  // library.
  std::mt19937 random(12345);
  const TokenStream alphabet = tokens_of(
      R"(a r#as crate no_default true false = , : # ! - + & . < > "x" "Vec<_>" )"
      R"("::a" 1 1.5 'c' b"y" c"z")");
  auto pick = [&](std::size_t n) {
    // Gives an index from 0 to `n - 1`. `n` must not be 0, or the unsigned subtraction wraps.
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  // A `std::function` is needed because the lambda calls itself by name.
  std::function<TokenStream(int)> garbage = [&](int depth) {
    TokenStream out;
    std::size_t length = pick(8);
    for (std::size_t i = 0; i < length; ++i) {
      // Groups start only at depths 0 to 2, so at most three are nested and the recursion ends.
      // With up to seven tokens per level, an empty list is possible too.
      if (depth < 3 && pick(6) == 0) {
        const Delimiter delimiters[] = {Delimiter::Parenthesis,
                                        Delimiter::Bracket, Delimiter::Brace,
                                        Delimiter::None};
        out.push_back(make_group(delimiters[pick(4)], garbage(depth + 1)));
      } else {
        out.push_back(alphabet[pick(alphabet.size())]);
      }
    }
    return out;
  };

  for (int round = 0; round < 3000; ++round) {
    TokenStream contents = garbage(0);
    Maybe<Type> type;
    Maybe<Path> path;
    Maybe<bool> flag_bool;
    Maybe<Text> string;
    Maybe<SpanRange> flag;
    Maybe<WordOrString> word;
    // The key names are all words from the alphabet, so random items do reach the value readers
    // and can repeat a key.
    const KeySpec keys[] = {
        type_key("r#as", type),       path_key("crate", path),
        bool_key("true", flag_bool),  string_key("a", string),
        flag_key("no_default", flag), word_or_string_key("false", word)};

    // As the contents of `#[serde_as(...)]`.
    TokenStream attr_tokens = tokens_of("#[serde_as()]");
    // The index path {1, 1} leads to the parentheses: token 1 after `#` is the bracket group, and
    // its child 1, after `serde_as`, is the empty group to fill.
    testing::replace_children(attr_tokens, {1, 1}, contents);
    ParseContext context;
    Cursor cursor(attr_tokens, context);
    NodeList<Attribute> attrs;
    DiagnosticCollector errors;
    FlatVector<bool> seen;
    if (parse_outer_attributes(cursor, attrs)) {
      // Even rounds ignore unknown names and odd rounds report them, so both branches see random
      // input.
      read_record_attributes(attrs, "serde_as", keys, round % 2 == 0, seen,
                             errors);
    }
    // As bare items, through every value reader.
    NodeVector<MetaItem> items;
    if (meta_items_from_tokens(contents, kCallSite, items, errors)) {
      for (const MetaItem& item : items) {
        for (const KeySpec& key : keys) {
          // Each reader gets each item whatever its name, which reaches pairs the name lookup
          // above would skip. `seen` is not involved, so a slot may be written several times.
          if (Diagnostic error = key.read(item, key.out)) {
            errors.add(std::move(error));
          }
        }
      }
    }
    if (Diagnostic error = std::move(errors).finish()) {
      for (const DiagnosticMessage& m : error.messages) {
        ASSERT_FALSE(m.text.empty()) << print_tokens(contents);
      }
    }
  }
}

// Each token's text and span, groups' children included, in order.
void tokens_with_spans(TokenSlice tokens, std::vector<std::string>& out) {
  for (const TokenTree& token : tokens) {
    out.push_back(std::string(token.text.view()) + "@" +
                  std::to_string(token.span));
    if (token.is_group()) tokens_with_spans(token.children, out);
  }
}

// An unset type gives an empty list, so two failed reads compare equal here; comparing their error
// reports is what covers that case.
std::vector<std::string> type_tokens_with_spans(const Maybe<Type>& type) {
  std::vector<std::string> out;
  if (type) tokens_with_spans(type_tokens(*type), out);
  return out;
}

// A text read again through the memo is not lexed again, yet gives what a
// plain read gives: the same tokens, at the literal it was read from.
TEST(ReadValues, MemoizedTypesMatchPlainReadsAtTheirOwnLiteral) {
  Source src(
      R"(#[serde_as(as = "Vec<(u8, [_; 2])>")] #[serde_as(as = "Vec<(u8, [_; 2])>")])"
      R"( #[serde_as(as = r"Vec<(u8, [_; 2])>")] #[serde_as(as = "Other")])"
      R"( #[serde_as(as = "a b")] #[serde_as(as = "a b")])");
  NodeVector<Attribute> attrs = src.attributes();
  ASSERT_EQ(attrs.size(), 6u);
  // The memo is shared by all six reads, while records, collectors and `seen` are new in each
  // pass. That way a repeated text meets a filled memo but is no duplicate key.
  LexedStrings strings;
  std::vector<std::uint32_t> entries;
  for (const Attribute& attr : attrs) {
    NodeVector<MetaItem> items;
    DiagnosticCollector parse_errors;
    ASSERT_TRUE(attribute_meta_items(attr, items, parse_errors));
    Maybe<Type> memoized, plain;
    MemoizedType slot{&memoized, &strings};
    const KeySpec memo_keys[] = {memoized_type_key("as", slot)};
    const KeySpec plain_keys[] = {type_key("as", plain)};
    DiagnosticCollector memo_errors, plain_errors;
    FlatVector<bool> memo_seen, plain_seen;
    read_record_items(items, memo_keys, false, memo_seen, memo_errors);
    read_record_items(items, plain_keys, false, plain_seen, plain_errors);
    Diagnostic memo_error = std::move(memo_errors).finish();
    Diagnostic plain_error = std::move(plain_errors).finish();
    EXPECT_EQ(src.report(memo_error), src.report(plain_error));
    // For the second attribute the tokens come from the first one's entry, so this fails if they
    // keep the first literal's span.
    EXPECT_EQ(type_tokens_with_spans(memoized), type_tokens_with_spans(plain));
    entries.push_back(slot.entry);
  }
  // The raw string has the same contents; the text that does not parse as
  // a type still lexes, and each of its reads fails at its own literal.
  EXPECT_EQ(entries[1], entries[0]);
  EXPECT_EQ(entries[2], entries[0]);
  EXPECT_NE(entries[3], entries[0]);
  EXPECT_EQ(entries[5], entries[4]);
  // Six reads leave three texts: the `Vec` one read three times, "Other" once and "a b" twice.
  EXPECT_EQ(strings.size(), 3u);
}

TEST(ReadValues, AFullMemoStillReadsEveryText) {
  LexedStrings strings;
  // The same tokens serve for all entries, since only the contents matter for a lookup.
  TokenStream lexed = tokens_of("u8");
  for (std::size_t i = 0; i < LexedStrings::kMostEntries; ++i) {
    std::string text = "T" + std::to_string(i);
    // Entries are numbered in the order they are added, from 0, so the number equals the loop
    // index until the memo is full.
    EXPECT_EQ(strings.add(text, store_tokens(lexed), kCallSite), i);
  }
  Source src(R"(#[serde_as(as = "Vec<u8>")])");
  NodeVector<MetaItem> items;
  DiagnosticCollector errors;
  ASSERT_TRUE(attribute_meta_items(src.attributes()[0], items, errors));
  Maybe<Type> type;
  MemoizedType slot{&type, &strings};
  const KeySpec keys[] = {memoized_type_key("as", slot)};
  FlatVector<bool> seen;
  read_record_items(items, keys, false, seen, errors);
  EXPECT_FALSE(std::move(errors).finish());
  // The text is not among `T0` to `T15` and there is no room to add it, so the slot reports no
  // entry although the type itself is read.
  EXPECT_EQ(slot.entry, LexedStrings::kNoEntry);
  EXPECT_EQ(type_text(type), normalized("Vec<u8>"));
  // A full memo does not drop an older text to make room: the new one is still not found after the
  // read.
  EXPECT_EQ(strings.find("Vec<u8>"), LexedStrings::kNoEntry);
}

}  // namespace
}  // namespace quillon

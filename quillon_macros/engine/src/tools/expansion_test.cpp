// Splices against the whole printed item: for every seed of the fuzz corpus
// and a table of items, each macro's splices, applied, give the very tokens
// of the item it prints whole, and the buffer the boundary writes from the
// splices decodes (as the host decodes it) to those tokens again.
#include "tools/expansion.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "boundary/abi.h"
#include "boundary/boundary.hpp"
#include "boundary/wire.hpp"
#include "testing/test_support.hpp"
#include "tokens/lexer.hpp"
#include "tokens/printer.hpp"

namespace quillon {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes encoded(TokenSlice tokens) {
  FlatVector<std::uint8_t> out;
  encode_tokens(tokens, InputIndex{}, out);
  return Bytes(out.begin(), out.end());
}

void collect(void* context, const std::uint8_t* data, std::size_t size) {
  static_cast<Bytes*>(context)->assign(data, data + size);
}

// The span ids of `tokens` in preorder.
void spans_of(TokenSlice tokens, std::vector<SpanId>& out) {
  for (const TokenTree& t : tokens) {
    out.push_back(t.span);
    if (t.is_group()) spans_of(t.children, out);
  }
}

// What the corpus exercised, to see that the comparison is not vacuous.
struct Seen {
  int replaced = 0;
  int inserted = 0;
  int through_boundary = 0;
};

// Compares the spliced and the whole expansion of one call, directly and
// through the C ABI.
void compare(MacroId id, TokenSlice args, TokenSlice item, Seen& seen) {
  SCOPED_TRACE(std::string(print_tokens(item)).substr(0, 200));
  SCOPED_TRACE(static_cast<int>(id));
  Expansion whole = expand_macro(id, args, item, ItemSpans::Shared);
  EXPECT_FALSE(whole.keeps_item);
  TokenStream expected = expansion_tokens(whole, item);
  if (item_spans_of(item) == ItemSpans::Unique) {
    Expansion spliced = expand_macro(id, args, item, ItemSpans::Unique);
    for (const Splice& splice : spliced.splices) {
      ++(splice.replaces() ? seen.replaced : seen.inserted);
    }
    TokenStream applied = expansion_tokens(spliced, item);
    EXPECT_TRUE(tokens_identical(applied, expected))
        << print_tokens(applied) << "\n"
        << print_tokens(expected);
  }

  // The host's side: both buffers encoded, the output decoded against the
  // inputs as the host resolves its references.
  Bytes args_bytes = encoded(args);
  Bytes item_bytes = encoded(item);
  Bytes answer;
  ASSERT_EQ(quillon_expand(static_cast<std::uint32_t>(id), args_bytes.data(),
                           args_bytes.size(), item_bytes.data(),
                           item_bytes.size(), collect, &answer),
            0)
      << std::string(answer.begin(), answer.end());
  InputIndex inputs;
  TokenStream args_input;
  TokenStream item_input;
  std::uint32_t groups = 0;
  ItemSpans spans = ItemSpans::Shared;
  ASSERT_TRUE(decode_tokens(args_bytes.data(), args_bytes.size(), groups,
                            args_input, InputText::Copy, &inputs)
                  .ok());
  ASSERT_TRUE(decode_tokens(item_bytes.data(), item_bytes.size(), groups,
                            item_input, InputText::Copy, &inputs, &spans)
                  .ok());
  if (spans == ItemSpans::Unique) ++seen.through_boundary;
  TokenStream back;
  DecodeResult decoded =
      decode_output_tokens(answer.data(), answer.size(), inputs, back);
  ASSERT_TRUE(decoded.ok()) << decoded.error().text;
  // Generated tokens cross as source text, which keeps their tokens and the
  // call-site span but not every spacing.
  EXPECT_TRUE(tokens_equal(back, expected)) << print_tokens(back) << "\n"
                                            << print_tokens(expected);
  std::vector<SpanId> back_spans;
  std::vector<SpanId> expected_spans;
  spans_of(back, back_spans);
  spans_of(expected, expected_spans);
  EXPECT_EQ(back_spans, expected_spans);
}

void compare_every_macro(TokenSlice args, TokenSlice item, Seen& seen) {
  for (MacroId id : kMacroIds) compare(id, args, item, seen);
}

TEST(Splices, AppliedTheyGiveTheWholeItemOfEveryFuzzSeed) {
  std::vector<std::filesystem::path> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::string(QUILLON_TESTDATA) + "/fuzz_corpus/source")) {
    seeds.push_back(entry.path());
  }
  std::sort(seeds.begin(), seeds.end());
  ASSERT_FALSE(seeds.empty());
  Seen seen;
  for (const std::filesystem::path& seed : seeds) {
    SCOPED_TRACE(seed.filename().string());
    std::ifstream file(seed, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(file), {});
    // As entries_fuzz splits them: the first line is the arguments.
    std::size_t newline = text.find('\n');
    if (newline == std::string::npos) continue;
    SourceMap spans;
    TokenStream args;
    TokenStream item;
    if (!lex(std::string_view(text).substr(0, newline), spans, args) ||
        !lex(std::string_view(text).substr(newline + 1), spans, item)) {
      continue;
    }
    compare_every_macro(args, item, seen);
  }
  EXPECT_GT(seen.replaced, 0);
  EXPECT_GT(seen.inserted, 0);
  EXPECT_GT(seen.through_boundary, 0);
}

// Each edit the walkers make: attributes added to fields with and without
// attributes, visibility or a name, respelled and removed attributes, the
// item's own attributes changed, in structs, tuples and enum variants, and
// parts forwarded in invisible groups (their span ids are unique but do not
// rise through the item, so the boundary prints such an item whole).
TEST(Splices, EveryKindOfEditGivesTheWholeItem) {
  struct Case {
    const char* args;
    const char* item;
    std::vector<std::string_view> fragments;
  };
  const Case cases[] = {
      {"",
       "struct S { a: Option<u8>, #[doc = \"x\"] b: Option<u8>, c: u8 }",
       {}},
      {"",
       "#[derive(Serialize)] pub struct T(Option<u8>, pub Option<u8>, "
       "#[serde(default)] (Option<u8>), u8);",
       {}},
      {"",
       "enum E { A(Option<u8>), B { x: Option<u8>, #[serialize_always] y: "
       "Option<u8> }, C }",
       {}},
      {"",
       "struct M { #[cfg_attr(test, serialize_always)] #[doc = \"k\"] a: "
       "Option<u8>, #[cfg_attr(all(), serialize_always, allow(unused))] "
       "b: Option<u8> }",
       {}},
      {"",
       "#[derive(Deserialize)] struct A { #[serde_as(as = "
       "\"Option<DisplayFromStr>\")] a: Option<u8>, #[serde_as(deserialize_as "
       "= \"_\")] b: u8, #[cfg_attr(test, serde_as(as = \"X\"))] c: u8 }",
       {}},
      {"crate = \"::x\"",
       "#[doc = \"d\"] enum V { A { #[serde_as(as = \"T\")] "
       "a: u8 } }",
       {}},
      {"Option => #[serde(default)], u8 => #[doc = \"n\"]",
       "#[serde_as] #[derive(Serialize)] struct P { #[serde_as(as = \"X\")] "
       "a: Option<u8>, b: u8, #[quillon(skip_apply)] c: u8 }",
       {}},
      {"Option => #[serde(default)]",
       "#[cfg_attr(test, serde_as, doc = \"kept\")] struct Q(Option<u8>);",
       {}},
      {"",
       "$ struct F { $ a: Option<u8>, b: $, #[$] c: Option<u8> }",
       {"pub(crate)", "pub", "Option<String>", "doc = \"f\""}},
      {"", "struct Fail { #[serialize_always] a: u8 }", {}},
      {"", "fn not_an_item() {}", {}},
  };
  Seen seen;
  for (const Case& c : cases) {
    SourceMap spans;
    TokenStream args = testing::tokens_of(c.args, &spans);
    TokenStream item = c.fragments.empty()
                           ? testing::tokens_of(c.item, &spans)
                           : testing::spliced(c.item, c.fragments);
    compare_every_macro(args, item, seen);
  }
  EXPECT_GT(seen.replaced, 0);
  EXPECT_GT(seen.inserted, 0);
}

// The boundary writes an untouched item back as references only: every
// group one GroupRef, the tokens between them TokenRuns.
TEST(Splices, AnUntouchedItemGoesBackAsReferences) {
  TokenStream item =
      testing::tokens_of("#[derive(Debug)] pub struct S { a: u8, b: u16 }");
  Bytes item_bytes = encoded(item);
  Bytes answer;
  ASSERT_EQ(
      quillon_expand(static_cast<std::uint32_t>(MacroId::SkipSerializingNone),
                     nullptr, 0, item_bytes.data(), item_bytes.size(), collect,
                     &answer),
      0);
  // TokenRef `#`, GroupRef 0 `[derive(Debug)]`, TokenRun `pub struct S`,
  // GroupRef 2 for the body.
  const Bytes expected = {6, 1, 0, 0, 0, 5, 0, 0, 0, 0, 8, 6,
                          0, 0, 0, 3, 0, 0, 0, 5, 2, 0, 0, 0};
  EXPECT_EQ(answer, expected);
}

// A splice that names no token of the item is the engine's own fault: the
// boundary reports it as a failed expansion rather than drop the edit.
Expansion expand_with_stray_splice(MacroId, TokenSlice, TokenSlice item,
                                   ItemSpans) {
  Expansion expansion;
  expansion.keeps_item = true;
  Splice stray;
  stray.first = item.back().span + 100;
  expansion.splices.push_back(stray);
  return expansion;
}

TEST(Splices, ASpliceThatNamesNoTokenIsAFault) {
  TokenStream item = testing::tokens_of("struct S;");
  Expansion stray =
      expand_with_stray_splice(MacroId::Apply, {}, item, ItemSpans::Unique);
  EXPECT_THROW(expansion_tokens(stray, item), std::exception);
  Splice past_the_run;
  past_the_run.first = item[0].span;
  past_the_run.last = item.back().span + 100;
  stray.splices[0] = past_the_run;
  EXPECT_THROW(expansion_tokens(stray, item), std::exception);

  Bytes item_bytes = encoded(item);
  for (bool replaces : {false, true}) {
    Bytes answer;
    ExpandFunction expand = expand_with_stray_splice;
    if (replaces) {
      expand = [](MacroId, TokenSlice, TokenSlice input, ItemSpans) {
        Expansion expansion;
        expansion.keeps_item = true;
        expansion.splices.push_back(
            Splice{input[0].span, input.back().span + 100, {}});
        return expansion;
      };
    }
    EXPECT_EQ(expand_at_boundary(
                  expand, static_cast<std::uint32_t>(MacroId::Apply), nullptr,
                  0, item_bytes.data(), item_bytes.size(), collect, &answer),
              1);
    EXPECT_EQ(std::string(answer.begin(), answer.end()),
              "splice names no token of the item");
  }
}

}  // namespace
}  // namespace quillon

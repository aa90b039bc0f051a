// The fuzz seeds that sit past the engine's limits must reach the branches
// they were written for; otherwise the fuzzers start far from the guards
// and rarely hit them. The seeds are made by
// testdata/fuzz_corpus/make_deep_seeds.py. Seeds that once made a target
// fail must still be answered as they are now.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "boundary/abi.h"
#include "boundary/wire.hpp"
#include "diagnostics/diagnostic.hpp"
#include "macros/entries.hpp"
#include "syntax/cursor.hpp"
#include "testing/test_support.hpp"
#include "tokens/lexer.hpp"
#include "tokens/printer.hpp"
#include "tools/expansion.hpp"
#include "tools/recognise.hpp"

namespace quillon {
namespace {

std::string read_seed(const std::string& relative) {
  std::ifstream file(std::string(QUILLON_TESTDATA) + "/fuzz_corpus/" + relative,
                     std::ios::binary);
  EXPECT_TRUE(file.good()) << relative;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

bool reports_too_deep(TokenSlice output) {
  for (const DiagnosticMessage& error : compile_errors_in(output)) {
    if (error.text == message_text(MessageId::TooDeep)) return true;
  }
  return false;
}

// Source seeds, split as entries_fuzz splits them: the first line is the
// arguments, the rest the item.
TEST(FuzzSeeds, SourceSeedsReachTheLimits) {
  struct Case {
    const char* file;
    std::string_view lex_error;  // empty: the text lexes
    int too_deep_macro;          // a macro that answers with the depth error
  };
  const int kNone = -1;
  const Case cases[] = {
      {"deep_groups.rs", "delimiters nest more than 256 levels deep", kNone},
      {"raw_hashes_long.rs", "too many `#` symbols", kNone},
      {"deep_angles.rs", "", static_cast<int>(MacroId::SkipSerializingNone)},
      {"deep_as_string.rs", "", static_cast<int>(MacroId::SerdeAs)},
      {"deep_args.rs", "", static_cast<int>(MacroId::Apply)},
      // At the limits, one mutation away from crossing them.
      {"deep_parens.rs", "", kNone},
      {"raw_hashes_max.rs", "", kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string text = read_seed(std::string("source/") + c.file);
    std::size_t newline = text.find('\n');
    ASSERT_NE(newline, std::string::npos);
    SourceMap spans;
    TokenStream args, item;
    DiagnosticMessage error;
    bool lexed =
        lex(std::string_view(text).substr(0, newline), spans, args, &error) &&
        lex(std::string_view(text).substr(newline + 1), spans, item, &error);
    if (!c.lex_error.empty()) {
      EXPECT_FALSE(lexed);
      EXPECT_NE(error.text.find(c.lex_error), std::string::npos) << error.text;
      continue;
    }
    ASSERT_TRUE(lexed) << error.text;
    for (std::uint32_t id = 0; id < kMacroCount; ++id) {
      bool expected = static_cast<int>(id) == c.too_deep_macro;
      if (expected || c.too_deep_macro == kNone) {
        EXPECT_EQ(reports_too_deep(
                      expand_macro(static_cast<MacroId>(id), args, item)),
                  expected)
            << "macro " << id;
      }
    }
  }
}

// The cfg_attr seeds reach the rejoining of a `cfg_attr` that loses some of
// the attributes it holds, the negated conditions, the grouping of
// `serde_as` records by condition, and the errors of each.
TEST(FuzzSeeds, CfgAttrSeedsReachTheirBranches) {
  struct Case {
    const char* file;
    MacroId macro;
    std::vector<std::string_view> output_holds;
  };
  const Case cases[] = {
      {"cfg_attr_skip_none.rs",
       MacroId::SkipSerializingNone,
       {"# [cfg_attr (all () , cfg_attr (unix , doc = \"x\"))]",
        "# [cfg_attr (not (any (all (all () , unix) , all () , windows)) , "
        "serde (skip_serializing_if"}},
      {"cfg_attr_skip_none_errors.rs",
       MacroId::SkipSerializingNone,
       {"cannot be used on the same field.",
        "cannot be used on the same field: `a`.",
        "may only be used on fields of type `Option`."}},
      {"cfg_attr_serde_as.rs",
       MacroId::SerdeAs,
       {"# [cfg_attr (all (all (unix , feature = \"b\") , test) , serde "
        "(borrow))]",
        "# [cfg_attr (not (feature = \"c\") , serde (default))]"}},
      {"cfg_attr_serde_as_errors.rs",
       MacroId::SerdeAs,
       {"An empty `serde_as` attribute",
        "Cannot combine `as` with `serialize_as`",
        "Cannot combine `as` with `deserialize_as`", "Duplicate field"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string text = read_seed(std::string("source/") + c.file);
    std::size_t newline = text.find('\n');
    ASSERT_NE(newline, std::string::npos);
    SourceMap spans;
    TokenStream args, item;
    ASSERT_TRUE(lex(std::string_view(text).substr(0, newline), spans, args) &&
                lex(std::string_view(text).substr(newline + 1), spans, item));
    std::string output(print_tokens(expand_macro(c.macro, args, item)));
    for (std::string_view piece : c.output_holds) {
      EXPECT_NE(output.find(piece), std::string::npos) << piece << "\n"
                                                       << output;
    }
  }
}

// The value of the first string literal (nested anywhere) that starts with
// `prefix`, quotes stripped; the seeds' strings hold no escapes.
std::string string_value_of_literal(TokenSlice tokens,
                                    std::string_view prefix) {
  for (const TokenTree& t : tokens) {
    if (t.is_literal() && t.text.starts_with(prefix)) {
      return std::string(t.text.substr(1, t.text.size() - 2));
    }
    std::string inner = string_value_of_literal(t.children, prefix);
    if (!inner.empty()) return inner;
  }
  return {};
}

// A raw string with more `#` than allowed, inside the string that serde_as
// reads as a type: the engine's own lexing of the string hits the guard.
TEST(FuzzSeeds, RawStringInsideAStringReachesTheHashGuard) {
  std::string text = read_seed("source/raw_hashes_in_string.rs");
  TokenStream tokens = testing::tokens_of(text);
  std::string value = string_value_of_literal(tokens, "\"[u8; r#");
  ASSERT_FALSE(value.empty());
  TokenStream lexed;
  DiagnosticMessage error;
  EXPECT_FALSE(lex_with_span(value, kCallSite, lexed, &error));
  EXPECT_NE(error.text.find("too many `#` symbols"), std::string::npos)
      << error.text;
}

struct Answer {
  std::int32_t status = -1;
  std::vector<std::uint8_t> bytes;
};

void collect(void* context, const std::uint8_t* data, std::size_t size) {
  static_cast<Answer*>(context)->bytes.assign(data, data + size);
}

// Wire seeds, split as abi_fuzz splits them: macro id, argument length, the
// argument buffer, the item buffer.
TEST(FuzzSeeds, WireSeedsReachTheDecodersDepthLimit) {
  struct Case {
    const char* file;
    bool args_too_deep;
    bool item_too_deep;
    bool answer_too_deep;
  };
  const Case cases[] = {
      {"deep_args.bin", true, false, true},
      {"deep_item.bin", false, true, true},
      {"limit_item.bin", false, false, false},
      // Deep for the parser only.
      {"deep_angles.bin", false, false, true},
      {"deep_as_string.bin", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string seed = read_seed(std::string("wire/") + c.file);
    ASSERT_GE(seed.size(), 3u);
    const auto* data = reinterpret_cast<const std::uint8_t*>(seed.data());
    std::uint32_t id = data[0];
    std::size_t args_size = data[1] | static_cast<std::size_t>(data[2]) << 8;
    ASSERT_LE(args_size, seed.size() - 3);
    const std::uint8_t* args = data + 3;
    const std::uint8_t* item = args + args_size;
    std::size_t item_size = seed.size() - 3 - args_size;

    std::uint32_t groups = 0;
    TokenStream args_tokens, item_tokens;
    DecodeResult args_result =
        decode_tokens(args, args_size, groups, args_tokens);
    EXPECT_EQ(args_result.error().kind == DiagnosticKind::TooDeep,
              c.args_too_deep);
    if (args_result.ok()) {
      EXPECT_EQ(
          decode_tokens(item, item_size, groups, item_tokens).error().kind ==
              DiagnosticKind::TooDeep,
          c.item_too_deep);
    }

    Answer answer;
    answer.status =
        quillon_expand(id, args, args_size, item, item_size, collect, &answer);
    ASSERT_EQ(answer.status, 0);
    // The answer may refer to input groups, which only the host can
    // resolve; the message is looked for in the bytes.
    std::string_view bytes(reinterpret_cast<const char*>(answer.bytes.data()),
                           answer.bytes.size());
    EXPECT_EQ(
        bytes.find(message_text(MessageId::TooDeep)) != std::string_view::npos,
        c.answer_too_deep);
  }
}

// Found by abi_fuzz: `struct` and an identifier record holding "\0" with
// the call-site span, for SerializeDisplay. The engine copied the text into
// the impl it generated, which the host could not lex. The buffer is
// malformed, and answered as a fault.
TEST(FuzzSeeds, AnIdentifierRecordThatHoldsNoIdentifierIsAFault) {
  std::string seed = read_seed("wire/not_an_identifier.bin");
  ASSERT_GE(seed.size(), 3u);
  const auto* data = reinterpret_cast<const std::uint8_t*>(seed.data());
  ASSERT_EQ(data[1] | data[2] << 8, 0);
  const std::uint8_t* item = data + 3;
  std::size_t item_size = seed.size() - 3;
  std::uint32_t groups = 0;
  TokenStream tokens;
  DecodeResult decoded = decode_tokens(item, item_size, groups, tokens);
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error().text,
            "malformed token buffer: identifier text is not an identifier at "
            "byte 15");

  Answer answer;
  answer.status =
      quillon_expand(data[0], nullptr, 0, item, item_size, collect, &answer);
  EXPECT_EQ(answer.status, 1);
  std::string_view message(reinterpret_cast<const char*>(answer.bytes.data()),
                           answer.bytes.size());
  EXPECT_NE(message.find("identifier text is not an identifier"),
            std::string_view::npos)
      << message;
}

}  // namespace
}  // namespace quillon

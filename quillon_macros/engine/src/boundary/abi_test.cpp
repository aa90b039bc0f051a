// Drives the C ABI the way the proc-macro crate does, including with
// hostile and random input: every call must return tokens, never fault.
#include "boundary/abi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "boundary/boundary.hpp"
#include "boundary/wire.hpp"
#include "diagnostics/diagnostic.hpp"
#include "macros/entries.hpp"
#include "syntax/cursor.hpp"
#include "testing/test_support.hpp"
#include "tokens/quote.hpp"
#include "tools/expansion.hpp"
#include "tools/recognise.hpp"
#include "utils/text.hpp"

namespace quillon {
namespace {

// Encodes token streams into wire buffers, sends them through quillon_expand or expand_at_boundary
// and checks what reached the sink. An Output carries one call's result: collect fills the sink
// part, call adds the status and decodes the same inputs a second time, and decode needs that
// index to resolve references in the answer. Tests with their own expansion function go to
// expand_at_boundary directly and fill only the status and the sink part. Such a function has no
// context parameter, so it reports through the globals texts_seen and host_item.
struct Output {
  // Starts at a value the boundary does not return, so a status that was never stored passes
  // neither for success (0) nor for a fault (1).
  int32_t status = -1;
  int sink_calls = 0;
  std::vector<std::uint8_t> bytes;
  // The inputs as the engine decoded them, which the output refers to.
  TokenStream args;
  TokenStream item;
  // Filled while args and item are decoded. References in bytes are looked up here, so it must
  // come from the same buffers the engine was given.
  InputIndex inputs;

  // Suits status 1, where the bytes are a message. With status 0 they are encoded tokens and go
  // through decode instead.
  std::string text() const { return std::string(bytes.begin(), bytes.end()); }
};

// Copies the data, which is valid only during the sink call. A second call would replace the
// bytes, so the tests look at sink_calls to notice one.
void collect(void* context, const uint8_t* data, size_t size) {
  auto* out = static_cast<Output*>(context);
  ++out->sink_calls;
  out->bytes.assign(data, data + size);
}

// noexcept does not evaluate its operand: this checks the declaration at compile time and calls
// nothing.
static_assert(noexcept(quillon_expand(0, nullptr, 0, nullptr, 0, collect,
                                      nullptr)),
              "the C entry point must not unwind into the host");

std::vector<std::uint8_t> encode(TokenSlice tokens) {
  FlatVector<std::uint8_t> out;
  // With an empty index there is no input token to refer to, so the tokens are written out in
  // full, as a host sends them.
  encode_tokens(tokens, InputIndex{}, out);
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

Output call(std::uint32_t id, const std::vector<std::uint8_t>& args,
            const std::vector<std::uint8_t>& item) {
  Output out;
  out.status = quillon_expand(id, args.data(), args.size(), item.data(),
                              item.size(), collect, &out);
  // One counter runs through both buffers, args first, as in the engine's own decoding.
  std::uint32_t next_group = 0;
  // The same bound the engine computes, from the combined size of both buffers. It is set before
  // decoding because tokens are recorded by span id up to this limit.
  out.inputs.max_span = input_span_bound(args.size() + item.size());
  // The engine views texts in the buffers, but here they are copied: the Output outlives buffers
  // that several tests pass as temporaries.
  if (decode_tokens(args.data(), args.size(), next_group, out.args,
                    InputText::Copy, &out.inputs)
          .ok()) {
    // A buffer that does not decode leaves the item empty; the output then
    // refers to no token of it.
    static_cast<void>(decode_tokens(item.data(), item.size(), next_group,
                                    out.item, InputText::Copy, &out.inputs));
  }
  return out;
}

TokenStream decode(const Output& out) {
  TokenStream tokens;
  DecodeResult result = decode_output_tokens(out.bytes.data(), out.bytes.size(),
                                             out.inputs, tokens);
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. After a
  // failure the caller still gets whatever was decoded.
  EXPECT_TRUE(result.ok()) << result.error().text;
  return tokens;
}

TEST(Abi, ExpandsThroughTheBuffers) {
  Output out =
      call(static_cast<std::uint32_t>(MacroId::SkipSerializingNone), {},
           encode(testing::tokens_of(
               "#[derive(Serialize)] struct S { a: Option<u8> }")));
  // Must hold before decoding: with status 1 the bytes would be a message, not tokens.
  ASSERT_EQ(out.status, 0);
  EXPECT_EQ(testing::text_of(decode(out)),
            testing::normalized("#[derive(Serialize)] struct S { "
                                "#[serde(skip_serializing_if = "
                                "\"Option::is_none\")] a: Option<u8> }"));
}

TEST(Abi, UnchangedInputGroupsComeBackAsReferences) {
  // The attribute's bracket group is untouched, so the output refers to it
  // instead of spelling it out again.
  TokenStream item = testing::tokens_of("#[derive(Debug)] struct S { a: u8 }");
  std::vector<std::uint8_t> bytes = encode(item);
  Output out =
      call(static_cast<std::uint32_t>(MacroId::SkipSerializingNone), {}, bytes);
  ASSERT_EQ(out.status, 0);
  bool has_reference = false;
  for (std::uint8_t b : out.bytes) {
    has_reference |= b == static_cast<std::uint8_t>(WireTag::GroupRef);
  }
  EXPECT_TRUE(has_reference);
}

TEST(Abi, FaultsAreReportedNotThrown) {
  // The id is checked before either buffer is decoded, so empty buffers are enough.
  Output unknown = call(99, {}, {});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.text(), "unknown macro id");
  // An identifier record cut off after two bytes. The expected message names byte 0, where the
  // record starts, not byte 3, where the data runs out.
  std::vector<std::uint8_t> truncated = {
      static_cast<std::uint8_t>(WireTag::Ident), 1, 0};
  Output malformed = call(0, {}, truncated);
  EXPECT_EQ(malformed.status, 1);
  EXPECT_EQ(malformed.text(),
            "malformed token buffer: truncated record at byte 0");
  EXPECT_EQ(malformed.sink_calls, 1);
}

// Expansions that fail inside the engine after doing real work. The first
// trips quote()'s check for an unbound `#name`, a fault in engine code that no
// input can cause.
Expansion expand_then_misquote(MacroId id, TokenSlice args, TokenSlice item,
                               ItemSpans spans) {
  Expansion output = expand_macro(id, args, item, spans);
  // Throws, so the return below is not reached. The finished output is destroyed during unwinding,
  // while the call's arena is still alive.
  quote_into(output.tokens, "impl #missing for S {}");
  return output;
}
Expansion expand_out_of_memory(MacroId, TokenSlice, TokenSlice, ItemSpans) {
  throw std::bad_alloc();
}
Expansion expand_throwing_no_exception(MacroId, TokenSlice, TokenSlice,
                                       ItemSpans) {
  // An int does not derive from std::exception, so it passes the first handler at the boundary and
  // lands in catch (...).
  throw 42;
}

TEST(Abi, InternalFaultsReachTheHostAsFailedExpansions) {
  struct Case {
    ExpandFunction expand;
    std::string message;
  };
  const Case cases[] = {
      {expand_then_misquote, "quote: no binding for #missing"},
      {expand_out_of_memory, std::bad_alloc().what()},
      {expand_throwing_no_exception, "unknown internal error"},
  };
  const std::vector<std::uint8_t> item =
      encode(testing::tokens_of("struct S { a: Option<u8> }"));
  for (const Case& c : cases) {
    Output out;
    // Bypasses call, which is tied to the engine's own expansion. Null args with size 0 stand for
    // an empty argument list.
    out.status = expand_at_boundary(
        c.expand, static_cast<std::uint32_t>(MacroId::SkipSerializingNone),
        nullptr, 0, item.data(), item.size(), collect, &out);
    EXPECT_EQ(out.status, 1) << c.message;
    EXPECT_EQ(out.sink_calls, 1) << c.message;
    EXPECT_EQ(out.text(), c.message);
  }
  // The same boundary with the engine's own expansion answers normally.
  Output out;
  out.status = expand_at_boundary(
      expand_macro, static_cast<std::uint32_t>(MacroId::SkipSerializingNone),
      nullptr, 0, item.data(), item.size(), collect, &out);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.sink_calls, 1);
}

// What an expansion saw of the texts during its call.
struct TextsSeen {
  // Kept only to compare addresses: the arena is gone once the call returns, so this must not be
  // dereferenced afterwards.
  const TokenArena* call_arena = nullptr;
  bool input_in_host_buffer = false;
  bool template_in_call_arena = false;
};
TextsSeen texts_seen;
std::span<const std::uint8_t> host_item;

// Builds its output from temporaries, a template and the input, and records
// where their texts live.
Expansion expand_with_generated_texts(MacroId, TokenSlice, TokenSlice item,
                                      ItemSpans) {
  texts_seen.call_arena = &current_token_arena();
  // Needs at least one item token; the test sends exactly one, the identifier "input".
  const char* input_text = item[0].text.data();
  texts_seen.input_in_host_buffer =
      input_text >= reinterpret_cast<const char*>(host_item.data()) &&
      input_text <
          reinterpret_cast<const char*>(host_item.data() + host_item.size());
  // Static, so the lexed template survives from the first call to the second. Its texts therefore
  // must not live in a call's arena.
  static constinit QuoteTemplate only_here("impl OnlyInAbiTest for");
  TokenStream output = quote(only_here);
  texts_seen.template_in_call_arena =
      current_token_arena().holds(output[0].text.data());
  // The temporary string dies at the end of this statement, so the token needs its own copy of the
  // text to come out as "generated_input".
  output.push_back(make_ident(std::string("generated_").append(item[0].text)));
  output.push_back(make_group(Delimiter::Brace, {}));
  // A local that is destroyed on return, before the boundary encodes the output. A literal that
  // merely viewed it would dangle by then.
  std::string message(300, 'm');
  output.push_back(make_string_literal(message));
  return Expansion::generated(std::move(output));
}

TEST(Abi, TextsMadeDuringACallLiveUntilItsOutputIsSent) {
  const std::vector<std::uint8_t> item = encode(testing::tokens_of("input"));
  host_item = item;
  // The arena in use outside any call. It must differ from the one seen inside and be current
  // again after each call.
  TokenArena& outside = current_token_arena();
  // The template is lexed during the first call; the second reuses it after
  // the first call's arena is gone.
  for (int call = 0; call < 2; ++call) {
    texts_seen = TextsSeen{};
    Output out;
    out.status = expand_at_boundary(
        expand_with_generated_texts,
        static_cast<std::uint32_t>(MacroId::SkipSerializingNone), nullptr, 0,
        item.data(), item.size(), collect, &out);
    ASSERT_EQ(out.status, 0) << out.text();
    TokenStream back;
    // Every output token was generated, so there are no references and an empty index is enough to
    // decode it.
    InputIndex no_inputs;
    ASSERT_TRUE(decode_output_tokens(out.bytes.data(), out.bytes.size(),
                                     no_inputs, back)
                    .ok());
    EXPECT_EQ(testing::text_of(back),
              "impl OnlyInAbiTest for generated_input {} \"" +
                  std::string(300, 'm') + "\"")
        << call;
    // Each call had an arena of its own, and the input was not copied.
    EXPECT_NE(texts_seen.call_arena, &outside);
    EXPECT_TRUE(texts_seen.input_in_host_buffer);
    EXPECT_FALSE(texts_seen.template_in_call_arena);
    EXPECT_EQ(&current_token_arena(), &outside);
  }
}

TEST(Abi, DeepNestingIsACompileErrorAtTheOffendingGroup) {
  std::vector<std::uint8_t> bytes;
  // Lowest byte first: 100000 is 0x000186A0 and is written as A0 86 01 00.
  auto push_u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back((v >> (8 * i)) & 0xff);
  };
  // Writes the records by hand, so that no token stream 100000 levels deep has to be built. Each
  // group gets its own span id, from 1 to 100000.
  for (int i = 0; i < 100000; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(WireTag::Open));
    push_u32(static_cast<std::uint32_t>(i + 1));
    bytes.push_back(0);
  }
  for (int i = 0; i < 100000; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(WireTag::Close));
  }
  // Depth is checked while decoding, before the expansion function runs, so every macro must give
  // the same single error. It is a user error, hence status 0.
  for (std::uint32_t id = 0; id < kMacroCount; ++id) {
    Output out = call(id, {}, bytes);
    ASSERT_EQ(out.status, 0) << id;
    auto errors = compile_errors_in(decode(out));
    ASSERT_EQ(errors.size(), 1u) << id;
    EXPECT_EQ(errors[0].text, message_text(MessageId::TooDeep));
    EXPECT_NE(errors[0].span.start, kCallSite);
  }
}

// Random token soup, biased towards the tokens the parsers care about.
TokenStream random_tokens(std::mt19937& rng, int depth) {
  static const char* const kWords[] = {"struct",
                                       "enum",
                                       "pub",
                                       "crate",
                                       "where",
                                       "as",
                                       "Option",
                                       "u8",
                                       "serde",
                                       "serde_as",
                                       "quillon",
                                       "_",
                                       "dyn",
                                       "impl",
                                       "fn",
                                       "for",
                                       "const",
                                       "r#as",
                                       "a",
                                       "Vec",
                                       "union",
                                       "skip_apply",
                                       "serialize_always",
                                       "with",
                                       "default",
                                       "borrow",
                                       "mut"};
  static const char kPuncts[] = "#:;,=<>&*!'+-?.|";
  // Mixes strings that hold a type, such as "Vec<_>", with a broken one, "Vec<", and with literals
  // that are not plain strings.
  static const char* const kLiterals[] = {"\"_\"", "\"Vec<_>\"", "1",
                                          "'c'",   "b\"x\"",     "r#\"x\"#",
                                          "2.5",   "\"Vec<\"",   "\"::x\""};
  TokenStream out;
  int count = std::uniform_int_distribution<int>(0, 12)(rng);
  for (int i = 0; i < count; ++i) {
    // Out of ten picks, four give a word, three a punctuation mark, one a literal and two a group.
    // At depth 5 a group pick adds nothing, which ends the recursion after five nested groups.
    int pick = std::uniform_int_distribution<int>(0, 9)(rng);
    if (pick < 4) {
      out.push_back(
          make_ident(std::string_view(kWords[rng() % std::size(kWords)])));
    } else if (pick < 7) {
      // The size less one leaves out the terminating NUL of the array.
      out.push_back(make_punct(kPuncts[rng() % (sizeof kPuncts - 1)],
                               rng() % 2 ? Spacing::Joint : Spacing::Alone));
    } else if (pick < 8) {
      out.push_back(make_literal(
          std::string_view(kLiterals[rng() % std::size(kLiterals)])));
    } else if (depth < 5) {
      out.push_back(make_group(static_cast<Delimiter>(rng() % 4),
                               random_tokens(rng, depth + 1)));
    }
  }
  return out;
}

TEST(Abi, RandomInputNeverFaults) {
  // A fixed seed makes a failure repeatable with the same standard library; the distributions may
  // give other values under another one.
  std::mt19937 rng(12345);
  const TokenStream prefix = testing::tokens_of("#[serde_as(as = \"_\")]");
  for (int round = 0; round < 3000; ++round) {
    TokenStream item = random_tokens(rng, 0);
    // Rounds take turns: 0 wraps the soup in a struct, 1 in an enum behind a serde_as attribute, 2
    // sends it bare. Bare soup rarely starts like an item, so the wrapped rounds are what gets
    // random tokens into a body.
    if (round % 3 == 0) {
      TokenStream shaped = testing::tokens_of("struct S");
      shaped.push_back(make_group(Delimiter::Brace, item));
      item = shaped;
    } else if (round % 3 == 1) {
      TokenStream shaped = prefix;
      TokenStream body = testing::tokens_of("enum E");
      shaped.insert(shaped.end(), body.begin(), body.end());
      shaped.push_back(make_group(Delimiter::Brace, item));
      item = shaped;
    }
    TokenStream args = random_tokens(rng, 0);
    for (std::uint32_t id = 0; id < kMacroCount; ++id) {
      Output out = call(id, encode(args), encode(item));
      // Only the status is checked: a compile error in the output is a valid answer to such input.
      // On a fault the bytes are the message, so they are printed as text.
      ASSERT_EQ(out.status, 0)
          << "macro " << id
          << " faulted: " << std::string(out.bytes.begin(), out.bytes.end())
          << "\non " << testing::text_of(item) << "\nwith "
          << testing::text_of(args);
    }
  }
}

}  // namespace
}  // namespace quillon

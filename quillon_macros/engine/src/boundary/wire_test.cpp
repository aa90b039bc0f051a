#include "boundary/wire.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "testing/test_support.hpp"
#include "tokens/lexer.hpp"

namespace quillon {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The encoder writes arena bytes; the tests compare standard vectors.
void encode_tokens(TokenSlice tokens, const InputIndex& groups, Bytes& out,
                   GeneratedTokens generated = GeneratedTokens::AsTokens) {
  FlatVector<std::uint8_t> bytes;
  quillon::encode_tokens(tokens, groups, bytes, generated);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

Bytes encoded(TokenSlice tokens) {
  Bytes out;
  encode_tokens(tokens, InputIndex{}, out);
  return out;
}

TokenStream sample(std::string_view source) {
  SourceMap spans;
  TokenStream out;
  EXPECT_TRUE(lex(source, spans, out)) << source;
  return out;
}

DecodeResult decode(const Bytes& bytes, TokenStream& out,
                    std::uint32_t first_group = 0) {
  std::uint32_t next = first_group;
  return decode_tokens(bytes.data(), bytes.size(), next, out);
}

// Builders for hand-written buffers.
void put_u32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void open(Bytes& b, std::uint32_t span, std::uint8_t delimiter = 0) {
  b.push_back(3);
  put_u32(b, span);
  b.push_back(delimiter);
}
void close(Bytes& b) { b.push_back(4); }
void ident(Bytes& b, std::uint32_t span, std::string_view text) {
  b.push_back(0);
  put_u32(b, span);
  put_u32(b, static_cast<std::uint32_t>(text.size()));
  b.insert(b.end(), text.begin(), text.end());
}

TEST(Wire, RoundTripKeepsEverything) {
  TokenStream tokens = sample(
      "#[doc = \"x\"] struct S<'a> { a: &'a str, b: r#as } fn f() -> u8 { "
      "0x1Fu8 + 'c' as u8 }");
  tokens.push_back(make_group(Delimiter::None, {make_ident("hidden", 99)}, 98));
  Bytes bytes = encoded(tokens);
  TokenStream back;
  DecodeResult r = decode(bytes, back);
  ASSERT_TRUE(r.ok()) << r.error().text;
  ASSERT_EQ(back.size(), tokens.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    EXPECT_TRUE(tokens_identical(tokens[i], back[i])) << i;
  }
  // Decoding then encoding gives the same bytes back.
  EXPECT_EQ(encoded(back), bytes);
}

TEST(Wire, GroupsAreNumberedAcrossBuffersInOpenOrder) {
  Bytes args = encoded(sample("(a) [b]"));
  Bytes item = encoded(sample("{ (c) } d"));
  std::uint32_t next = 0;
  TokenStream a, i;
  ASSERT_TRUE(decode_tokens(args.data(), args.size(), next, a).ok());
  EXPECT_EQ(next, 2u);
  ASSERT_TRUE(decode_tokens(item.data(), item.size(), next, i).ok());
  EXPECT_EQ(next, 4u);
  EXPECT_EQ(a[0].origin, 0);
  EXPECT_EQ(a[1].origin, 1);
  EXPECT_EQ(i[0].origin, 2);
  EXPECT_EQ(i[0].children[0].origin, 3);
  EXPECT_EQ(i[1].origin, -1);

  InputIndex groups;
  testing::index_input(a, groups, IndexedTokens::Groups);
  testing::index_input(i, groups, IndexedTokens::Groups);
  ASSERT_EQ(groups.groups.size(), 4u);
  EXPECT_EQ(groups.groups[1].group, &a[1]);
  EXPECT_EQ(groups.groups[3].group, &i[0].children[0]);
}

// The group numbers referenced by GroupRef records (or, with `tag` 6, the
// span ids referenced by TokenRef and TokenRun records) of an encoded buffer.
std::vector<std::uint32_t> references(const Bytes& b, std::uint8_t tag = 5) {
  std::vector<std::uint32_t> refs;
  auto u32_at = [&](std::size_t i) {
    return static_cast<std::uint32_t>(b[i]) | b[i + 1] << 8 | b[i + 2] << 16 |
           static_cast<std::uint32_t>(b[i + 3]) << 24;
  };
  std::size_t i = 0;
  while (i < b.size()) {
    switch (b[i]) {
      case 0:
      case 2:
        i += 9 + u32_at(i + 5);
        break;
      case 1:
        i += 7;
        break;
      case 3:
        i += 6;
        break;
      case 4:
        i += 1;
        break;
      case 5:
      case 6:
        if (b[i] == tag) refs.push_back(u32_at(i + 1));
        i += 5;
        break;
      case 8:
        for (std::uint32_t k = 0; tag == 6 && k < u32_at(i + 5); ++k) {
          refs.push_back(u32_at(i + 1) + k);
        }
        i += 9;
        break;
      default:
        ADD_FAILURE() << "bad tag in encoder output";
        return refs;
    }
  }
  return refs;
}

TEST(Wire, UnchangedInputIndexAreSentBackByReference) {
  // Groups: 0 the body, 1 `(u8, [u16; 2])`, 2 `[u16; 2]`, 3 `(u32)`.
  Bytes item = encoded(sample("struct S { a: (u8, [u16; 2]), b: (u32) }"));
  std::uint32_t next = 0;
  TokenStream input;
  ASSERT_TRUE(decode_tokens(item.data(), item.size(), next, input).ok());
  InputIndex groups;
  testing::index_input(input, groups, IndexedTokens::Groups);

  // Unchanged: the whole body is one reference, nothing inside it is sent.
  Bytes out;
  encode_tokens(input, groups, out);
  Bytes expected;
  ident(expected, input[0].span, "struct");
  ident(expected, input[1].span, "S");
  expected.push_back(5);
  put_u32(expected, 0);
  EXPECT_EQ(out, expected);

  // A changed body is rebuilt; its untouched groups are still references
  // and the changed one is sent in full.
  TokenStream output = input;
  TokenStream body = output[2].children.stream();
  ASSERT_TRUE(body[6].is_group(Delimiter::Parenthesis));
  TokenStream innermost = body[6].children.stream();
  innermost[0].span = 1234;
  body[6].children = store_tokens(innermost);
  body.push_back(make_ident("extra"));
  output[2].children = store_tokens(body);
  out.clear();
  encode_tokens(output, groups, out);
  EXPECT_EQ(references(out), (std::vector<std::uint32_t>{1}));

  // A span change on the group itself also prevents reuse.
  TokenStream respanned = input;
  respanned[2].span = 777;
  out.clear();
  encode_tokens(respanned, groups, out);
  EXPECT_EQ(references(out), (std::vector<std::uint32_t>{1, 3}));

  // Origins that name no indexed group are encoded in full.
  TokenStream stray{make_group(Delimiter::Brace, {})};
  stray[0].origin = 40;
  out.clear();
  encode_tokens(stray, groups, out);
  EXPECT_EQ(out, (Bytes{3, 0, 0, 0, 0, 1, 4}));
}

TEST(Wire, UnchangedInputTokensAreSentBackByReference) {
  Bytes item = encoded(sample("struct S { a: u8 } r#as x"));
  std::uint32_t next = 0;
  TokenStream input;
  ASSERT_TRUE(decode_tokens(item.data(), item.size(), next, input).ok());
  InputIndex groups;
  testing::index_input(input, groups, IndexedTokens::Groups);
  testing::index_input(input, groups, IndexedTokens::Leaves);

  auto token_ref = [](Bytes& b, std::uint32_t span) {
    b.push_back(6);
    put_u32(b, span);
  };
  // Unchanged tokens, moved or copied anywhere in the output, go back by
  // span id; an unchanged group by number.
  TokenStream output{input[4], input[0], input[2], input[0]};
  Bytes out;
  encode_tokens(output, groups, out);
  Bytes expected;
  token_ref(expected, input[4].span);
  token_ref(expected, input[0].span);
  expected.push_back(5);
  put_u32(expected, 0);
  token_ref(expected, input[0].span);
  EXPECT_EQ(out, expected);

  // A token whose text, spacing or span changed, or a generated one, is sent
  // in full.
  TokenStream changed{input[1], input[3], input[4], make_ident("S")};
  changed[0].text = "T";
  changed[1].text = "as";  // `r#as` respelled keeps its span
  changed[2].span = 4321;
  out.clear();
  encode_tokens(changed, groups, out);
  TokenStream back;
  ASSERT_TRUE(decode(out, back).ok());
  EXPECT_TRUE(tokens_identical(back, changed));
  EXPECT_EQ(references(out, 6), std::vector<std::uint32_t>{});

  TokenStream joint{make_punct(':', Spacing::Joint, 1),
                    make_punct(':', Spacing::Alone, 2)};
  Bytes colons = encoded(joint);
  next = 0;
  TokenStream colon_input;
  ASSERT_TRUE(
      decode_tokens(colons.data(), colons.size(), next, colon_input).ok());
  ASSERT_EQ(colon_input.size(), 2u);
  InputIndex colon_groups;
  testing::index_input(colon_input, colon_groups, IndexedTokens::Leaves);
  TokenStream respaced = colon_input;
  respaced[0].spacing = Spacing::Alone;
  out.clear();
  encode_tokens(respaced, colon_groups, out);
  EXPECT_EQ(references(out, 6),
            std::vector<std::uint32_t>{colon_input[1].span});

  // A span id that two input tokens share names neither of them.
  TokenStream shared{make_ident("a", 7), make_ident("b", 7)};
  InputIndex shared_groups;
  testing::index_input(shared, shared_groups, IndexedTokens::Leaves);
  out.clear();
  encode_tokens(shared, shared_groups, out);
  EXPECT_EQ(references(out, 6), std::vector<std::uint32_t>{});

  // Token references never come from the host, and the engine's own output
  // decoder resolves them only to indexed input tokens.
  Bytes input_ref;
  token_ref(input_ref, 1);
  TokenStream ignored;
  EXPECT_FALSE(decode(input_ref, ignored).ok());
  EXPECT_FALSE(decode_output_tokens(input_ref.data(), input_ref.size(),
                                    shared_groups, ignored)
                   .ok());
  out.clear();
  encode_tokens(output, groups, out);
  TokenStream resolved;
  ASSERT_TRUE(
      decode_output_tokens(out.data(), out.size(), groups, resolved).ok());
  EXPECT_TRUE(tokens_identical(resolved, output));
}

// The host numbers a call's input tokens from 1. Span ids past their count
// (only a corrupt buffer has them) are left out of the index, which stays as
// small as the input, and such tokens go back in full.
TEST(Wire, TheLeafIndexIsBoundedByTheInputTokenCount) {
  TokenStream input{
      make_ident("a", 1),
      make_group(Delimiter::Parenthesis,
                 {make_ident("b", 3), make_ident("c", 0xFFFFFFF0)}, 2),
      make_ident("d", 0x7FFFFFFF)};
  InputIndex groups;
  groups.max_span = count_input_tokens(input);
  EXPECT_EQ(groups.max_span, 5u);
  testing::index_input(input, groups, IndexedTokens::Leaves);
  EXPECT_LE(groups.by_span.size(), 6u);
  Bytes out;
  encode_tokens(input, groups, out);
  EXPECT_EQ(references(out, 6), (std::vector<std::uint32_t>{1, 3}));
  TokenStream back;
  ASSERT_TRUE(decode_output_tokens(out.data(), out.size(), groups, back).ok());
  EXPECT_TRUE(tokens_identical(back, input));
}

// The densest buffers the host can write, every token seven bytes: the
// bound still covers every span id it hands out.
TEST(Wire, TheSpanBoundCoversTheDensestBuffers) {
  constexpr std::uint32_t kTokens = 100;
  Bytes puncts;
  Bytes empty_groups;
  for (std::uint32_t span = 1; span <= kTokens; ++span) {
    puncts.push_back(1);
    put_u32(puncts, span);
    puncts.insert(puncts.end(), {'+', 0});
    open(empty_groups, span);
    close(empty_groups);
  }
  for (const Bytes* bytes : {&puncts, &empty_groups}) {
    ASSERT_EQ(bytes->size(), 7u * kTokens);
    TokenStream out;
    DecodeResult decoded = decode(*bytes, out);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value(), std::size_t{kTokens});
    EXPECT_GE(input_span_bound(bytes->size()), std::size_t{kTokens});
  }
}

// The decoder's stream holds the children of the open groups until they
// close; once the buffer is read only the top-level tokens stay, at their
// size, and the room reserved for the rest goes back.
TEST(Wire, TheDecodedStreamKeepsOnlyItsTopLevelRoom) {
  Bytes bytes;
  open(bytes, 1, 1);
  for (std::uint32_t span = 2; span < 400; ++span) ident(bytes, span, "field");
  close(bytes);
  TokenArena arena;
  TokenArenaScope scope(arena);
  TokenStream out;
  std::uint32_t next = 0;
  ASSERT_TRUE(decode_tokens(bytes.data(), bytes.size(), next, out,
                            InputText::ViewBuffer)
                  .ok());
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].children.size(), 398u);
  EXPECT_LE(out.capacity(), 4u);
  // Of the heap, the arena holds the group's children, and no more.
  EXPECT_EQ(arena.heap_blocks(), 1u);
}

TEST(Wire, DecodedTextsViewTheBufferOrOwnACopy) {
  const std::string_view source = "struct Named { field: &'a str = \"x\" }";
  const Bytes bytes = encoded(sample(source));
  auto in_buffer = [&](const TokenTree& t) {
    const char* text = t.text.data();
    const char* begin = reinterpret_cast<const char*>(bytes.data());
    return text >= begin && text < begin + bytes.size();
  };
  for (InputText storage : {InputText::ViewBuffer, InputText::Copy}) {
    TokenStream out;
    std::uint32_t next = 0;
    DecodeResult r =
        decode_tokens(bytes.data(), bytes.size(), next, out, storage);
    ASSERT_TRUE(r.ok()) << r.error().text;
    EXPECT_EQ(r.value(), count_input_tokens(out));
    EXPECT_EQ(r.value(), 11u);
    ASSERT_EQ(out.size(), 3u);
    TokenSlice body = out[2].children;
    // Identifiers and literals; punctuation never lives in the buffer.
    const TokenTree* leaves[] = {&out[0], &out[1], &body[0], &body[5]};
    for (const TokenTree* t : leaves) {
      EXPECT_EQ(in_buffer(*t), storage == InputText::ViewBuffer) << t->text;
    }
    EXPECT_FALSE(in_buffer(body[1]));
  }
  // Copied texts outlive the buffer they came from.
  TokenStream copied;
  {
    Bytes temporary = bytes;
    ASSERT_TRUE(decode(temporary, copied).ok());
    std::fill(temporary.begin(), temporary.end(), 0);
  }
  EXPECT_TRUE(tokens_equal(copied, sample(source)));
}

TEST(Wire, TheDecoderIndexesWhatAWalkOfItsOutputWould) {
  Bytes bytes = encoded(sample("#[a(b)] struct S { x: (u8, [u8; 2]) }"));
  // A span id two tokens carry refers to neither.
  ident(bytes, 1, "again");
  TokenStream input;
  InputIndex decoded;
  ItemSpans spans = ItemSpans::Unique;
  std::uint32_t next = 0;
  ASSERT_TRUE(decode_tokens(bytes.data(), bytes.size(), next, input,
                            InputText::Copy, &decoded, &spans)
                  .ok());
  EXPECT_EQ(spans, ItemSpans::Shared);
  InputIndex walked;
  testing::index_input(input, walked);
  ASSERT_EQ(decoded.groups.size(), walked.groups.size());
  for (std::size_t i = 0; i < decoded.groups.size(); ++i) {
    EXPECT_EQ(decoded.groups[i].group, walked.groups[i].group) << i;
    EXPECT_EQ(decoded.groups[i].end, walked.groups[i].end) << i;
  }
  // The slots grow in another order; the tokens they name are the same.
  auto token_at = [](const InputIndex& index, std::size_t span) {
    return span < index.by_span.size() ? index.by_span[span] : nullptr;
  };
  for (std::size_t span = 0; span < 24; ++span) {
    EXPECT_EQ(token_at(decoded, span), token_at(walked, span)) << span;
  }
  EXPECT_EQ(token_at(decoded, 3), &input[1].children[0]);  // `a`
  // `#` and the extra token share id 1; groups are indexed by number only.
  EXPECT_NE(token_at(decoded, 1), &input[0]);
  EXPECT_NE(token_at(decoded, 1), &input.back());
  EXPECT_EQ(token_at(decoded, 2), nullptr);
  ASSERT_EQ(decoded.groups.size(), 5u);
  EXPECT_EQ(decoded.groups[3].group, &input[4].children[2]);
  EXPECT_EQ(decoded.groups[1].end, 6u);   // `(b)`, ids 4 and 5
  EXPECT_EQ(decoded.groups[3].end, 18u);  // `(u8, [u8; 2])`, ids 11 to 17

  // Without the extra token the ids rise through the buffer.
  Bytes rising = encoded(sample("#[a(b)] struct S { x: (u8, [u8; 2]) }"));
  TokenStream again;
  next = 0;
  ASSERT_TRUE(decode_tokens(rising.data(), rising.size(), next, again,
                            InputText::Copy, nullptr, &spans)
                  .ok());
  EXPECT_EQ(spans, ItemSpans::Unique);
}

// Unchanged input tokens side by side whose span ids follow each other go
// back as one TokenRun record; a group, a gap in the ids or a changed token
// ends the run.
TEST(Wire, RunsOfUnchangedInputTokensCrossAsOneRecord) {
  TokenStream input{make_ident("a", 1),
                    make_punct(':', Spacing::Alone, 2),
                    make_ident("b", 3),
                    make_group(Delimiter::Parenthesis,
                               {make_ident("c", 5), make_ident("d", 6)}, 4),
                    make_ident("e", 7),
                    make_ident("f", 8),
                    make_ident("g", 9)};
  InputIndex groups;
  groups.max_span = count_input_tokens(input);
  testing::index_input(input, groups, IndexedTokens::Groups);
  testing::index_input(input, groups, IndexedTokens::Leaves);
  auto run = [](Bytes& b, std::uint32_t span, std::uint32_t count) {
    b.push_back(8);
    put_u32(b, span);
    put_u32(b, count);
  };
  auto token_ref = [](Bytes& b, std::uint32_t span) {
    b.push_back(6);
    put_u32(b, span);
  };

  TokenStream output{input[0], input[1], input[2], input[3],
                     input[4], input[6], input[5], input[6]};
  TokenStream respelled = input;
  respelled[2].text = "B";
  output.insert(output.end(), {respelled[0], respelled[1], respelled[2]});
  Bytes out;
  encode_tokens(output, groups, out);
  Bytes expected;
  run(expected, 1, 3);
  open(expected, 4);  // made in the test, the group has no input number
  run(expected, 5, 2);
  close(expected);
  token_ref(expected, 7);
  token_ref(expected, 9);
  run(expected, 8, 2);
  run(expected, 1, 2);
  ident(expected, 3, "B");
  EXPECT_EQ(out, expected);
  TokenStream resolved;
  ASSERT_TRUE(
      decode_output_tokens(out.data(), out.size(), groups, resolved).ok());
  EXPECT_TRUE(tokens_identical(resolved, output));

  // A run must name input leaves only, and never comes from the host.
  for (auto [span, count] : {std::pair<std::uint32_t, std::uint32_t>{1, 0},
                             {3, 2},
                             {8, 3},
                             {0, 1},
                             {0xFFFFFFFF, 0xFFFFFFFF}}) {
    Bytes bad;
    run(bad, span, count);
    EXPECT_FALSE(
        decode_output_tokens(bad.data(), bad.size(), groups, resolved).ok())
        << span << " " << count;
  }
  Bytes in_input;
  run(in_input, 1, 2);
  TokenStream ignored;
  EXPECT_FALSE(decode(in_input, ignored).ok());
}

TEST(Wire, GeneratedRunsWithGroupsCrossAsSourceText) {
  TokenStream output = sample("struct S");  // input spans: single records
  TokenStream generated;
  ASSERT_TRUE(lex_with_span(
      "#[serde(with = \"::q::As::<Vec<_>>\")] impl<'de> X for Y {}", kCallSite,
      generated));
  output.insert(output.end(), generated.begin(), generated.end());
  output.push_back(make_ident("alone"));
  output.push_back(make_group(Delimiter::None, {make_ident("hidden")}));

  Bytes out;
  encode_tokens(output, InputIndex{}, out, GeneratedTokens::AsSource);
  // `struct`, `S`, then one Source record for the run that ends before the
  // invisible group, then the invisible group token by token.
  EXPECT_EQ(out[0], 0);
  std::size_t source_at = 9 + 6 + 9 + 1;
  ASSERT_EQ(out[source_at], 7);
  TokenStream resolved;
  ASSERT_TRUE(
      decode_output_tokens(out.data(), out.size(), InputIndex{}, resolved)
          .ok());
  EXPECT_TRUE(tokens_identical(resolved, output));
  EXPECT_EQ(out[out.size() - 1], 4) << "the invisible group is not text";

  // Without a group in the run, or when asked for tokens, nothing is text.
  Bytes plain;
  encode_tokens(TokenStream{make_ident("a"), make_punct(';')}, InputIndex{},
                plain, GeneratedTokens::AsSource);
  EXPECT_EQ(plain, encoded(TokenStream{make_ident("a"), make_punct(';')}));
  EXPECT_EQ(encoded(generated).front(), 1);
}

TEST(Wire, MalformedBuffersAreRejected) {
  Bytes good = encoded(sample("a (b, 'c') \"lit\" [d]"));
  // Every strict prefix that ends inside a record or a group fails cleanly.
  for (std::size_t n = 0; n < good.size(); ++n) {
    Bytes prefix(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    TokenStream out;
    DecodeResult r = decode(prefix, out);
    if (!r.ok()) {
      EXPECT_FALSE(r.error().text.empty());
      EXPECT_EQ(r.error().kind, DiagnosticKind::Malformed);
    }
  }

  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"unknown record tag", {9}},
      {"group reference in input", {5, 0, 0, 0, 0}},
      {"unbalanced close", {4}},
      {"unclosed group", {3, 0, 0, 0, 0, 0}},
      {"bad delimiter", {3, 0, 0, 0, 0, 4, 4}},
      {"bad punctuation", {1, 0, 0, 0, 0, 'a', 0}},
      {"bad spacing", {1, 0, 0, 0, 0, '+', 2}},
      {"truncated record", {0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 'x'}},
      {"empty token text", {2, 0, 0, 0, 0, 0, 0, 0, 0}},
      // Found by abi_fuzz: such a text came back inside a message, as
      // output the host cannot read.
      {"token text is not UTF-8", {0, 0, 0, 0, 0, 1, 0, 0, 0, 0xff}},
      {"token text is not UTF-8", {2, 0, 0, 0, 0, 3, 0, 0, 0, '"', 0xc3, '"'}},
  };
  for (const Case& c : cases) {
    TokenStream out;
    DecodeResult r = decode(c.bytes, out);
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_NE(r.error().text.find(c.what), std::string::npos)
        << c.what << ": " << r.error().text;
  }

  TokenStream out;
  std::uint32_t next = 0;
  EXPECT_TRUE(decode_tokens(nullptr, 0, next, out).ok());
  EXPECT_TRUE(out.empty());
}

// The compiler's tokens hold one identifier or one literal each; a record
// that holds anything else came from a broken host and would reach
// generated source as other tokens than it stood for.
TEST(Wire, IdentAndLiteralTextsAreWhatTheHostsTokensHold) {
  const std::uint8_t kIdent = 0, kLiteral = 2;
  struct Case {
    std::uint8_t tag;
    std::string_view text;
    const char* error;  // nullptr: accepted
  };
  const char* not_ident = "identifier text is not an identifier";
  const char* not_literal = "literal text is not one literal";
  const Case cases[] = {
      // Identifiers, plain and raw, keywords included.
      {kIdent, "a", nullptr},
      {kIdent, "_", nullptr},
      {kIdent, "_0", nullptr},
      {kIdent, "Snake_case9", nullptr},
      {kIdent, "self", nullptr},
      {kIdent, "crate", nullptr},
      {kIdent, "r#as", nullptr},
      {kIdent, "r#type", nullptr},
      {kIdent, "r#r", nullptr},
      // What a declarative macro's `$crate` becomes.
      {kIdent, "$crate", nullptr},
      // Beyond ASCII: XID start and continue (a combining accent continues).
      {kIdent, "\u00fcber", nullptr},
      {kIdent, "na\u00efve", nullptr},
      {kIdent, "\u65e5\u672c", nullptr},
      {kIdent, "e\u0301", nullptr},
      {kIdent, "r#\u00fcber", nullptr},
      // Found by abi_fuzz: SerializeDisplay copied such texts into
      // generated source.
      {kIdent, std::string_view("\0", 1), not_ident},
      {kIdent, "r#", not_ident},
      {kIdent, "a b", not_ident},
      {kIdent, "1x", not_ident},
      {kIdent, "", "empty token text"},
      {kIdent, "r#_", not_ident},
      {kIdent, "r#crate", not_ident},
      {kIdent, "r#self", not_ident},
      {kIdent, "r#super", not_ident},
      {kIdent, "r#Self", not_ident},
      {kIdent, "r#r#a", not_ident},
      {kIdent, "$", not_ident},
      {kIdent, "$crat", not_ident},
      {kIdent, "$crates", not_ident},
      {kIdent, "$self", not_ident},
      {kIdent, "r#$crate", not_ident},
      {kIdent, "a-b", not_ident},
      {kIdent, "a\n", not_ident},
      {kIdent, "'a", not_ident},
      {kIdent, "#", not_ident},
      {kIdent, "\"s\"", not_ident},
      {kIdent, "\u0301e", not_ident},  // a combining accent cannot start
      {kIdent, "a\u200b", not_ident},  // zero-width space
      {kIdent, "a\xcc", "token text is not UTF-8"},
      // Literals of every kind.
      {kLiteral, "0", nullptr},
      {kLiteral, "1_000", nullptr},
      {kLiteral, "0x1Fu8", nullptr},
      {kLiteral, "0b1010", nullptr},
      {kLiteral, "0o17i64", nullptr},
      {kLiteral, "1.5", nullptr},
      {kLiteral, "1.", nullptr},
      {kLiteral, "2.5e-3f64", nullptr},
      {kLiteral, "1x", nullptr},  // a suffix is checked where it is used
      {kLiteral, "'c'", nullptr},
      {kLiteral, "'\\n'", nullptr},
      {kLiteral, "'\u00e9'", nullptr},
      {kLiteral, "b'x'", nullptr},
      {kLiteral, "\"s \\\" t\"", nullptr},
      {kLiteral, "\"\\u{1F600}\"", nullptr},
      {kLiteral, "\"\"", nullptr},
      {kLiteral, "\"two\nlines\r\n\"", nullptr},
      {kLiteral, "\"caf\u00e9\"", nullptr},
      {kLiteral, "r\"raw\"", nullptr},
      {kLiteral, "r#\"a \" b\"#", nullptr},
      {kLiteral, "r#\"a \"# b\"#", not_literal},
      {kLiteral, "b\"bytes\"", nullptr},
      {kLiteral, "br#\"x\"#", nullptr},
      {kLiteral, "c\"c\"", nullptr},
      {kLiteral, "cr\"x\"", nullptr},
      // The compiler writes negative numbers as one literal
      // (`Literal::i32_unsuffixed(-1)` is `-1`).
      {kLiteral, "-1", nullptr},
      {kLiteral, "-1i32", nullptr},
      {kLiteral, "-0x1F", nullptr},
      {kLiteral, "-1.5", nullptr},
      {kLiteral, "-1e3f32", nullptr},
      {kLiteral, "", "empty token text"},
      {kLiteral, std::string_view("\0", 1), not_literal},
      {kLiteral, "a b", not_literal},
      {kLiteral, "1 2", not_literal},
      {kLiteral, "1 ", not_literal},
      {kLiteral, " 1", not_literal},
      {kLiteral, "1/**/", not_literal},
      {kLiteral, "1 // c", not_literal},
      {kLiteral, "\"a\" \"b\"", not_literal},
      {kLiteral, "x", not_literal},
      {kLiteral, "true", not_literal},
      {kLiteral, "(1)", not_literal},
      {kLiteral, "1;", not_literal},
      {kLiteral, "/// doc", not_literal},
      {kLiteral, "\"unterminated", not_literal},
      {kLiteral, "\"", not_literal},
      {kLiteral, "\"a\\\"", not_literal},
      {kLiteral, "\"a\"b\"", not_literal},
      {kLiteral, "\"bare\rreturn\"", not_literal},
      {kLiteral, "\"\\q\"", not_literal},  // unknown escape
      {kLiteral, "-", not_literal},
      {kLiteral, "--1", not_literal},
      {kLiteral, "- 1", not_literal},
      {kLiteral, "-\"s\"", not_literal},
      {kLiteral, "-'c'", not_literal},
      {kLiteral, "-x", not_literal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag == kIdent ? "ident " : "literal ") +
                 std::string(c.text));
    Bytes bytes;
    ident(bytes, 7, "before");
    std::size_t at = bytes.size();
    bytes.push_back(c.tag);
    put_u32(bytes, 8);
    put_u32(bytes, static_cast<std::uint32_t>(c.text.size()));
    bytes.insert(bytes.end(), c.text.begin(), c.text.end());
    TokenStream out;
    DecodeResult r = decode(bytes, out);
    if (!c.error) {
      ASSERT_TRUE(r.ok()) << r.error().text;
      ASSERT_EQ(out.size(), 2u);
      EXPECT_EQ(out[1].text.view(), c.text);
      EXPECT_EQ(encoded(out), bytes);
      continue;
    }
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text, std::string("malformed token buffer: ") +
                                  c.error + " at byte " + std::to_string(at));
  }
}

TEST(Wire, DeepNestingFailsWithTheOffendingSpan) {
  Bytes ok;
  for (int i = 0; i < kMaxNesting; ++i) open(ok, 10 + i);
  ident(ok, 1, "x");
  for (int i = 0; i < kMaxNesting; ++i) close(ok);
  TokenStream out;
  DecodeResult r = decode(ok, out);
  EXPECT_TRUE(r.ok()) << r.error().text;

  Bytes deep;
  for (int i = 0; i < 100000; ++i) open(deep, 10 + i);
  for (int i = 0; i < 100000; ++i) close(deep);
  out.clear();
  r = decode(deep, out);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, DiagnosticKind::TooDeep);
  EXPECT_EQ(r.error().span.start, static_cast<SpanId>(10 + kMaxNesting));
  EXPECT_EQ(r.error().span.end, static_cast<SpanId>(10 + kMaxNesting));
  EXPECT_FALSE(r.error().text.empty());
}

TEST(Wire, RandomBytesNeverCrashTheDecoder) {
  std::mt19937 rng(12345);
  Bytes seed = encoded(sample("struct S { a: Vec<(u8, [i32; 3])>, 'b: x }"));
  for (int round = 0; round < 4000; ++round) {
    Bytes bytes;
    if (round % 2 == 0) {
      // Pure noise, biased towards small tag values.
      std::size_t n = rng() % 64;
      for (std::size_t i = 0; i < n; ++i) {
        bytes.push_back(
            static_cast<std::uint8_t>(rng() % 3 == 0 ? rng() % 6 : rng()));
      }
    } else {
      // A valid buffer with a few bytes flipped.
      bytes = seed;
      for (int k = 0; k < 3; ++k) {
        bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
      }
    }
    TokenStream out;
    std::uint32_t next = 0;
    DecodeResult r = decode_tokens(bytes.data(), bytes.size(), next, out);
    if (r.ok()) {
      EXPECT_EQ(encoded(out), bytes);
    } else {
      EXPECT_FALSE(r.error().text.empty());
    }
  }
}

}  // namespace
}  // namespace quillon

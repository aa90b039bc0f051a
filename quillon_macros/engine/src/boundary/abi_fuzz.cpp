// Fuzz target for the C ABI: raw bytes straight into quillon_expand, as a
// broken or hostile host could hand them.
//
// Byte 0 picks the macro (ids past the table included), bytes 1 and 2 give
// the length of the argument buffer (little-endian, cut to what is left);
// the rest is the item buffer. Every call must answer through the sink
// exactly once. Buffers that decode must never come back as an internal
// fault, and the output must be a well-formed buffer whose span ids and
// group references all come from the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "boundary/abi.h"
#include "boundary/wire.hpp"
#include "lib/entries.hpp"
#include "tokens/token.hpp"

namespace {

struct Output {
  int calls = 0;
  std::vector<std::uint8_t> bytes;
};

void collect(void* context, const uint8_t* data, size_t size) {
  auto* out = static_cast<Output*>(context);
  ++out->calls;
  out->bytes.assign(data, data + size);
}

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "abi_fuzz: %s\n", what);
  std::abort();
}

void spans_of(const quillon::TokenStream& tokens,
              std::set<std::uint32_t>& out) {
  for (const quillon::TokenTree& t : tokens) {
    out.insert(t.span);
    spans_of(t.children, out);
  }
}

// Walks an output buffer record by record; aborts on anything the host's
// decoder would reject or could not resolve.
void check_output(const std::vector<std::uint8_t>& b,
                  const std::set<std::uint32_t>& spans,
                  std::uint32_t group_count) {
  std::size_t pos = 0;
  auto u32 = [&]() {
    if (b.size() - pos < 4) fault("truncated output record");
    std::uint32_t v = static_cast<std::uint32_t>(b[pos]) |
                      static_cast<std::uint32_t>(b[pos + 1]) << 8 |
                      static_cast<std::uint32_t>(b[pos + 2]) << 16 |
                      static_cast<std::uint32_t>(b[pos + 3]) << 24;
    pos += 4;
    return v;
  };
  auto u8 = [&]() {
    if (pos >= b.size()) fault("truncated output record");
    return b[pos++];
  };
  auto span = [&]() {
    std::uint32_t s = u32();
    if (s != quillon::kCallSite && !spans.count(s)) {
      fault("output span id not taken from the input");
    }
  };
  int depth = 0;
  while (pos < b.size()) {
    switch (static_cast<quillon::WireTag>(u8())) {
      case quillon::WireTag::Ident:
      case quillon::WireTag::Literal: {
        span();
        std::uint32_t len = u32();
        if (len == 0) fault("empty token text in output");
        if (b.size() - pos < len) fault("truncated output text");
        pos += len;
        break;
      }
      case quillon::WireTag::Punct:
        span();
        u8();
        if (u8() > 1) fault("bad spacing in output");
        break;
      case quillon::WireTag::Open:
        span();
        if (u8() > 3) fault("bad delimiter in output");
        ++depth;
        break;
      case quillon::WireTag::Close:
        if (--depth < 0) fault("unbalanced close in output");
        break;
      case quillon::WireTag::GroupRef:
        if (u32() >= group_count) fault("group reference out of range");
        break;
      default:
        fault("unknown record tag in output");
    }
  }
  if (depth != 0) fault("unclosed group in output");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  std::uint32_t id = data[0] % (quillon::kMacroCount + 1);
  std::size_t args_size = data[1] | static_cast<std::size_t>(data[2]) << 8;
  data += 3;
  size -= 3;
  if (args_size > size) args_size = size;
  // Separate copies, so that reads past either buffer are caught.
  std::vector<std::uint8_t> args(data, data + args_size);
  std::vector<std::uint8_t> item(data + args_size, data + size);

  Output out;
  int32_t status = quillon_expand(id, args.data(), args.size(), item.data(),
                                  item.size(), collect, &out);
  if (out.calls != 1) fault("sink not called exactly once");
  if (status != 0 && status != 1) fault("status is neither 0 nor 1");

  std::uint32_t groups = 0;
  quillon::TokenStream args_tokens, item_tokens;
  bool decodes =
      quillon::decode_tokens(args.data(), args.size(), groups, args_tokens)
          .ok &&
      quillon::decode_tokens(item.data(), item.size(), groups, item_tokens).ok;
  if (id >= quillon::kMacroCount) {
    if (status != 1) fault("unknown macro id accepted");
    return 0;
  }
  if (decodes && status != 0) {
    std::fprintf(stderr, "abi_fuzz: fault message: %.*s\n",
                 static_cast<int>(out.bytes.size()),
                 reinterpret_cast<const char*>(out.bytes.data()));
    fault("well-formed input reported as an internal fault");
  }
  if (status == 0) {
    std::set<std::uint32_t> spans;
    spans_of(args_tokens, spans);
    spans_of(item_tokens, spans);
    // A buffer that only failed for nesting too deep is answered with an
    // error at the offending group; its span comes from the raw bytes.
    if (!decodes) return 0;
    check_output(out.bytes, spans, groups);
  }
  return 0;
}

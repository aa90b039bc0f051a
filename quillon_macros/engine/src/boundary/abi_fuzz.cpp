// Fuzz target for the C ABI: raw bytes straight into quillon_expand, as a
// broken or hostile host could hand them.
//
// Byte 0 picks the macro (ids past the table included), bytes 1 and 2 give
// the length of the argument buffer (little-endian, cut to what is left);
// the rest is the item buffer. Every call must answer through the sink
// exactly once. Buffers that decode must never come back as an internal
// fault, and the output must be a buffer the host decodes, whose span ids and
// references all come from the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "boundary/abi.h"
#include "boundary/wire.hpp"
#include "macros/entries.hpp"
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

void spans_of(quillon::TokenSlice tokens, std::set<std::uint32_t>& out) {
  for (const quillon::TokenTree& t : tokens) {
    out.insert(t.span);
    spans_of(t.children, out);
  }
}

void check_spans(quillon::TokenSlice tokens,
                 const std::set<std::uint32_t>& spans) {
  for (const quillon::TokenTree& t : tokens) {
    if (t.span != quillon::kCallSite && !spans.count(t.span)) {
      fault("output span id not taken from the input");
    }
    check_spans(t.children, spans);
  }
}

// Decodes an answer as the host does (GroupRef and TokenRef resolved
// against the inputs, Source records lexed); aborts on anything the host
// would reject or on a span that is neither the call site nor an input's.
void check_output(const std::vector<std::uint8_t>& bytes,
                  quillon::TokenSlice args, quillon::TokenSlice item,
                  const quillon::InputIndex& inputs) {
  quillon::TokenStream output;
  quillon::DecodeResult decoded =
      quillon::decode_output_tokens(bytes.data(), bytes.size(), inputs, output);
  if (!decoded.ok()) {
    std::fprintf(stderr, "abi_fuzz: %.*s\n",
                 static_cast<int>(decoded.error().text.size()),
                 decoded.error().text.data());
    fault("the host cannot decode the output");
  }
  std::set<std::uint32_t> spans;
  spans_of(args, spans);
  spans_of(item, spans);
  check_spans(output, spans);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The harness's own decoding, outside the C entry, uses an arena of the
  // run's own too: the thread's default arena would grow with every run.
  quillon::TokenArena arena;
  quillon::TokenArenaScope arena_scope(arena);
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
  // Indexed as the host's own table would name them: every token by the
  // span id the buffer gives it.
  quillon::InputIndex inputs;
  inputs.max_span = quillon::input_span_bound(args.size() + item.size());
  bool decodes =
      quillon::decode_tokens(args.data(), args.size(), groups, args_tokens,
                             quillon::InputText::Copy, &inputs)
          .ok() &&
      quillon::decode_tokens(item.data(), item.size(), groups, item_tokens,
                             quillon::InputText::Copy, &inputs)
          .ok();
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
  // A buffer that only failed for nesting too deep is answered with an
  // error at the offending group; its span comes from the raw bytes.
  if (status == 0 && decodes)
    check_output(out.bytes, args_tokens, item_tokens, inputs);
  return 0;
}

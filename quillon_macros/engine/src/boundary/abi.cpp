// The C ABI. This is the one place that catches exceptions: an internal fault
// becomes a message for the proc-macro crate to panic with, and nothing
// unwinds into Rust.
#include "boundary/abi.h"

#include <exception>
#include <string>
#include <vector>

#include "boundary/wire.hpp"
#include "lib/diagnostic.hpp"
#include "lib/entries.hpp"
#include "syntax/cursor.hpp"

namespace quillon {
namespace {

int32_t report_fault(quillon_sink sink, void* context,
                     const std::string& message) {
  sink(context, reinterpret_cast<const uint8_t*>(message.data()),
       message.size());
  return 1;
}

// Input nested deeper than the engine reads is a user error, reported at the
// offending group.
TokenStream too_deep_error(SpanId span) {
  return render_diagnostic(
      Diagnostic::single(std::string(kTooDeepMessage), SpanRange::of(span)));
}

int32_t expand(uint32_t macro_id, const uint8_t* args, size_t args_size,
               const uint8_t* item, size_t item_size, quillon_sink sink,
               void* context) {
  if (macro_id >= kMacroCount) {
    return report_fault(sink, context, "unknown macro id");
  }
  std::uint32_t next_group = 0;
  TokenStream args_tokens;
  TokenStream item_tokens;
  TokenStream output;
  DecodeResult decoded =
      decode_tokens(args, args_size, next_group, args_tokens);
  if (decoded.ok) {
    decoded = decode_tokens(item, item_size, next_group, item_tokens);
  }
  if (!decoded.ok && !decoded.too_deep) {
    return report_fault(sink, context,
                        "malformed token buffer: " + decoded.message);
  }
  if (decoded.ok) {
    output =
        expand_macro(static_cast<MacroId>(macro_id), args_tokens, item_tokens);
  } else {
    output = too_deep_error(decoded.deep_span);
  }
  InputGroups groups;
  groups.max_leaf_span =
      count_input_tokens(args_tokens) + count_input_tokens(item_tokens);
  index_input_groups(args_tokens, groups);
  index_input_groups(item_tokens, groups);
  index_input_leaves(args_tokens, groups);
  index_input_leaves(item_tokens, groups);
  std::vector<std::uint8_t> encoded;
  encode_tokens(output, groups, encoded, GeneratedTokens::AsSource);
  sink(context, encoded.data(), encoded.size());
  return 0;
}

}  // namespace
}  // namespace quillon

extern "C" int32_t quillon_expand(uint32_t macro_id, const uint8_t* args,
                                  size_t args_size, const uint8_t* item,
                                  size_t item_size, quillon_sink sink,
                                  void* context) {
  try {
    return quillon::expand(macro_id, args, args_size, item, item_size, sink,
                           context);
  } catch (const std::exception& error) {
    return quillon::report_fault(sink, context, error.what());
  } catch (...) {
    return quillon::report_fault(sink, context, "unknown internal error");
  }
}

// The C ABI. This is the one place that catches exceptions: an internal fault
// becomes a message for the proc-macro crate to panic with, and nothing
// unwinds into Rust.
#include "boundary/abi.h"

#include <cstring>
// std::exception, the base of every fault caught here, comes with
// std::bad_alloc's declaration in libstdc++; <exception> itself (exception
// pointers, nested exceptions) costs the unity unit 7 % of its parsing, so
// it is included only for the other standard libraries, which do not promise
// the name through <new>.
#include <new>
#ifndef __GLIBCXX__
#include <exception>
#endif

#include "boundary/boundary.hpp"
#include "boundary/wire.hpp"
#include "diagnostics/diagnostic.hpp"
#include "tokens/compile_error.hpp"
#include "utils/messages.hpp"
#include "utils/sequence.hpp"
#include "utils/string_view.hpp"
#include "utils/text.hpp"

namespace quillon {
namespace {

// Hands `message` to the sink as it is: a fault may be running out of
// memory, so nothing here allocates.
std::int32_t report_fault(quillon_sink sink, void* context,
                          StringView message) noexcept {
  sink(context, reinterpret_cast<const std::uint8_t*>(message.data()),
       message.size());
  return 1;
}

// Input nested deeper than the engine reads is a user error, reported at the
// offending group.
TokenStream too_deep_error(SpanId span) {
  return render_diagnostic(Diagnostic::single(
      format_message(MessageId::TooDeep), SpanRange::of(span)));
}

std::int32_t decode_expand_encode(
    ExpandFunction expand_function, std::uint32_t macro_id,
    const std::uint8_t* args, std::size_t args_size, const std::uint8_t* item,
    std::size_t item_size, quillon_sink sink, void* context) {
  if (macro_id >= kMacroCount) {
    return report_fault(sink, context, message_text(MessageId::UnknownMacroId));
  }
  // Every text made during the call goes here; the input tokens view their
  // texts in the host's buffers, which live for the whole call. Declared
  // first, so the arena is released after every token.
  TokenArena arena;
  TokenArenaScope arena_scope(arena);
  std::uint32_t next_group = 0;
  TokenStream args_tokens;
  TokenStream item_tokens;
  // The decoders record every input token by span id as they read it, up
  // to the largest id the host can have given buffers of these sizes.
  InputIndex index;
  index.max_span =
      input_span_bound((args ? args_size : 0) + (item ? item_size : 0));
  // Sized once: the decoders then only fill it.
  index.by_span.resize(index.max_span + 1, nullptr);
  ItemSpans item_spans = ItemSpans::Shared;
  DecodeResult decoded = decode_tokens(args, args_size, next_group, args_tokens,
                                       InputText::ViewBuffer, &index);
  if (decoded.ok()) {
    // Only the attribute macros splice into their item.
    decoded = decode_tokens(
        item, item_size, next_group, item_tokens, InputText::ViewBuffer, &index,
        splices_item(static_cast<MacroId>(macro_id)) ? &item_spans : nullptr);
  }
  if (!decoded.ok() && decoded.error().kind != DiagnosticKind::TooDeep) {
    return report_fault(sink, context, decoded.error().text);
  }
  Expansion output =
      decoded.ok()
          ? expand_function(static_cast<MacroId>(macro_id), args_tokens,
                            item_tokens, item_spans)
          : Expansion::generated(too_deep_error(decoded.error().span.start));
  // Unchanged tokens go back as references, so the output is rarely larger
  // than half the input (a third on a `serde_as` item that converts every
  // field), and a derive's output, which refers to its item only by name,
  // is a kilobyte or two whatever the item: reserving half the input and a
  // kilobyte (never more than the input) saves a dozen reallocations without
  // holding the input's size in unused room. (A null buffer reads as empty,
  // whatever its size says.)
  const std::size_t input_size =
      (args ? args_size : 0) + (item ? item_size : 0);
  FlatVector<std::uint8_t> encoded;
  encoded.reserve(seq::min(input_size, input_size / 2 + 1024));
  encode_expansion(output, item_tokens, index, encoded);
  sink(context, encoded.data(), encoded.size());
  return 0;
}

}  // namespace

std::int32_t expand_at_boundary(ExpandFunction expand_function,
                                std::uint32_t macro_id,
                                const std::uint8_t* args, std::size_t args_size,
                                const std::uint8_t* item, std::size_t item_size,
                                quillon_sink sink, void* context) noexcept {
  try {
    return decode_expand_encode(expand_function, macro_id, args, args_size,
                                item, item_size, sink, context);
  } catch (const std::exception& error) {
    const char* what = error.what();
    return report_fault(sink, context,
                        what != nullptr && *what != '\0'
                            ? StringView(what, std::strlen(what))
                            : message_text(MessageId::InternalError));
  } catch (...) {
    return report_fault(sink, context,
                        message_text(MessageId::UnknownInternalError));
  }
}

}  // namespace quillon

extern "C" int32_t quillon_expand(uint32_t macro_id, const uint8_t* args,
                                  size_t args_size, const uint8_t* item,
                                  size_t item_size, quillon_sink sink,
                                  void* context) noexcept {
  return quillon::expand_at_boundary(quillon::expand_macro, macro_id, args,
                                     args_size, item, item_size, sink, context);
}

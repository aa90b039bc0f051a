/*
 * Routes a macro id to its expander: attribute macros return their own Expansion, while the
 * derives' token streams, empty for the consume derive, are wrapped as generated output.
 */
#include "macros/entries.hpp"

#include "utils/messages.hpp"

namespace quillon {

TokenStream private_consume_serde_as_attributes(TokenSlice /*item*/) {
  return {};
}

Expansion expand_macro(MacroId id, TokenSlice args, TokenSlice item,
                       ItemSpans spans) {
  switch (id) {
    case MacroId::SkipSerializingNone:
      return skip_serializing_none(args, item, spans);
    case MacroId::SerdeAs:
      return serde_as(args, item, spans);
    case MacroId::DeserializeFromStr:
      return Expansion::generated(derive_deserialize_fromstr(item));
    case MacroId::SerializeDisplay:
      return Expansion::generated(derive_serialize_display(item));
    case MacroId::ConsumeSerdeAsAttributes:
      return Expansion::generated(private_consume_serde_as_attributes(item));
    case MacroId::Apply:
      return apply(args, item, spans);
  }
  // Reached when an integer cast to MacroId matches no enumerator, since the switch has no
  // default.
  throw_internal_fault(message_text(MessageId::UnknownMacroId));
}

}  // namespace quillon

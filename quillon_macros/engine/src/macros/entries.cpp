#include "macros/entries.hpp"

#include "utils/messages.hpp"

namespace quillon {

TokenStream private_consume_serde_as_attributes(TokenSlice /*item*/) {
  return {};
}

TokenStream expand_macro(MacroId id, TokenSlice args, TokenSlice item) {
  switch (id) {
    case MacroId::SkipSerializingNone:
      return skip_serializing_none(args, item);
    case MacroId::SerdeAs:
      return serde_as(args, item);
    case MacroId::DeserializeFromStr:
      return derive_deserialize_fromstr(item);
    case MacroId::SerializeDisplay:
      return derive_serialize_display(item);
    case MacroId::ConsumeSerdeAsAttributes:
      return private_consume_serde_as_attributes(item);
    case MacroId::Apply:
      return apply(args, item);
  }
  throw_internal_fault(message_text(MessageId::UnknownMacroId));
}

}  // namespace quillon

// One entry per macro of the table. Each takes the macro's token streams and
// returns what the host gets back: the expanded item, generated impls, or
// compile-error invocations.
#pragma once

#include <cstdint>

#include "tokens/expansion.hpp"
#include "tokens/token.hpp"

namespace quillon {

// The macro table, in its fixed order (macros/macro_ids.def). The numbers are
// the ids the C ABI receives.
enum class MacroId : std::uint32_t {
#define QUILLON_MACRO(name, id) name = id,
#include "macros/macro_ids.def"
};
inline constexpr MacroId kMacroIds[] = {
#define QUILLON_MACRO(name, id) MacroId::name,
#include "macros/macro_ids.def"
};
inline constexpr std::uint32_t kMacroCount =
    sizeof(kMacroIds) / sizeof(kMacroIds[0]);

// The C ABI takes any id below kMacroCount as a macro of the table.
consteval bool macro_ids_are_positions() {
  for (std::uint32_t i = 0; i < kMacroCount; ++i) {
    if (static_cast<std::uint32_t>(kMacroIds[i]) != i) return false;
  }
  return true;
}
static_assert(macro_ids_are_positions(),
              "macro ids must count up from 0 in the order of the table");

// The attribute macros keep their item and splice in what they change
// (tokens/expansion.hpp) when `spans` says the item's span ids name its
// tokens; the derives generate everything. tools/expansion.hpp has the same
// macros with their result as one token stream.
Expansion skip_serializing_none(TokenSlice args, TokenSlice item,
                                ItemSpans spans);
Expansion serde_as(TokenSlice args, TokenSlice item, ItemSpans spans);
TokenStream derive_deserialize_fromstr(TokenSlice item);
TokenStream derive_serialize_display(TokenSlice item);
TokenStream private_consume_serde_as_attributes(TokenSlice item);
Expansion apply(TokenSlice args, TokenSlice item, ItemSpans spans);

// Whether the macro may keep its item and splice into it: the attribute
// macros, not the derives.
constexpr bool splices_item(MacroId id) {
  return id == MacroId::SkipSerializingNone || id == MacroId::SerdeAs ||
         id == MacroId::Apply;
}

// Dispatches on the id; derives ignore `args` and `spans`.
Expansion expand_macro(MacroId id, TokenSlice args, TokenSlice item,
                       ItemSpans spans);

}  // namespace quillon

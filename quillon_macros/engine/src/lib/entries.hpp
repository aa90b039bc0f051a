// One entry per macro of the table. Each takes the macro's token streams and
// returns the tokens that the host gets back: the expanded item, generated
// impls, or compile-error invocations.
#pragma once

#include <cstdint>

#include "tokens/token.hpp"

namespace quillon {

// The macro table, in its fixed order. The numbers are the ids the C ABI
// receives.
enum class MacroId : std::uint32_t {
  SkipSerializingNone = 0,
  SerdeAs = 1,
  DeserializeFromStr = 2,
  SerializeDisplay = 3,
  ConsumeSerdeAsAttributes = 4,
  Apply = 5,
};
inline constexpr std::uint32_t kMacroCount = 6;

TokenStream skip_serializing_none(const TokenStream& args,
                                  const TokenStream& item);
TokenStream serde_as(const TokenStream& args, const TokenStream& item);
TokenStream derive_deserialize_fromstr(const TokenStream& item);
TokenStream derive_serialize_display(const TokenStream& item);
TokenStream private_consume_serde_as_attributes(const TokenStream& item);
TokenStream apply(const TokenStream& args, const TokenStream& item);

// Dispatches on the id; derives ignore `args`.
TokenStream expand_macro(MacroId id, const TokenStream& args,
                         const TokenStream& item);

}  // namespace quillon

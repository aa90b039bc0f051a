// The body of the C entry point, with the expansion passed in.
//
// quillon_expand is expand_at_boundary(expand_macro, ...). Tests pass an
// expansion that trips one of the engine's internal checks, to see that the
// fault reaches the host as a failed expansion; production code has no other
// caller and no switch that changes what the entry point does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "boundary/abi.h"
#include "macros/entries.hpp"

namespace quillon {

using ExpandFunction = Expansion (*)(MacroId id, TokenSlice args,
                                     TokenSlice item, ItemSpans spans);

std::int32_t expand_at_boundary(ExpandFunction expand, std::uint32_t macro_id,
                                const std::uint8_t* args, std::size_t args_size,
                                const std::uint8_t* item, std::size_t item_size,
                                quillon_sink sink, void* context) noexcept;

}  // namespace quillon

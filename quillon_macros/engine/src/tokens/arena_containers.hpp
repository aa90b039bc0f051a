// The standard containers over the call's arena (`ArenaAllocator`, in
// utils/text.hpp), for tools and tests: the engine's library uses
// `FlatVector` and `TextBuilder` (utils/flat_vector.hpp) and does not
// include <string> or <vector>.
#pragma once

#include <string>
#include <vector>

#include "utils/text.hpp"

namespace quillon {

template <class T>
using ArenaVector = std::vector<T, ArenaAllocator<T>>;
using ArenaString =
    std::basic_string<char, std::char_traits<char>, ArenaAllocator<char>>;

}  // namespace quillon

// The engine's StringView and the standard strings, for tests and tools:
// a standard view or string passes where the engine takes a StringView, and
// a StringView passes where the standard library takes a view. The library
// itself never includes this (nor <string_view>).
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "utils/string_view.hpp"

namespace quillon {

template <>
struct StringViewConversion<std::string_view> {
  static constexpr StringView from(std::string_view text) noexcept {
    return {text.data(), text.size()};
  }
  static constexpr std::string_view to(StringView view) noexcept {
    return {view.data(), view.size()};
  }
};

template <class Traits, class Allocator>
struct StringViewConversion<std::basic_string<char, Traits, Allocator>> {
  static StringView from(
      const std::basic_string<char, Traits, Allocator>& text) noexcept {
    return {text.data(), text.size()};
  }
};

// A StringView and a standard view compare as bytes (without this, either
// could convert to the other's type, and the comparison would be ambiguous).
// A template, so that it only takes a standard view itself, not whatever
// converts to one (such as a literal).
template <class View>
requires std::is_same_v<View, std::string_view>
constexpr bool operator==(StringView a, const View& b) noexcept {
  return a == StringView(b.data(), b.size());
}

// The standard view of `view`, where a conversion is not enough (a template
// that deduces its argument, such as GoogleTest's matchers).
constexpr std::string_view std_view(StringView view) noexcept {
  return {view.data(), view.size()};
}

}  // namespace quillon

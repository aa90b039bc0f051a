// The casts and type traits the library uses, in place of <utility> and
// <type_traits>: in C++20 the one brings the comparison categories and the
// concepts, the other is a thousand lines of templates, and every unit that
// includes them parses them again. These are a few lines each, on the
// compiler's builtins where a trait needs one (GCC, Clang and MSVC all have
// `__is_trivially_copyable` and `__is_aggregate`).
#pragma once

#include "utils/inline.hpp"

namespace quillon {

template <class T>
struct RemoveReference {
  using Type = T;
};
template <class T>
struct RemoveReference<T&> {
  using Type = T;
};
template <class T>
struct RemoveReference<T&&> {
  using Type = T;
};
template <class T>
using RemoveReferenceT = typename RemoveReference<T>::Type;

template <class T>
struct RemoveCv {
  using Type = T;
};
template <class T>
struct RemoveCv<const T> {
  using Type = T;
};
template <class T>
struct RemoveCv<volatile T> {
  using Type = T;
};
template <class T>
struct RemoveCv<const volatile T> {
  using Type = T;
};
// The type without reference, const or volatile.
template <class T>
using RemoveCvrefT = typename RemoveCv<RemoveReferenceT<T>>::Type;

template <class A, class B>
inline constexpr bool kIsSame = false;
template <class A>
inline constexpr bool kIsSame<A, A> = true;

template <class T>
inline constexpr bool kIsReference = false;
template <class T>
inline constexpr bool kIsReference<T&> = true;
template <class T>
inline constexpr bool kIsReference<T&&> = true;

// Function types are the only types (references aside) that `const` leaves
// unchanged.
template <class T>
inline constexpr bool kIsFunction =
    !kIsReference<T> && kIsSame<const T, T>;

template <class T>
inline constexpr bool kIsTriviallyCopyable = __is_trivially_copyable(T);
template <class T>
inline constexpr bool kIsAggregate = __is_aggregate(T);

// std::move and std::forward.
template <class T>
[[nodiscard]] QUILLON_INLINE constexpr RemoveReferenceT<T>&& move(
    T&& value) noexcept {
  return static_cast<RemoveReferenceT<T>&&>(value);
}
template <class T>
[[nodiscard]] QUILLON_INLINE constexpr T&& forward(
    RemoveReferenceT<T>& value) noexcept {
  return static_cast<T&&>(value);
}
template <class T>
[[nodiscard]] QUILLON_INLINE constexpr T&& forward(
    RemoveReferenceT<T>&& value) noexcept {
  return static_cast<T&&>(value);
}

}  // namespace quillon

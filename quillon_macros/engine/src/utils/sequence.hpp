// Searches over a sequence, for the library sources in place of
// <algorithm>: that header, with the C++20 range algorithms it brings, adds
// a good part of a second to the compile of every unit that includes it,
// and the engine only needs these few.
//
// Called qualified (`seq::any_of`), so that argument-dependent lookup never
// mixes them up with the standard ones a test may have declared.
#pragma once

namespace quillon::seq {

// The first position in [first, last) where `predicate` holds, else `last`.
template <class Iterator, class Predicate>
constexpr Iterator find_if(Iterator first, Iterator last, Predicate predicate) {
  for (; first != last; ++first) {
    if (predicate(*first)) break;
  }
  return first;
}

template <class Iterator, class Predicate>
constexpr bool any_of(Iterator first, Iterator last, Predicate predicate) {
  return seq::find_if(first, last, predicate) != last;
}

template <class Iterator, class Predicate>
constexpr bool none_of(Iterator first, Iterator last, Predicate predicate) {
  return !seq::any_of(first, last, predicate);
}

template <class Iterator, class Predicate>
constexpr bool all_of(Iterator first, Iterator last, Predicate predicate) {
  for (; first != last; ++first) {
    if (!predicate(*first)) return false;
  }
  return true;
}

// The smaller of two values, `a` when they are equal.
template <class T>
constexpr const T& min(const T& a, const T& b) {
  return b < a ? b : a;
}

// The larger of two values, `a` when they are equal.
template <class T>
constexpr const T& max(const T& a, const T& b) {
  return a < b ? b : a;
}

}  // namespace quillon::seq

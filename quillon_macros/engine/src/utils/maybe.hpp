// A value or nothing: the optional keys of option records and the optional
// tokens and parts of syntax nodes.
//
// Plainer than a standard optional: the value is always constructed (a
// default one while there is none), so there is no storage to manage and
// nothing to instantiate beyond the type's own copy and move; a Maybe of a
// trivially copyable type is trivially copyable, as nodes in FlatVectors
// must be. It holds default-constructible types only.
#pragma once

#include "utils/inline.hpp"

namespace quillon {

template <class T>
class Maybe {
 public:
  constexpr Maybe() = default;
  constexpr Maybe(const T& value)  // NOLINT: implicit, as a value is
      : value_(value), has_value_(true) {}
  constexpr Maybe(T&& value)  // NOLINT: implicit, as a value is
      : value_(static_cast<T&&>(value)), has_value_(true) {}

  QUILLON_INLINE bool has_value() const noexcept { return has_value_; }
  QUILLON_INLINE explicit operator bool() const noexcept { return has_value_; }

  // Call only when has_value().
  QUILLON_INLINE T& operator*() & noexcept { return value_; }
  QUILLON_INLINE const T& operator*() const& noexcept { return value_; }
  QUILLON_INLINE T&& operator*() && noexcept {
    return static_cast<T&&>(value_);
  }
  QUILLON_INLINE T* operator->() noexcept { return &value_; }
  QUILLON_INLINE const T* operator->() const noexcept { return &value_; }

  T& emplace(T value) {
    value_ = static_cast<T&&>(value);
    has_value_ = true;
    return value_;
  }
  void reset() {
    value_ = T();
    has_value_ = false;
  }

  // Equal when both are empty or both hold equal values.
  friend bool operator==(const Maybe& a, const Maybe& b) {
    return a.has_value_ == b.has_value_ &&
           (!a.has_value_ || a.value_ == b.value_);
  }

 private:
  T value_{};
  bool has_value_ = false;
};

}  // namespace quillon

// A vector of trivially copyable values in the current token arena: token
// streams and lists of syntax nodes being built.
//
// Its elements are plain bytes to it: growing, inserting and erasing are
// memcpy and memmove, and nothing is destroyed. That keeps the code each
// element type instantiates to a few small functions over one type-erased
// core (`flat_vector_detail`), instead of a standard vector's machinery for
// every type. Room comes from the current arena as `ArenaAllocator` gives
// it, and goes back as it does (see TokenArena::release); `release_storage`
// hands the elements over instead, for a list that is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>

#include "utils/inline.hpp"
#include "utils/text.hpp"
#include "utils/traits.hpp"

namespace quillon {
namespace flat_vector_detail {

// Storage of `capacity` elements of `element_size` bytes, aligned to
// `alignment`, in the current arena.
void* allocate(std::size_t capacity, std::size_t element_size,
               std::size_t alignment);
// Gives back storage that `allocate` returned, as ArenaAllocator does.
void release(void* data, std::size_t capacity,
             std::size_t element_size) noexcept;
// Storage for at least `needed` elements (more than `capacity`), and for
// twice `size` when that is more, holding the `size` elements of `data`:
// `data` itself grown in place where it can be, else new storage, and
// `data` is given back. Sets `capacity` to the storage's.
void* grow(void* data, std::size_t size, std::size_t& capacity,
           std::size_t needed, std::size_t element_size, std::size_t alignment);

}  // namespace flat_vector_detail

template <class T>
class FlatVector {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using pointer = T*;
  using const_pointer = const T*;
  using iterator = T*;
  using const_iterator = const T*;

  FlatVector() noexcept = default;
  FlatVector(std::initializer_list<T> values) {
    append(values.begin(), values.size());
  }
  FlatVector(const T* first, const T* last) {
    append(first, static_cast<std::size_t>(last - first));
  }
  FlatVector(std::size_t count, const T& value) { resize(count, value); }
  explicit FlatVector(std::size_t count) { resize(count); }
  FlatVector(const FlatVector& other) { append(other.data_, other.size_); }
  FlatVector(FlatVector&& other) noexcept
      : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.forget();
  }
  FlatVector& operator=(const FlatVector& other) {
    if (this != &other) {
      clear();
      append(other.data_, other.size_);
    }
    return *this;
  }
  FlatVector& operator=(FlatVector&& other) noexcept {
    if (this != &other) {
      give_back();
      data_ = other.data_;
      size_ = other.size_;
      capacity_ = other.capacity_;
      other.forget();
    }
    return *this;
  }
  ~FlatVector() { give_back(); }

  QUILLON_INLINE T* data() noexcept { return data_; }
  QUILLON_INLINE const T* data() const noexcept { return data_; }
  QUILLON_INLINE std::size_t size() const noexcept { return size_; }
  QUILLON_INLINE bool empty() const noexcept { return size_ == 0; }
  std::size_t capacity() const noexcept { return capacity_; }

  QUILLON_INLINE T* begin() noexcept { return data_; }
  QUILLON_INLINE const T* begin() const noexcept { return data_; }
  QUILLON_INLINE T* end() noexcept { return data_ + size_; }
  QUILLON_INLINE const T* end() const noexcept { return data_ + size_; }
  QUILLON_INLINE T& operator[](std::size_t i) noexcept { return data_[i]; }
  QUILLON_INLINE const T& operator[](std::size_t i) const noexcept {
    return data_[i];
  }
  QUILLON_INLINE T& front() noexcept { return data_[0]; }
  QUILLON_INLINE const T& front() const noexcept { return data_[0]; }
  QUILLON_INLINE T& back() noexcept { return data_[size_ - 1]; }
  QUILLON_INLINE const T& back() const noexcept { return data_[size_ - 1]; }

  void reserve(std::size_t capacity) {
    if (capacity > capacity_) grow_to(capacity);
  }
  QUILLON_INLINE void push_back(const T& value) {
    if (size_ == capacity_) {
      push_back_grown(value);
      return;
    }
    data_[size_++] = value;
  }
  template <class... Arguments>
  T& emplace_back(Arguments&&... arguments) {
    T value = make(forward<Arguments>(arguments)...);
    push_back(value);
    return back();
  }
  // Appends `count` values from `values`, which must not lie in this
  // vector.
  QUILLON_INLINE void append(const T* values, std::size_t count) {
    if (count == 0) return;  // `data_` and `values` may be null then
    if (capacity_ - size_ < count) {
      append_grown(values, count);
      return;
    }
    std::memcpy(static_cast<void*>(data_ + size_), values, count * sizeof(T));
    size_ += static_cast<std::uint32_t>(count);
  }
  void pop_back() noexcept { --size_; }
  void clear() noexcept { size_ = 0; }

  void resize(std::size_t size) { resize(size, T()); }
  void resize(std::size_t size, const T& value) {
    if (size > capacity_) {
      T copy = value;
      grow_to(size);
      fill(size, copy);
    } else {
      fill(size, value);
    }
    size_ = static_cast<std::uint32_t>(size);
  }

  // Inserts [first, last), which must not lie in this vector, before `at`.
  T* insert(const T* at, const T* first, const T* last) {
    std::size_t index = static_cast<std::size_t>(at - data_);
    std::size_t count = static_cast<std::size_t>(last - first);
    if (count == 0) return data_ + index;
    if (size_ + count > capacity_) grow_to(size_ + count);
    std::memmove(static_cast<void*>(data_ + index + count), data_ + index,
                 (size_ - index) * sizeof(T));
    std::memcpy(static_cast<void*>(data_ + index), first, count * sizeof(T));
    size_ += static_cast<std::uint32_t>(count);
    return data_ + index;
  }
  T* insert(const T* at, std::initializer_list<T> values) {
    return insert(at, values.begin(), values.end());
  }
  T* insert(const T* at, const T& value) {
    T copy = value;
    return insert(at, &copy, &copy + 1);
  }
  T* erase(const T* first, const T* last) noexcept {
    std::size_t index = static_cast<std::size_t>(first - data_);
    std::size_t count = static_cast<std::size_t>(last - first);
    if (count == 0) return data_ + index;
    std::memmove(static_cast<void*>(data_ + index), data_ + index + count,
                 (size_ - index - count) * sizeof(T));
    size_ -= static_cast<std::uint32_t>(count);
    return data_ + index;
  }
  T* erase(const T* at) noexcept { return erase(at, at + 1); }
  void assign(const T* first, const T* last) {
    clear();
    append(first, static_cast<std::size_t>(last - first));
  }

  // Hands the elements over: they stay where they are, in the arena, and
  // the vector is left empty without giving their room back.
  T* release_storage() noexcept {
    T* data = data_;
    forget();
    return data;
  }

 private:
  static_assert(alignof(T) <= 16, "arena storage is aligned to 16 at most");

  template <class... Arguments>
  static T make(Arguments&&... arguments) {
    if constexpr (kIsAggregate<T> && sizeof...(Arguments) != 0) {
      return T{forward<Arguments>(arguments)...};
    } else {
      return T(forward<Arguments>(arguments)...);
    }
  }

  // Kept out of line: only the common case is inlined into callers.
  QUILLON_NOINLINE void push_back_grown(const T& value) {
    // `value` may be an element of this vector: copy it before growing.
    T copy = value;
    grow_to(size_ + 1);
    data_[size_++] = copy;
  }
  QUILLON_NOINLINE void append_grown(const T* values, std::size_t count) {
    grow_to(size_ + count);
    std::memcpy(static_cast<void*>(data_ + size_), values, count * sizeof(T));
    size_ += static_cast<std::uint32_t>(count);
  }
  void fill(std::size_t size, const T& value) {
    // A walk of raw pointers, with the value in a local: at -Og the indexed
    // loop reloads both on every element.
    const T copy = value;
    T* const last = data_ + size;
    for (T* slot = data_ + size_; slot < last; ++slot) *slot = copy;
  }
  void grow_to(std::size_t needed) {
    static_assert(kIsTriviallyCopyable<T>,
                  "a FlatVector holds trivially copyable values");
    std::size_t capacity = capacity_;
    data_ = static_cast<T*>(flat_vector_detail::grow(
        data_, size_, capacity, needed, sizeof(T), alignof(T)));
    capacity_ = static_cast<std::uint32_t>(capacity);
  }
  void give_back() noexcept {
    if (data_) flat_vector_detail::release(data_, capacity_, sizeof(T));
  }
  void forget() noexcept {
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
  }

  T* data_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
};

// Removes the elements for which `predicate` holds; returns how many.
template <class T, class Predicate>
std::size_t erase_if(FlatVector<T>& vector, Predicate predicate) {
  T* kept = vector.begin();
  for (T& element : vector) {
    if (!predicate(element)) *kept++ = element;
  }
  std::size_t removed = static_cast<std::size_t>(vector.end() - kept);
  vector.erase(kept, vector.end());
  return removed;
}

// Text being put together in the current arena, a byte at a time or a part
// at a time; `finish` hands the bytes over as a Text without a copy.
class TextBuilder {
 public:
  void reserve(std::size_t size) { bytes_.reserve(size); }
  QUILLON_INLINE void push_back(char c) { bytes_.push_back(c); }
  QUILLON_INLINE void append(StringView part) {
    bytes_.append(part.data(), part.size());
  }
  TextBuilder& operator+=(StringView part) {
    append(part);
    return *this;
  }
  TextBuilder& operator+=(char c) {
    push_back(c);
    return *this;
  }
  // `value` in decimal digits.
  void append_decimal(std::uint64_t value) {
    char digits[20];
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) push_back(digits[--count]);
  }
  void pop_back() noexcept { bytes_.pop_back(); }
  void clear() noexcept { bytes_.clear(); }

  std::size_t size() const noexcept { return bytes_.size(); }
  bool empty() const noexcept { return bytes_.empty(); }
  const char* data() const noexcept { return bytes_.data(); }
  char back() const noexcept { return bytes_.back(); }
  StringView view() const noexcept { return {bytes_.data(), bytes_.size()}; }
  operator StringView() const noexcept {  // NOLINT: implicit
    return view();
  }

  // The bytes written, which stay where they are in the arena; the builder
  // is left empty.
  Text finish() noexcept {
    std::size_t size = bytes_.size();
    const char* data = bytes_.release_storage();
    return Text::lasting(StringView(data, size));
  }

 private:
  FlatVector<char> bytes_;
};

}  // namespace quillon

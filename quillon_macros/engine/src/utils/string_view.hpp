// A view of bytes that someone else owns: a pointer and a length, for the
// names, keywords, messages and pieces of source text the engine compares,
// searches and passes along without copying.
//
// The engine's own rather than the standard one: in C++20 <string_view>
// brings the range concepts and the stream declarations with it, and every
// unit that includes it parses them again, about a quarter of the library's
// front end. This one needs no header; it behaves like the standard view in
// everything the engine uses (a `substr` past the end is the empty view at
// the end instead of an exception). Tests and tools that hand views to the
// standard library convert them through utils/standard_strings.hpp.
//
// Literals need no suffix: a string literal converts implicitly, its length
// counted up to the first NUL as the standard view counts it, at compile
// time where the literal is a constant.
#pragma once

#include "utils/inline.hpp"

#if !defined(__GNUC__)
// Compilers without the GNU builtins below (MSVC) get the library's ones.
#include <cstring>
#include <type_traits>
#endif

namespace quillon {

// Specialised (only outside the library, in utils/standard_strings.hpp) for
// another program's string types: `from(const String&)` gives `StringView`
// an implicit constructor from `String`, and `to(StringView)` an implicit
// conversion to it.
template <class String>
struct StringViewConversion;

namespace string_view_detail {

// The type `sizeof` has, without <cstddef>.
using Size = decltype(sizeof 0);

// Whether the innermost enclosing function call is being evaluated at
// compile time.
QUILLON_INLINE constexpr bool constant_evaluated() noexcept {
#if defined(__GNUC__)
  return __builtin_is_constant_evaluated();
#else
  return std::is_constant_evaluated();
#endif
}

constexpr Size length_of(const char* text) noexcept {
  if (constant_evaluated()) {
    Size n = 0;
    while (text[n] != '\0') ++n;
    return n;
  }
#if defined(__GNUC__)
  return __builtin_strlen(text);
#else
  return std::strlen(text);
#endif
}

// memcmp of `count` (not 0) bytes, as unsigned chars.
constexpr int compare_bytes(const char* a, const char* b, Size count) noexcept {
  if (constant_evaluated()) {
    for (Size i = 0; i < count; ++i) {
      auto x = static_cast<unsigned char>(a[i]);
      auto y = static_cast<unsigned char>(b[i]);
      if (x != y) return x < y ? -1 : 1;
    }
    return 0;
  }
#if defined(__GNUC__)
  return __builtin_memcmp(a, b, count);
#else
  return std::memcmp(a, b, count);
#endif
}

// The first `c` in the `count` (not 0) bytes at `bytes`, or null.
constexpr const char* find_byte(const char* bytes, char c,
                                Size count) noexcept {
  if (constant_evaluated()) {
    for (Size i = 0; i < count; ++i) {
      if (bytes[i] == c) return bytes + i;
    }
    return nullptr;
  }
#if defined(__GNUC__)
  return static_cast<const char*>(__builtin_memchr(bytes, c, count));
#else
  return static_cast<const char*>(std::memchr(bytes, c, count));
#endif
}

// A value of type T for unevaluated operands, without <utility>.
template <class T>
T&& declared() noexcept;

}  // namespace string_view_detail

class StringView {
 public:
  using size_type = string_view_detail::Size;
  // What `find` returns where it finds nothing, and a count meaning "to the
  // end".
  static constexpr size_type npos = static_cast<size_type>(-1);

  constexpr StringView() noexcept = default;
  QUILLON_INLINE constexpr StringView(const char* data, size_type size) noexcept
      : data_(data), size_(size) {}
  // A NUL-terminated string, a string literal among them.
  QUILLON_INLINE constexpr StringView(const char* text) noexcept  // NOLINT
      : data_(text), size_(string_view_detail::length_of(text)) {}
  // Another program's string, where StringViewConversion is specialised
  // for it.
  template <class String,
            class = decltype(StringViewConversion<String>::from(
                string_view_detail::declared<const String&>()))>
  constexpr StringView(const String& text) noexcept  // NOLINT: implicit
      : StringView(StringViewConversion<String>::from(text)) {}
  // The same the other way round (`Self` only defers the check to the
  // use, where StringView is complete).
  template <class String, class Self = StringView,
            class = decltype(StringViewConversion<String>::to(
                string_view_detail::declared<Self>()))>
  constexpr operator String() const noexcept {  // NOLINT: implicit
    return StringViewConversion<String>::to(*this);
  }

  QUILLON_INLINE constexpr const char* data() const noexcept { return data_; }
  QUILLON_INLINE constexpr size_type size() const noexcept { return size_; }
  QUILLON_INLINE constexpr bool empty() const noexcept { return size_ == 0; }
  QUILLON_INLINE constexpr char operator[](size_type i) const noexcept {
    return data_[i];
  }
  constexpr char front() const noexcept { return data_[0]; }
  constexpr char back() const noexcept { return data_[size_ - 1]; }
  QUILLON_INLINE constexpr const char* begin() const noexcept { return data_; }
  QUILLON_INLINE constexpr const char* end() const noexcept {
    return data_ + size_;
  }

  constexpr void remove_prefix(size_type count) noexcept {
    data_ += count;
    size_ -= count;
  }
  constexpr void remove_suffix(size_type count) noexcept { size_ -= count; }

  // The `count` bytes from `pos` (fewer where the view ends sooner). A `pos`
  // past the end gives the empty view at the end.
  constexpr StringView substr(size_type pos,
                              size_type count = npos) const noexcept {
    if (pos > size_) pos = size_;
    size_type rest = size_ - pos;
    return StringView(data_ + pos, count < rest ? count : rest);
  }

  constexpr bool starts_with(StringView prefix) const noexcept {
    return size_ >= prefix.size_ &&
           (prefix.size_ == 0 || string_view_detail::compare_bytes(
                                     data_, prefix.data_, prefix.size_) == 0);
  }
  constexpr bool starts_with(char c) const noexcept {
    return size_ != 0 && data_[0] == c;
  }
  constexpr bool ends_with(StringView suffix) const noexcept {
    return size_ >= suffix.size_ &&
           (suffix.size_ == 0 ||
            string_view_detail::compare_bytes(data_ + size_ - suffix.size_,
                                              suffix.data_, suffix.size_) == 0);
  }
  constexpr bool ends_with(char c) const noexcept {
    return size_ != 0 && data_[size_ - 1] == c;
  }

  // The position of the first `c` at or after `from`, else npos.
  constexpr size_type find(char c, size_type from = 0) const noexcept {
    if (from >= size_) return npos;
    const char* hit =
        string_view_detail::find_byte(data_ + from, c, size_ - from);
    return hit == nullptr ? npos : static_cast<size_type>(hit - data_);
  }
  // The position of the first `what` that starts at or after `from`, else
  // npos (`from` itself for an empty `what`, while `from` is in the view).
  constexpr size_type find(StringView what, size_type from = 0) const noexcept {
    if (what.size_ == 0) return from <= size_ ? from : npos;
    while (from < size_ && size_ - from >= what.size_) {
      size_type hit = find(what[0], from);
      if (hit == npos || size_ - hit < what.size_) return npos;
      if (string_view_detail::compare_bytes(data_ + hit, what.data_,
                                            what.size_) == 0) {
        return hit;
      }
      from = hit + 1;
    }
    return npos;
  }

  // Negative, zero or positive as this view orders before, with or after
  // `other`, byte by byte as unsigned chars and then by length.
  constexpr int compare(StringView other) const noexcept {
    size_type common = size_ < other.size_ ? size_ : other.size_;
    int by_bytes = common == 0 ? 0
                               : string_view_detail::compare_bytes(
                                     data_, other.data_, common);
    if (by_bytes != 0) return by_bytes;
    return size_ == other.size_ ? 0 : (size_ < other.size_ ? -1 : 1);
  }

  friend constexpr bool operator==(StringView a, StringView b) noexcept {
    return a.size_ == b.size_ &&
           (a.size_ == 0 ||
            string_view_detail::compare_bytes(a.data_, b.data_, a.size_) == 0);
  }
  friend constexpr bool operator<(StringView a, StringView b) noexcept {
    return a.compare(b) < 0;
  }
  friend constexpr bool operator>(StringView a, StringView b) noexcept {
    return b.compare(a) < 0;
  }
  friend constexpr bool operator<=(StringView a, StringView b) noexcept {
    return a.compare(b) <= 0;
  }
  friend constexpr bool operator>=(StringView a, StringView b) noexcept {
    return a.compare(b) >= 0;
  }

  // Writes the bytes to a standard stream, such as a test's failure message.
  // A template, so that the engine does not need the stream headers.
  template <
      typename Stream,
      typename = decltype(string_view_detail::declared<Stream&>().write("", 0))>
  friend Stream& operator<<(Stream& out, StringView view) {
    using Count = decltype(view.end() - view.begin());
    out.write(view.data_, static_cast<Count>(view.size_));
    return out;
  }

 private:
  const char* data_ = nullptr;
  size_type size_ = 0;
};

}  // namespace quillon

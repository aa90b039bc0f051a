// Token text: a view into bytes that live at least as long as the tokens,
// and the arena that holds those bytes, the groups' children and the token
// streams and syntax nodes of a call (`ArenaAllocator`, and `FlatVector` in
// utils/flat_vector.hpp).
//
// A token does not own its text. `Text` is a pointer and a length into one
// of three kinds of storage:
//   - the input of a call (the decoded wire buffers, which the host keeps
//     alive for the whole call, or the lexer's copy of its source);
//   - a `TokenArena`: bytes copied in stay where they are until the arena is
//     destroyed. Each call of the C ABI installs an arena of its own for the
//     duration of the call; outside any call (tests, tools) every thread has
//     a default arena that lives as long as the thread;
//   - static storage: string literals, and the permanent arena that holds
//     the lexed quote templates (see `PermanentTokenArenaLock`).
//
// Building a `Text` from an arbitrary `StringView` or `std::string`
// copies the bytes into the current arena, so a `Text` made from a temporary
// cannot dangle. A string literal is viewed where it is (the constructor is
// `consteval`, so only constant arrays of static storage are accepted).
// Viewing other bytes without a copy is explicit: `Text::lasting`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "utils/inline.hpp"
#include "utils/string_view.hpp"
#include "utils/traits.hpp"

// Builds with AddressSanitizer poison the arena's free room (see
// `poison_room`); other builds compile none of it.
#if defined(__SANITIZE_ADDRESS__)
#define QUILLON_POISONS_ARENA_ROOMS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLON_POISONS_ARENA_ROOMS 1
#endif
#endif
#ifndef QUILLON_POISONS_ARENA_ROOMS
#define QUILLON_POISONS_ARENA_ROOMS 0
#endif
#if QUILLON_POISONS_ARENA_ROOMS
#include <sanitizer/asan_interface.h>
#endif

namespace quillon {

// Syntax nodes and token slices view storage of the arena without owning
// it: a view that outlives a stream (or the old storage of a stream that
// grew) still points into the arena, which never gives memory back to the
// heap, so AddressSanitizer cannot tell it from live memory. Builds with the
// sanitizer therefore poison every room nobody may read any more (the free
// room of a chunk, what containers give back, spare chunks) and unpoison a
// room exactly when the arena hands it out; reading a dangling view then
// stops with a report. In other builds both are nothing.
inline constexpr bool kPoisonsArenaRooms = QUILLON_POISONS_ARENA_ROOMS;

inline void poison_room([[maybe_unused]] const void* room,
                        [[maybe_unused]] std::size_t size) noexcept {
#if QUILLON_POISONS_ARENA_ROOMS
  ASAN_POISON_MEMORY_REGION(room, size);
#endif
}

inline void unpoison_room([[maybe_unused]] const void* room,
                          [[maybe_unused]] std::size_t size) noexcept {
#if QUILLON_POISONS_ARENA_ROOMS
  ASAN_UNPOISON_MEMORY_REGION(room, size);
#endif
}

// Chunked storage for token texts, for the tokens inside groups (see
// `TokenSlice` in tokens/token.hpp) and for the containers of a call
// (`ArenaAllocator` below). Nothing stored moves, and nothing is freed
// before the arena is destroyed except what `release` gives back; storing
// never allocates per string or slice (a large one gets a block of its
// own).
class TokenArena {
 public:
  // An arena whose chunks go to this thread's spare chunks when it is
  // destroyed, for the next arena of the thread to take (within a bound):
  // a program expanding macro after macro then reuses warm memory instead
  // of mapping fresh pages for every call.
  TokenArena();
  // An arena whose memory is simply freed: for arenas that may outlive the
  // thread's spare chunks (the thread's default arena, the permanent one).
  struct NoRecycling {};
  explicit TokenArena(NoRecycling) : recycles_(false) {
    poison_room(inline_chunk_, kInlineSize);
  }
  ~TokenArena();
  TokenArena(const TokenArena&) = delete;
  TokenArena& operator=(const TokenArena&) = delete;

  // Copies `bytes` into the arena and returns the copy.
  StringView store(StringView bytes);

  // Uninitialised room for `size` bytes aligned to `alignment` (a power of
  // two, at most 16). `size` is not 0.
  void* allocate(std::size_t size, std::size_t alignment);
  // Rooms of at most this many bytes always share a chunk.
  static constexpr std::size_t kLargestSharedRoom = 1024;
  // The heap chunks after the inline one: this size each until they hold
  // kEvenChunkBytes, then each twice the one before, up to kMaxChunkSize.
  // A call's peak holds at most one chunk it has barely begun: even chunks
  // keep that waste small for the typical call, which stores a few dozen
  // KB, and the doubling keeps the blocks of a large item few
  // (bench/README.md has the measurements).
  static constexpr std::size_t kChunkSize = 8 * 1024;
  static constexpr std::size_t kEvenChunkBytes = 128 * 1024;
  static constexpr std::size_t kMaxChunkSize = 64 * 1024;
  // Gives back a room of more than kLargestSharedRoom bytes that `allocate`
  // returned, where that is cheap: a room that got a block of its own (such
  // as the old storage of a growing stream), or the last room taken from
  // the current chunk. Other room stays taken until the arena goes (and is
  // poisoned where rooms are, see `poison_room`). Room of another arena is
  // left alone.
  void release(void* room, std::size_t size) noexcept;
  // Makes `room` of `size` bytes `new_size` bytes long where it is (more
  // than `size`, which is not 0), if it is the last room taken from the
  // current chunk and the chunk has the bytes it needs: a vector that grows
  // while nothing else takes room then neither copies its elements nor
  // leaves its old storage behind. Returns false, changing nothing, for any
  // other room (of an earlier chunk, a block of its own or another arena).
  bool grow_in_place(void* room, std::size_t size,
                     std::size_t new_size) noexcept {
    std::size_t more = new_size - size;
    if (!is_last_room(static_cast<const char*>(room), size) ||
        more > free_size_) {
      return false;
    }
    unpoison_room(free_, more);
    free_ += more;
    free_size_ -= more;
    stored_ += more;
    return true;
  }
  // Gives back `room` of `size` bytes that a container took: the one way
  // `ArenaAllocator` and `FlatVector` give room back. A room of more than
  // kLargestSharedRoom bytes goes to the installed arena's `release`; any
  // other room stays where it is (with the poison of `poison_given_back`).
  // The thread's default arena takes nothing back, since it may be gone
  // already when a static container is destroyed at exit.
  static void give_back(void* room, std::size_t size) noexcept;

  // Whether `byte` lies in storage of this arena.
  bool holds(const char* byte) const;

  // Bytes stored so far.
  std::size_t stored_bytes() const { return stored_; }
  // Blocks allocated from the heap so far (the first chunk is part of the
  // arena itself).
  std::size_t heap_blocks() const {
    return blocks_.size() + room_blocks_.size();
  }
  // Bytes of chunks that arenas of this thread left for the next ones.
  static std::size_t spare_bytes();

  // In builds that poison rooms: poisons `room`, which a container gave
  // back and nothing takes again, if the installed arena or this thread's
  // default arena (while it exists) holds it. Room of an arena that may be
  // gone is left alone: its memory may be the heap's again.
  static void poison_given_back(const void* room, std::size_t size) noexcept;

 private:
  static constexpr std::size_t kInlineSize = 2048;

  char* allocate_block(std::size_t size, bool dedicated);
  // Whether `start` of `size` bytes lies in the current chunk and ends
  // where its free room begins. Pointers into different objects are
  // compared as addresses.
  bool is_last_room(const char* start, std::size_t size) const noexcept {
    auto address = [](const char* p) {
      return reinterpret_cast<std::uintptr_t>(p);
    };
    return address(start) >= address(chunk_start_) &&
           address(start) + size == address(free_);
  }

  static constexpr std::size_t kMaxSpareBytes = 1024 * 1024;
  struct SpareChunks;
  static SpareChunks& spare_chunks();

  // Heap storage of one block, left uninitialised: a chunk, or one large
  // room of its own. Its owner frees it (`free_block`).
  struct Block {
    char* data;
    std::size_t size;
  };
  static Block new_block(std::size_t size);
  static void free_block(Block block) noexcept;

  // A growable array of blocks, its first few in the list itself and more
  // on the heap: the list of an arena's blocks cannot live in the arena it
  // describes, and most calls need no more than the first few. It frees
  // its own storage, not the blocks it lists.
  class BlockList {
   public:
    BlockList() noexcept = default;
    // A list in `storage`, room for `capacity` blocks, which never grows.
    BlockList(Block* storage, std::size_t capacity) noexcept
        : blocks_(storage), capacity_(capacity) {}
    ~BlockList() {
      if (on_heap_) ::operator delete(blocks_);
    }
    BlockList(const BlockList&) = delete;
    BlockList& operator=(const BlockList&) = delete;

    std::size_t size() const noexcept { return size_; }
    std::size_t capacity() const noexcept { return capacity_; }
    Block& operator[](std::size_t i) noexcept { return blocks_[i]; }
    Block& back() noexcept { return blocks_[size_ - 1]; }
    const Block* begin() const noexcept { return blocks_; }
    const Block* end() const noexcept { return blocks_ + size_; }
    // Room for `capacity` blocks (never less than there is).
    void reserve(std::size_t capacity);
    // There is room (`size() < capacity()`).
    void push_back(Block block) noexcept { blocks_[size_++] = block; }
    // Removes block `i`, putting the last one in its place.
    void remove_at(std::size_t i) noexcept { blocks_[i] = blocks_[--size_]; }

   private:
    static constexpr std::size_t kInlineBlocks = 8;
    Block inline_blocks_[kInlineBlocks];
    Block* blocks_ = inline_blocks_;
    std::size_t size_ = 0;
    std::size_t capacity_ = kInlineBlocks;
    bool on_heap_ = false;
  };

  alignas(16) char inline_chunk_[kInlineSize];
  char* chunk_start_ = inline_chunk_;
  char* free_ = inline_chunk_;
  std::size_t free_size_ = kInlineSize;
  std::size_t next_chunk_size_ = kChunkSize;
  std::size_t chunk_bytes_ = 0;  // of the heap chunks
  std::size_t stored_ = 0;
  bool recycles_ = true;
  BlockList blocks_;  // the chunks
  // The blocks of one large room each, apart from the chunks so that giving
  // a room back searches only these (a large item has thousands of chunks).
  BlockList room_blocks_;
};

// The arena that texts built from arbitrary strings, stored children and
// arena containers go to on this thread: the innermost installed one, else
// the thread's default arena (which lives as long as the thread: code that
// runs many calls outside any scope should install an arena per call).
TokenArena& current_token_arena();
// The arena of the innermost `TokenArenaScope` (or permanent lock) of this
// thread, or null outside any.
TokenArena* installed_token_arena() noexcept;

// Makes `arena` the current arena of this thread for the scope's lifetime.
// Scopes nest; the previous arena is current again afterwards.
class TokenArenaScope {
 public:
  explicit TokenArenaScope(TokenArena& arena);
  ~TokenArenaScope();
  TokenArenaScope(const TokenArenaScope&) = delete;
  TokenArenaScope& operator=(const TokenArenaScope&) = delete;

 private:
  TokenArena* previous_;
};

// Throws std::bad_alloc: the one out-of-line throw of every allocator's
// size check.
[[noreturn, gnu::cold]] void throw_bad_alloc();

// Throws a fault of the engine itself (a broken invariant, never a fault of
// the input), which the C ABI catches as a std::exception and reports as a
// failed expansion. Its message is the parts joined, kept in the exception
// object (the call's arena is gone when the boundary reads it) and cut
// after 1023 bytes.
[[noreturn, gnu::cold]] void throw_internal_fault(StringView first,
                                                  StringView second = {},
                                                  StringView third = {},
                                                  StringView fourth = {});

// An allocator for standard containers that takes storage from the arena
// current when it allocates and gives back only what the arena can take
// back cheaply (see `TokenArena::release`): the arena releases everything
// at once. A container using it must not outlive
// that arena (a call's own, or the permanent one under
// `PermanentTokenArenaLock`). Containers of values that are not trivially
// copyable use it (streams of streams, text being printed); token streams
// and lists of nodes are FlatVectors, which take and give back room the
// same way.
template <class T>
struct ArenaAllocator {
  using value_type = T;

  ArenaAllocator() noexcept = default;
  template <class U>
  ArenaAllocator(const ArenaAllocator<U>&) noexcept {}  // NOLINT: implicit

  T* allocate(std::size_t count) {
    static_assert(alignof(T) <= 16, "arena storage is aligned to 16 at most");
    if (count > SIZE_MAX / sizeof(T)) throw_bad_alloc();
    return static_cast<T*>(
        current_token_arena().allocate(count * sizeof(T), alignof(T)));
  }
  // See `TokenArena::give_back`.
  void deallocate(T* room, std::size_t count) noexcept {
    TokenArena::give_back(room, count * sizeof(T));
  }

  friend bool operator==(ArenaAllocator, ArenaAllocator) noexcept {
    return true;
  }
};

// (`ArenaVector` and `ArenaString`, the standard containers with this
// allocator, are in tokens/arena_containers.hpp, for tools and tests.)

// Makes the process's permanent arena current on this thread, holding a lock
// on it for the scope's lifetime (the compiler may expand macros on several
// threads). Text stored then lives until the process exits: it is for data
// built once per process, such as quote templates, and must not grow per
// call.
class PermanentTokenArenaLock {
 public:
  PermanentTokenArenaLock();
  ~PermanentTokenArenaLock();
  PermanentTokenArenaLock(const PermanentTokenArenaLock&) = delete;
  PermanentTokenArenaLock& operator=(const PermanentTokenArenaLock&) = delete;

 private:
  TokenArena* previous_;
};

namespace text_detail {

// A standard string or one like it (another allocator): `c_str()` gives
// its bytes.
template <class String>
concept StringLike = requires(const String& bytes) {
  bytes.data();
  bytes.size();
  requires kIsSame<decltype(bytes.c_str()), const char*>;
};

// Whatever converts to a StringView without an explicit cast.
template <class String>
concept ViewsAsString = requires(const String& bytes,
                                 void (*take)(StringView)) {
  take(bytes);
};

}  // namespace text_detail

class Text {
 public:
  constexpr Text() noexcept = default;

  // Copies `bytes` into the current arena.
  Text(StringView bytes)  // NOLINT: implicit, copies
      : Text(current_token_arena().store(bytes), Lasting{}) {}
  // A standard string (or one with another allocator), copied. A template,
  // so that the engine does not need <string>.
  template <text_detail::StringLike String>
  Text(const String& bytes)  // NOLINT: implicit, copies
      : Text(StringView(bytes.data(), bytes.size())) {}
  // Another program's string view, where StringViewConversion is
  // specialised for it (as the standard one is for tests and tools), copied.
  template <class String, class = decltype(StringViewConversion<String>::from(
                              string_view_detail::declared<const String&>()))>
  requires(!text_detail::StringLike<String>)
      Text(const String& bytes)  // NOLINT: implicit, copies
      : Text(StringViewConversion<String>::from(bytes)) {}

  // A string literal (or a constexpr array of static storage), viewed in
  // place. Arrays of automatic storage do not compile: their address is not
  // a constant.
  template <std::size_t N>
  consteval Text(const char (&literal)[N])  // NOLINT: implicit, no copy
      : data_(literal), size_(static_cast<std::uint32_t>(length_of(literal))) {}

  // A view of `bytes` without a copy: the caller guarantees that they outlive
  // every token that holds the text (see the header comment) and that they
  // are shorter than 4 GiB (arenas, the lexer and the wire format are).
  static Text lasting(StringView bytes) noexcept {
    return Text(bytes, Lasting{});
  }
  // Not of a temporary string.
  template <typename String>
  requires(!kIsReference<String> && text_detail::StringLike<String>) static Text
      lasting(String&& bytes) = delete;

  // The one-character text `c`, in static storage.
  static Text of_char(char c) noexcept;

  QUILLON_INLINE operator StringView() const noexcept { return {data_, size_}; }
  // Another program's string view, where StringViewConversion is
  // specialised for it (as the standard one is for tests and tools).
  template <class String,
            class = decltype(StringViewConversion<String>::to(StringView()))>
  operator String() const noexcept {  // NOLINT: implicit
    return StringViewConversion<String>::to(view());
  }
  QUILLON_INLINE StringView view() const noexcept { return {data_, size_}; }

  QUILLON_INLINE const char* data() const noexcept { return data_; }
  QUILLON_INLINE std::size_t size() const noexcept { return size_; }
  QUILLON_INLINE bool empty() const noexcept { return size_ == 0; }
  QUILLON_INLINE char operator[](std::size_t i) const noexcept {
    return data_[i];
  }
  char front() const noexcept { return data_[0]; }
  char back() const noexcept { return data_[size_ - 1]; }
  const char* begin() const noexcept { return data_; }
  const char* end() const noexcept { return data_ + size_; }

  bool starts_with(StringView prefix) const noexcept {
    return view().starts_with(prefix);
  }
  bool starts_with(char c) const noexcept { return view().starts_with(c); }
  bool ends_with(StringView suffix) const noexcept {
    return view().ends_with(suffix);
  }
  bool ends_with(char c) const noexcept { return view().ends_with(c); }
  std::size_t find(StringView what, std::size_t from = 0) const noexcept {
    return view().find(what, from);
  }
  std::size_t find(char c, std::size_t from = 0) const noexcept {
    return view().find(c, from);
  }
  // A part of this text, in the same storage (no copy).
  Text substr(std::size_t pos, std::size_t count = StringView::npos) const {
    return Text(view().substr(pos, count), Lasting{});
  }

  QUILLON_INLINE friend bool operator==(Text a, Text b) noexcept {
    return a.size_ == b.size_ &&
           (a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_) == 0);
  }
  // Strings, views and literals compare without becoming a Text.
  template <text_detail::ViewsAsString String>
  QUILLON_INLINE friend bool operator==(Text a, const String& b) noexcept {
    return a.view() == StringView(b);
  }
  friend bool operator<(Text a, Text b) noexcept { return a.view() < b.view(); }
  friend bool operator>(Text a, Text b) noexcept { return b.view() < a.view(); }
  friend bool operator<=(Text a, Text b) noexcept {
    return !(b.view() < a.view());
  }
  friend bool operator>=(Text a, Text b) noexcept {
    return !(a.view() < b.view());
  }

  // Writes the text to a standard stream, such as a test's failure message.
  // A template, so that the engine does not need the stream headers, and a
  // hidden friend, so that it is only found for a Text.
  template <typename Stream>
  requires requires(Stream& out, const char* data, std::ptrdiff_t size) {
    out.write(data, size);
  }
  friend Stream& operator<<(Stream& out, Text text) {
    out.write(text.data(), static_cast<std::ptrdiff_t>(text.size()));
    return out;
  }

 private:
  struct Lasting {};
  Text(StringView bytes, Lasting) noexcept
      : data_(bytes.data()), size_(static_cast<std::uint32_t>(bytes.size())) {}

  template <std::size_t N>
  static consteval std::size_t length_of(const char (&literal)[N]) {
    std::size_t n = 0;
    while (n < N && literal[n] != '\0') ++n;
    return n;
  }

  const char* data_ = nullptr;
  std::uint32_t size_ = 0;
};

}  // namespace quillon

#include "utils/text.hpp"

#include <cstdint>
// std::bad_alloc and its base std::exception, which InternalFault extends
// too (<exception> only beyond libstdc++, see boundary/abi.cpp).
#include <new>
#ifndef __GLIBCXX__
#include <exception>
#endif

// The permanent arena needs only a lock: the POSIX one where there is one,
// since <mutex> costs the unity unit that includes this file about a tenth
// of a second of parsing (it brings <chrono> and <system_error>).
#if __has_include(<pthread.h>)
#include <pthread.h>
#else
#include <mutex>
#endif

#include "utils/messages.hpp"
#include "utils/sequence.hpp"
#include "utils/traits.hpp"

namespace quillon {

// Helpers live in a named namespace: the crate build compiles every engine
// source as one translation unit.
namespace text_detail {

// The arena installed on this thread by the innermost scope, if any.
thread_local TokenArena* installed_arena = nullptr;

// Whether this thread's default arena exists, for builds that poison rooms:
// a static container destroyed at exit gives its room back after the arena
// is gone, and that room must then be left alone.
thread_local bool default_arena_alive = false;

struct DefaultArena {
  DefaultArena() {
    if constexpr (kPoisonsArenaRooms) default_arena_alive = true;
  }
  ~DefaultArena() {
    if constexpr (kPoisonsArenaRooms) default_arena_alive = false;
  }
  DefaultArena(const DefaultArena&) = delete;
  DefaultArena& operator=(const DefaultArena&) = delete;
  TokenArena arena{TokenArena::NoRecycling{}};
};

TokenArena& thread_default_arena() {
  thread_local DefaultArena default_arena;
  return default_arena.arena;
}

// Permanent text is stored under this lock; the arena itself is only ever
// reached through current_token_arena() while the lock is held.
#if __has_include(<pthread.h>)
// Statically initialised: the lock exists before any code runs.
pthread_mutex_t permanent_arena_mutex = PTHREAD_MUTEX_INITIALIZER;
void lock_permanent_arena() { pthread_mutex_lock(&permanent_arena_mutex); }
void unlock_permanent_arena() { pthread_mutex_unlock(&permanent_arena_mutex); }
#else
std::mutex& permanent_arena_mutex() {
  static std::mutex mutex;
  return mutex;
}
void lock_permanent_arena() { permanent_arena_mutex().lock(); }
void unlock_permanent_arena() { permanent_arena_mutex().unlock(); }
#endif

TokenArena& permanent_arena() {
  static TokenArena arena{TokenArena::NoRecycling{}};
  return arena;
}

// Every byte value once: the storage of one-character texts.
struct EveryChar {
  char chars[256];
};
constexpr EveryChar kEveryChar = [] {
  EveryChar every{};
  for (std::size_t i = 0; i < 256; ++i) {
    every.chars[i] = static_cast<char>(i);
  }
  return every;
}();

}  // namespace text_detail

void throw_bad_alloc() { throw std::bad_alloc(); }

namespace text_detail {

// A fault of the engine itself, its message in the object (see
// `throw_internal_fault`).
class InternalFault : public std::exception {
 public:
  explicit InternalFault(std::initializer_list<StringView> parts) noexcept {
    std::size_t size = 0;
    for (StringView part : parts) {
      std::size_t count = seq::min(part.size(), sizeof message_ - 1 - size);
      if (count != 0) std::memcpy(message_ + size, part.data(), count);
      size += count;
    }
    message_[size] = '\0';
  }
  const char* what() const noexcept override { return message_; }

 private:
  char message_[1024];
};

}  // namespace text_detail

void throw_internal_fault(StringView first, StringView second, StringView third,
                          StringView fourth) {
  throw text_detail::InternalFault({first, second, third, fourth});
}

Text Text::of_char(char c) noexcept {
  return Text::lasting(StringView(
      &text_detail::kEveryChar.chars[static_cast<unsigned char>(c)], 1));
}

StringView TokenArena::store(StringView bytes) {
  if (bytes.empty()) return {};
  if (bytes.size() > UINT32_MAX) {
    throw_internal_fault(message_text(MessageId::TokenTextTooLong));
  }
  char* copy = static_cast<char*>(allocate(bytes.size(), 1));
  std::memcpy(copy, bytes.data(), bytes.size());
  return {copy, bytes.size()};
}

void* TokenArena::allocate(std::size_t size, std::size_t alignment) {
  std::size_t padding =
      (alignment - reinterpret_cast<std::uintptr_t>(free_) % alignment) %
      alignment;
  char* room = nullptr;
  if (padding + size <= free_size_) {
    room = free_ + padding;
    free_ += padding + size;
    free_size_ -= padding + size;
  } else if (size > kLargestSharedRoom) {
    // A large request that does not fit gets a block of its own, of its
    // exact size, rather than starting a chunk: a call's peak then holds no
    // fresh chunk begun for one room (the wire indexes and the output, say).
    // The current chunk keeps its free room for what comes after it. Blocks
    // are aligned for any type.
    room = allocate_block(size, true);
  } else {
    free_ = allocate_block(next_chunk_size_, false);
    chunk_start_ = free_;
    free_size_ = next_chunk_size_;
    chunk_bytes_ += free_size_;
    if (chunk_bytes_ >= kEvenChunkBytes) {
      next_chunk_size_ = seq::min(2 * next_chunk_size_, kMaxChunkSize);
    }
    // A fresh chunk is free room all through (a spare one already is).
    poison_room(free_, free_size_);
    room = free_;
    free_ += size;
    free_size_ -= size;
  }
  unpoison_room(room, size);
  stored_ += size;
  return room;
}

void TokenArena::release(void* room, std::size_t size) noexcept {
  char* start = static_cast<char*>(room);
  // Room that ends where the current chunk's free room begins, and starts
  // inside the chunk, is this arena's.
  if (is_last_room(start, size)) {
    free_ = start;
    free_size_ += size;
    poison_room(start, size);
    return;
  }
  if (size > kLargestSharedRoom) {
    // The most recent first: a growing vector gives back its last room.
    for (std::size_t i = room_blocks_.size(); i-- > 0;) {
      if (room_blocks_[i].data == start) {
        free_block(room_blocks_[i]);
        room_blocks_.remove_at(i);
        return;
      }
    }
  }
  // Room that stays taken until the arena goes, which nothing may read any
  // more.
  if constexpr (kPoisonsArenaRooms) {
    if (holds(start)) poison_room(start, size);
  }
}

void TokenArena::give_back(void* room, std::size_t size) noexcept {
  // Small room stays where it is (poisoned where rooms are): most of it is
  // not the chunk's last room, and checking costs more than the rest ever
  // saves.
  TokenArena* installed = text_detail::installed_arena;
  if (size > kLargestSharedRoom && installed != nullptr) {
    installed->release(room, size);
  } else if constexpr (kPoisonsArenaRooms) {
    poison_given_back(room, size);
  }
}

void TokenArena::poison_given_back(const void* room,
                                   std::size_t size) noexcept {
  if constexpr (kPoisonsArenaRooms) {
    const char* start = static_cast<const char*>(room);
    TokenArena* installed = text_detail::installed_arena;
    if (installed != nullptr && installed->holds(start)) {
      poison_room(room, size);
    } else if (text_detail::default_arena_alive &&
               text_detail::thread_default_arena().holds(start)) {
      poison_room(room, size);
    }
  }
}

// The global allocation functions, so that a program which replaces them
// (to count or to refuse allocations) sees the arena's blocks too.
TokenArena::Block TokenArena::new_block(std::size_t size) {
  return {static_cast<char*>(::operator new(size)), size};
}

// A chunk may be poisoned (free room, or spare); it goes back to the heap as
// the heap handed it out. The sanitizer does not need this (its heap marks
// the block freed, and clears the marks when it hands the memory out again,
// small blocks and mapped ones alike), but then no poison of ours ever
// lies on memory the heap owns.
void TokenArena::free_block(Block block) noexcept {
  unpoison_room(block.data, block.size);
  ::operator delete(block.data);
}

void TokenArena::BlockList::reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  if (capacity > SIZE_MAX / sizeof(Block)) throw_bad_alloc();
  Block* grown = static_cast<Block*>(::operator new(capacity * sizeof(Block)));
  if (size_ != 0) std::memcpy(grown, blocks_, size_ * sizeof(Block));
  if (on_heap_) ::operator delete(blocks_);
  blocks_ = grown;
  on_heap_ = true;
  capacity_ = capacity;
}

// The list has room for more chunks than the bound lets in, and all of it
// in the thread's own storage, so that an arena's destructor never
// allocates and a call allocates nothing for it.
struct TokenArena::SpareChunks {
  SpareChunks() noexcept = default;
  ~SpareChunks() {
    for (const Block& block : chunks) free_block(block);
  }
  SpareChunks(const SpareChunks&) = delete;
  SpareChunks& operator=(const SpareChunks&) = delete;
  Block storage[kMaxSpareBytes / kChunkSize];
  BlockList chunks{storage, kMaxSpareBytes / kChunkSize};
  std::size_t bytes = 0;
};

TokenArena::SpareChunks& TokenArena::spare_chunks() {
  thread_local SpareChunks spare;
  return spare;
}

std::size_t TokenArena::spare_bytes() { return spare_chunks().bytes; }

// Reaching the spare chunks here constructs them before the arena, so they
// are destroyed after it on this thread.
TokenArena::TokenArena() {
  spare_chunks();
  poison_room(inline_chunk_, kInlineSize);
}

TokenArena::~TokenArena() {
  // The inline chunk is the arena object's own storage, which its owner may
  // use for something else next.
  unpoison_room(inline_chunk_, kInlineSize);
  for (const Block& block : room_blocks_) free_block(block);
  SpareChunks* spare = recycles_ ? &spare_chunks() : nullptr;
  for (const Block& block : blocks_) {
    if (spare == nullptr || spare->bytes + block.size > kMaxSpareBytes ||
        spare->chunks.size() == spare->chunks.capacity()) {
      free_block(block);
      continue;
    }
    spare->bytes += block.size;
    // Spare until a later arena hands it out room by room.
    poison_room(block.data, block.size);
    spare->chunks.push_back(block);
  }
}

char* TokenArena::allocate_block(std::size_t size, bool dedicated) {
  // A few blocks cover most calls; each list of them is allocated once.
  BlockList& list = dedicated ? room_blocks_ : blocks_;
  if (list.size() == list.capacity()) {
    list.reserve(seq::max<std::size_t>(8, 2 * list.size()));
  }
  if (!dedicated && recycles_) {
    SpareChunks& spare = spare_chunks();
    for (std::size_t i = spare.chunks.size(); i-- > 0;) {
      if (spare.chunks[i].size != size) continue;
      list.push_back(spare.chunks[i]);
      spare.chunks.remove_at(i);
      spare.bytes -= size;
      return list.back().data;
    }
  }
  list.push_back(new_block(size));
  return list.back().data;
}

bool TokenArena::holds(const char* byte) const {
  // Pointers into different objects are compared as addresses.
  auto address = [](const char* p) {
    return reinterpret_cast<std::uintptr_t>(p);
  };
  auto within = [&](const char* start, std::size_t size) {
    return address(byte) >= address(start) &&
           address(byte) < address(start) + size;
  };
  if (within(inline_chunk_, kInlineSize)) return true;
  for (const Block& block : blocks_) {
    if (within(block.data, block.size)) return true;
  }
  for (const Block& block : room_blocks_) {
    if (within(block.data, block.size)) return true;
  }
  return false;
}

TokenArena* installed_token_arena() noexcept {
  return text_detail::installed_arena;
}

TokenArena& current_token_arena() {
  TokenArena* arena = text_detail::installed_arena;
  return arena ? *arena : text_detail::thread_default_arena();
}

TokenArenaScope::TokenArenaScope(TokenArena& arena)
    : previous_(text_detail::installed_arena) {
  text_detail::installed_arena = &arena;
}

TokenArenaScope::~TokenArenaScope() {
  text_detail::installed_arena = previous_;
}

PermanentTokenArenaLock::PermanentTokenArenaLock() {
  text_detail::lock_permanent_arena();
  previous_ = text_detail::installed_arena;
  text_detail::installed_arena = &text_detail::permanent_arena();
}

PermanentTokenArenaLock::~PermanentTokenArenaLock() {
  text_detail::installed_arena = previous_;
  text_detail::unlock_permanent_arena();
}

}  // namespace quillon

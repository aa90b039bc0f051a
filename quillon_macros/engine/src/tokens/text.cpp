#include "tokens/text.hpp"

#include <array>
#include <cstdint>
#include <mutex>
#include <new>
#include <stdexcept>

#include "utils/sequence.hpp"

namespace quillon {

// Helpers live in a named namespace: the crate build compiles every engine
// source as one translation unit.
namespace text_detail {

// The arena installed on this thread by the innermost scope, if any.
thread_local TokenArena* installed_arena = nullptr;

TokenArena& thread_default_arena() {
  thread_local TokenArena arena;
  return arena;
}

// Permanent text is stored under this lock; the arena itself is only ever
// reached through current_token_arena() while the lock is held.
std::mutex& permanent_arena_mutex() {
  static std::mutex mutex;
  return mutex;
}

TokenArena& permanent_arena() {
  static TokenArena arena;
  return arena;
}

// Every byte value once: the storage of one-character texts.
constexpr std::array<char, 256> kEveryChar = [] {
  std::array<char, 256> chars{};
  for (std::size_t i = 0; i < chars.size(); ++i) {
    chars[i] = static_cast<char>(i);
  }
  return chars;
}();

}  // namespace text_detail

Text Text::of_char(char c) noexcept {
  return Text::lasting(std::string_view(
      &text_detail::kEveryChar[static_cast<unsigned char>(c)], 1));
}

std::string_view TokenArena::store(std::string_view bytes) {
  if (bytes.empty()) return {};
  if (bytes.size() > UINT32_MAX) {
    throw std::length_error("token text longer than 4 GiB");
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
  } else if (size > next_chunk_size_ / 4) {
    // A large request gets a block of its own; the current chunk keeps its
    // free room for what comes after it. Blocks are aligned for any type.
    room = allocate_block(size);
  } else {
    free_ = allocate_block(next_chunk_size_);
    free_size_ = next_chunk_size_;
    next_chunk_size_ = seq::min(2 * next_chunk_size_, kMaxChunkSize);
    room = free_;
    free_ += size;
    free_size_ -= size;
  }
  stored_ += size;
  return room;
}

// The global allocation functions, so that a program which replaces them
// (to count or to refuse allocations) sees the arena's blocks too.
TokenArena::Block::Block(std::size_t size)
    : data_(static_cast<char*>(::operator new(size))), size_(size) {}

TokenArena::Block::~Block() { ::operator delete(data_); }

char* TokenArena::allocate_block(std::size_t size) {
  // A few blocks cover most calls; the list of them is allocated once.
  if (blocks_.size() == blocks_.capacity()) {
    blocks_.reserve(seq::max<std::size_t>(8, 2 * blocks_.size()));
  }
  blocks_.emplace_back(size);
  return blocks_.back().data();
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
    if (within(block.data(), block.size())) return true;
  }
  return false;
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
  text_detail::permanent_arena_mutex().lock();
  previous_ = text_detail::installed_arena;
  text_detail::installed_arena = &text_detail::permanent_arena();
}

PermanentTokenArenaLock::~PermanentTokenArenaLock() {
  text_detail::installed_arena = previous_;
  text_detail::permanent_arena_mutex().unlock();
}

}  // namespace quillon

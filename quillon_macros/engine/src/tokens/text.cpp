#include "tokens/text.hpp"

#include <array>
#include <cstdint>
#include <mutex>
#include <stdexcept>

#include "utils/sequence.hpp"

namespace quillon {

// Helpers live in a named namespace: the crate build compiles every engine
// source as one translation unit.
namespace text_detail {

// The arena installed on this thread by the innermost scope, if any.
thread_local TextArena* installed_arena = nullptr;

TextArena& thread_default_arena() {
  thread_local TextArena arena;
  return arena;
}

// Permanent text is stored under this lock; the arena itself is only ever
// reached through current_text_arena() while the lock is held.
std::mutex& permanent_arena_mutex() {
  static std::mutex mutex;
  return mutex;
}

TextArena& permanent_arena() {
  static TextArena arena;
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

std::string_view TextArena::store(std::string_view bytes) {
  if (bytes.empty()) return {};
  if (bytes.size() > UINT32_MAX) {
    throw std::length_error("token text longer than 4 GiB");
  }
  char* copy = nullptr;
  if (bytes.size() <= free_size_) {
    copy = free_;
    free_ += bytes.size();
    free_size_ -= bytes.size();
  } else if (bytes.size() > next_chunk_size_ / 4) {
    // A large text gets a block of its own; the current chunk keeps its
    // free room for the texts after it.
    copy = allocate_block(bytes.size());
  } else {
    free_ = allocate_block(next_chunk_size_);
    free_size_ = next_chunk_size_;
    next_chunk_size_ = seq::min(2 * next_chunk_size_, kMaxChunkSize);
    copy = free_;
    free_ += bytes.size();
    free_size_ -= bytes.size();
  }
  std::memcpy(copy, bytes.data(), bytes.size());
  stored_ += bytes.size();
  return {copy, bytes.size()};
}

char* TextArena::allocate_block(std::size_t size) {
  // A few blocks cover most calls; the list of them is allocated once.
  if (blocks_.size() == blocks_.capacity()) {
    blocks_.reserve(seq::max<std::size_t>(8, 2 * blocks_.size()));
  }
  blocks_.emplace_back(size);
  return blocks_.back().data();
}

bool TextArena::holds(const char* byte) const {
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

TextArena& current_text_arena() {
  TextArena* arena = text_detail::installed_arena;
  return arena ? *arena : text_detail::thread_default_arena();
}

TextArenaScope::TextArenaScope(TextArena& arena)
    : previous_(text_detail::installed_arena) {
  text_detail::installed_arena = &arena;
}

TextArenaScope::~TextArenaScope() { text_detail::installed_arena = previous_; }

PermanentTextArenaLock::PermanentTextArenaLock() {
  text_detail::permanent_arena_mutex().lock();
  previous_ = text_detail::installed_arena;
  text_detail::installed_arena = &text_detail::permanent_arena();
}

PermanentTextArenaLock::~PermanentTextArenaLock() {
  text_detail::installed_arena = previous_;
  text_detail::permanent_arena_mutex().unlock();
}

}  // namespace quillon

#include "utils/flat_vector.hpp"

namespace quillon::flat_vector_detail {

void* allocate(std::size_t capacity, std::size_t element_size,
               std::size_t alignment) {
  return current_token_arena().allocate(capacity * element_size, alignment);
}

void release(void* data, std::size_t capacity,
             std::size_t element_size) noexcept {
  TokenArena::give_back(data, capacity * element_size);
}

void* grow(void* data, std::size_t size, std::size_t& capacity,
           std::size_t needed, std::size_t element_size,
           std::size_t alignment) {
  // Sizes and capacities are kept in 32 bits.
  constexpr std::size_t kMost = UINT32_MAX;
  if (needed > kMost || needed > SIZE_MAX / element_size) {
    throw std::bad_alloc();
  }
  // Twice the elements held (not the room reserved), at least four and at
  // least 64 bytes: short texts and lists then need no second growth.
  std::size_t doubled = size < kMost / 2 ? 2 * size : kMost;
  std::size_t least = 64 / element_size < 4 ? 4 : 64 / element_size;
  std::size_t grown = needed > doubled  ? needed
                      : doubled < least ? least
                                        : doubled;
  // Storage that is the last room of the arena's current chunk grows where
  // it is, while the chunk has room: nothing is copied or left behind.
  if (data != nullptr &&
      current_token_arena().grow_in_place(data, capacity * element_size,
                                          grown * element_size)) {
    capacity = grown;
    return data;
  }
  void* room = allocate(grown, element_size, alignment);
  if (size != 0) std::memcpy(room, data, size * element_size);
  if (data) release(data, capacity, element_size);
  capacity = grown;
  return room;
}

}  // namespace quillon::flat_vector_detail

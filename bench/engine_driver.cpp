// Calls the engine's C ABI on one item read from files, as the macro crate
// would, and reports what one call costs: heap allocations, bytes allocated,
// peak heap in use above what was in use before the call, and wall time.
//
//   engine_driver ARGS_FILE ITEM_FILE MACRO_ID RUNS
//
// prints one line: "allocations BYTES_ALLOCATED PEAK_BYTES OUTPUT_BYTES
// MIN_NS MEDIAN_NS LATER_PEAK_BYTES" (times and the later peak 0 when RUNS
// is 0: the one counted call only, for instruction counts). PEAK_BYTES is
// the first call's; LATER_PEAK_BYTES is the most in use during the timed
// calls above what was in use before the first one, so it counts the
// chunks the thread keeps between calls (at most 1 MiB) as in use. The heap is counted by replacing the global operator
// new and delete, which every standard container of the engine goes through.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <vector>

#include "boundary/abi.h"

namespace {

struct HeapCounter {
  bool counting = false;
  std::size_t allocations = 0;
  std::size_t bytes_allocated = 0;
  std::size_t live = 0;
  std::size_t peak = 0;
};

HeapCounter heap;

// Every block carries its size in a header of one maximal alignment, so
// that an unsized delete can take it off the live count.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* allocate(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  if (heap.counting) {
    ++heap.allocations;
    heap.bytes_allocated += size;
  }
  heap.live += size;
  heap.peak = std::max(heap.peak, heap.live);
  return static_cast<char*>(block) + kHeader;
}

void release(void* pointer) noexcept {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - kHeader;
  heap.live -= *static_cast<std::size_t*>(block);
  std::free(block);
}

std::vector<std::uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path);
    std::exit(2);
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t output_bytes = 0;

void count_output(void*, const std::uint8_t*, std::size_t size) {
  output_bytes += size;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept {
  release(pointer);
}

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr,
                 "usage: engine_driver ARGS_FILE ITEM_FILE MACRO_ID RUNS\n");
    return 2;
  }
  const std::vector<std::uint8_t> args = read_file(argv[1]);
  const std::vector<std::uint8_t> item = read_file(argv[2]);
  const auto macro_id =
      static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
  const long runs = std::max(0L, std::strtol(argv[4], nullptr, 10));

  auto call = [&] {
    output_bytes = 0;
    return quillon_expand(macro_id, args.data(), args.size(), item.data(),
                          item.size(), count_output, nullptr);
  };

  // The first call is counted: nothing the engine keeps between calls (it
  // keeps nothing) can hide an allocation.
  std::vector<long long> times;
  times.reserve(static_cast<std::size_t>(runs));
  heap.counting = true;
  heap.peak = heap.live;
  const std::size_t live_before = heap.live;
  const int status = call();
  heap.counting = false;
  const std::size_t first_peak = heap.peak - live_before;
  if (status != 0) {
    std::fprintf(stderr, "the engine reported an internal fault\n");
    return 1;
  }

  heap.peak = heap.live;
  for (long run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    call();
    const auto end = std::chrono::steady_clock::now();
    times.push_back(
        std::chrono::duration_cast<std::chrono::nanoseconds>(end - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  const long long fastest = times.empty() ? 0 : times.front();
  const long long median = times.empty() ? 0 : times[times.size() / 2];
  const std::size_t later_peak = runs == 0 ? 0 : heap.peak - live_before;
  std::printf("%zu %zu %zu %zu %lld %lld %zu\n", heap.allocations,
              heap.bytes_allocated, first_peak, output_bytes, fastest, median,
              later_peak);
  return 0;
}

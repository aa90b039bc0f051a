// The boundary under memory exhaustion: once the engine runs out of memory,
// every further allocation fails too, and the fault must still reach the
// host. This binary replaces the global operator new so that allocations can
// be refused; it holds only this test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "boundary/boundary.hpp"
#include "boundary/wire.hpp"
#include "macros/entries.hpp"
#include "testing/test_support.hpp"
#include "tools/expansion.hpp"

namespace {

bool refuse_allocations = false;

}  // namespace

void* operator new(std::size_t size) {
  if (refuse_allocations) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace quillon {
namespace {

constexpr const char* kFaultMessage =
    "ran out of memory while expanding the item, after the work was done";

// Runs the real expansion, then exhausts memory and fails with a message
// too long for a small-string buffer, so copying it would allocate.
Expansion expand_until_memory_runs_out(MacroId id, TokenSlice args,
                                       TokenSlice item, ItemSpans spans) {
  Expansion output = expand_macro(id, args, item, spans);
  const std::runtime_error fault(kFaultMessage);
  refuse_allocations = true;
  throw fault;
}

struct Answer {
  int calls = 0;
  bool allocations_refused = false;
  char text[128] = {};
};

// Looks at the message while allocations are still refused, into a fixed
// buffer.
void record(void* context, const std::uint8_t* data, std::size_t size) {
  auto* answer = static_cast<Answer*>(context);
  ++answer->calls;
  answer->allocations_refused = refuse_allocations;
  std::memcpy(answer->text, data,
              size < sizeof answer->text ? size : sizeof answer->text - 1);
}

TEST(AbiOutOfMemory, TheFaultIsReportedWithoutAllocating) {
  FlatVector<std::uint8_t> item;
  encode_tokens(testing::tokens_of("struct S { a: Option<u8> }"), InputIndex{},
                item);
  Answer answer;
  std::int32_t status = expand_at_boundary(
      expand_until_memory_runs_out,
      static_cast<std::uint32_t>(MacroId::SkipSerializingNone), nullptr, 0,
      item.data(), item.size(), record, &answer);
  refuse_allocations = false;
  EXPECT_EQ(status, 1);
  EXPECT_EQ(answer.calls, 1);
  EXPECT_TRUE(answer.allocations_refused);
  EXPECT_STREQ(answer.text, kFaultMessage);
}

}  // namespace
}  // namespace quillon

/* The engine's C ABI, the only way in from the proc-macro crate.
 *
 * quillon_expand decodes the two token buffers (see wire.hpp), runs the macro
 * `macro_id` (its id in macros/macro_ids.def, the table the proc-macro crate
 * takes its ids from too) and calls `sink` exactly once:
 *   - returning 0, with the encoded output tokens;
 *   - returning 1, with a UTF-8 message describing an internal fault (an
 *     exception, a malformed buffer, an unknown macro id). The caller turns
 *     it into a panic so the compiler reports a failed expansion.
 * The input buffers must stay valid and unchanged until quillon_expand
 * returns (the engine's tokens view their texts in them) and are not used
 * afterwards. The bytes passed to `sink` are valid only during that call.
 * Nothing unwinds across this function, and reporting a fault allocates
 * nothing, so running out of memory is reported like any other fault. */
#ifndef QUILLON_ABI_H
#define QUILLON_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define QUILLON_NOEXCEPT noexcept
extern "C" {
#else
#define QUILLON_NOEXCEPT
#endif

typedef void (*quillon_sink)(void* context, const uint8_t* data, size_t size);

int32_t quillon_expand(uint32_t macro_id, const uint8_t* args, size_t args_size,
                       const uint8_t* item, size_t item_size, quillon_sink sink,
                       void* context) QUILLON_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif

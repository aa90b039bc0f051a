/* The expander's command line as a function, for programs that embed it.
 *
 * quillon_expand_command runs `quillon-expand` on argv (argv[0] is the
 * program name) and returns its exit status: 0 expanded, 1 compile errors,
 * 2 usage or input error, 3 internal fault. The expanded source goes to
 * `output.write`, called at most once; messages go to stderr. */
#ifndef QUILLON_EXPAND_H
#define QUILLON_EXPAND_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct quillon_expand_output {
  void* context;
  void (*write)(void* context, const char* data, size_t size);
} quillon_expand_output;

int quillon_expand_command(int argc, char** argv, quillon_expand_output output);

#ifdef __cplusplus
}
#endif

#endif

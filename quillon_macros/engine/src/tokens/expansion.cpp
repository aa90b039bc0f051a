/*
 * Moves a walk of the input item past the tokens a splice replaces, and raises the fault for
 * splices that match nothing.
 */
#include "tokens/expansion.hpp"

#include "utils/text.hpp"

namespace quillon {

std::size_t skip_replaced_tokens(TokenSlice tokens, std::size_t i,
                                 const Splice& splice) {
  while (i < tokens.size() && tokens[i].span != splice.last) ++i;
  if (i == tokens.size()) splice_names_no_token();
  return i + 1;
}

void splice_names_no_token() {
  throw_internal_fault("splice names no token of the item");
}

}  // namespace quillon

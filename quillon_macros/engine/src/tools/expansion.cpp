/*
 * Applies an expansion's splices to the item they were made for, giving one token stream. Each
 * macro wrapper checks the item's span ids, passes the verdict to the overload that returns an
 * expansion, then walks that same item. A single cursor over the splices is shared by the whole
 * recursive walk, so splices must come in the order the walk meets their tokens.
 */
#include "tools/expansion.hpp"

#include <algorithm>
#include <vector>

#include "utils/text.hpp"

namespace quillon {
namespace {

// Input streams nest at most kMaxNesting deep.
void collect_spans(TokenSlice tokens, std::vector<SpanId>& spans) {
  for (const TokenTree& t : tokens) {
    spans.push_back(t.span);
    if (t.is_group()) collect_spans(t.children, spans);
  }
}

void append_spliced(TokenSlice tokens, PendingSplices& splices,
                    TokenStream& out) {
  std::size_t i = 0;
  while (i < tokens.size()) {
    const TokenTree& t = tokens[i];
    if (splices.at(t)) {
      // The cursor advances before any descent, so a group's children are tested against the
      // following splice. Unless the splice replaces, t itself follows the inserted tokens.
      const Splice& splice = *splices.next++;
      out.insert(out.end(), splice.tokens.begin(), splice.tokens.end());
      if (splice.replaces()) {
        i = skip_replaced_tokens(tokens, i, splice);
        continue;
      }
    }
    // With no splice pending, a group is pushed whole and keeps its stored children.
    if (t.is_group() && splices.next != splices.end) {
      std::size_t first = out.size();
      append_spliced(t.children, splices, out);
      fold_into_group(out, first, t);
    } else {
      out.push_back(t);
    }
    ++i;
  }
}

}  // namespace

ItemSpans item_spans_of(TokenSlice item) {
  std::vector<SpanId> spans;
  collect_spans(item, spans);
  // Sorting puts duplicates side by side: ids 4, 2, 4 become 2, 4, 4 and give Shared.
  std::sort(spans.begin(), spans.end());
  bool unique = std::adjacent_find(spans.begin(), spans.end()) == spans.end();
  if (!unique || (!spans.empty() && spans.front() == kCallSite)) {
    return ItemSpans::Shared;
  }
  return ItemSpans::Unique;
}

TokenStream expansion_tokens(const Expansion& expansion, TokenSlice item) {
  TokenStream out;
  if (expansion.keeps_item) {
    PendingSplices splices{expansion.splices.begin(), expansion.splices.end()};
    append_spliced(item, splices, out);
    if (splices.next != splices.end) splice_names_no_token();
  }
  out.insert(out.end(), expansion.tokens.begin(), expansion.tokens.end());
  return out;
}

TokenStream expand_macro(MacroId id, TokenSlice args, TokenSlice item) {
  return expansion_tokens(expand_macro(id, args, item, item_spans_of(item)),
                          item);
}

TokenStream skip_serializing_none(TokenSlice args, TokenSlice item) {
  return expansion_tokens(
      skip_serializing_none(args, item, item_spans_of(item)), item);
}

TokenStream serde_as(TokenSlice args, TokenSlice item) {
  return expansion_tokens(serde_as(args, item, item_spans_of(item)), item);
}

TokenStream apply(TokenSlice args, TokenSlice item) {
  return expansion_tokens(apply(args, item, item_spans_of(item)), item);
}

}  // namespace quillon

// The keys of a field's `#[quillon(...)]`, and the warning for a key that no
// quillon macro reads.
//
// `apply` reads `#[quillon(skip_apply)]` on a field; nothing else reads a
// field's `#[quillon(...)]`, and the consume derive keeps the attribute inert
// whatever it holds, so a misspelt key would pass without a word. Each key
// that no macro reads gets a warning at the key, with the nearest known key
// suggested the way the option readers suggest. Like the placement warning
// (macros/placement.hpp) it is the use of a deprecated function, here named
// `unknown_quillon_key` and spanned at the key. The reading of the opt-out is
// unchanged: the key is ignored.
//
// The macros that walk with `serde_as` options (`apply`, `serde_as`) check
// the keys, and only on an item that does not yet carry the consume derive,
// which the first of them appends: however many of them run on one item,
// and in whatever order, one of them warns, once per key. An `apply` that
// runs a `serde_as` in the same call checks the keys once.
// `skip_serializing_none` reads no `quillon` key and does not check them.
#pragma once

#include "syntax/ast.hpp"

namespace quillon {

// A key that no quillon macro reads: the warning's text and where it stands.
struct UnknownQuillonKey {
  Text message;
  SpanId at = kCallSite;
};

// Whether one of the item's `derive` attributes names the consume derive, as
// the first macro that walked the item with `serde_as` options left it.
bool carries_consume_derive(NodeList<Attribute> item_attrs);

// Appends to `out` every key of the field's `#[quillon(...)]` attributes,
// written or held in `cfg_attr`, that is not a known field key, in source
// order. A known key written with a list (`skip_apply(...)`), which the
// readers do not take, is reported too, and so is a literal among the keys:
// such a list is not read at all. Lists that do not parse as meta items are
// skipped, as the readers skip them.
void find_unknown_quillon_keys(const Field& field,
                               FlatVector<UnknownQuillonKey>& out);

// Appends one warning block per key to `out`.
void append_unknown_quillon_key_warnings(
    TokenStream& out, const FlatVector<UnknownQuillonKey>& keys);

}  // namespace quillon

// Operations on conversion types written in `#[serde_as(...)]`: replacing the
// placeholder `_` and searching for a type by name.
//
// Both visit the same positions: the type arguments and the parenthesised
// inputs and output of a path's last segment, and the inner types of arrays,
// slices, tuples, references, pointers, parentheses and invisible groups.
// Earlier path segments, qualified selves, associated bindings, bare
// functions, trait objects, `impl` types and type macros are left alone.
#pragma once

#include "syntax/ast.hpp"
#include "tokens/token.hpp"

namespace quillon {

// Replaces every `_` of `type` in a visited position by a copy of
// `replacement`. Everything else keeps its tokens and spans.
void replace_infer_type_in_place(Type& type, const Type& replacement);

// Whether a visited position of `type` holds a path whose last segment is
// named `name` (compared by text, spans ignored).
bool has_type_embedded(const Type& type, const TokenTree& name);

}  // namespace quillon

// The code generators of the string-conversion derives. Both take the parsed
// type (its where clause is extended in place) and the runtime library path
// that every generated path starts with, and cannot fail.
#pragma once

#include "syntax/ast.hpp"
#include "tokens/token.hpp"

namespace quillon {

// `impl<'de, ...> <path>::serde::Deserialize<'de> for Name<...>` parsing the
// type from a string (or UTF-8 bytes) through its `FromStr`.
TokenStream deserialize_fromstr(DeriveInput input, const Path& quillon_path);

// `impl<...> <path>::serde::Serialize for Name<...>` writing the type's
// `Display` form.
TokenStream serialize_display(DeriveInput input, const Path& quillon_path);

}  // namespace quillon

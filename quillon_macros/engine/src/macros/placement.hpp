// The warning for `serde_as`, `apply` or `skip_serializing_none` written
// below `#[derive(...)]`.
//
// The compiler runs the attributes of an item from the top down, and a
// derive sees the item as it stands when its turn comes. Written below the
// derive, these macros rewrite fields that the derive has already read, and
// the program compiles without the conversion. Stable procedural macros
// cannot emit warnings of their own, so the warning is the use of a
// deprecated item in generated code, spanned at the call site (the macro's
// attribute):
//
//   const _: () = {
//       #[deprecated(note = "MESSAGE")]
//       const fn misplaced_serde_as() {}
//       misplaced_serde_as();
//   };
#pragma once

#include "diagnostics/diagnostic.hpp"
#include "syntax/ast.hpp"
#include "utils/string_view.hpp"

namespace quillon {

// Whether the item's remaining attributes show that its derives have already
// run: no `derive` attribute (other than quillon's consume derive), and
// nothing that may still bring one: only doc comments, lint levels, `repr`,
// `non_exhaustive`, `must_use`, `deprecated`, `cfg`, tool attributes
// (`rustfmt::`, `clippy::`) and the attributes of serde and quillon. A
// `cfg_attr`, or any attribute macro unknown here, may add a derive.
//
// The compiler expands an item's `cfg` and `cfg_attr` attributes, wherever
// they stand, before it runs an attribute macro on it: under
// `#[cfg_attr(feature = "x", derive(Serialize))]` the macro sees
// `#[derive(Serialize)]` when the feature is on and nothing when it is off,
// the same item as below a derive that has already run. The warning's text
// (utils/messages.def) is therefore true of both: no derive follows the
// macro in this configuration.
bool derives_already_ran(NodeList<Attribute> item_attrs);

// Whether the field attribute `attr`, added below the derive, is one the
// derive would have had to read: false for the compiler's own (doc comments,
// lint levels, `cfg`), tool attributes, `serde_as` and `quillon`, which
// quillon's macros read (a `serde_as` that runs later reports its own
// placement), and `cfg_attr`, which may hold nothing in a build where the
// derive is configured out as well. So is every attribute that `serde_as`
// generates under a `cfg_attr` condition.
bool derive_reads_field_attribute(const Attribute& attr);

// Appends the warning block for the macro `macro_name` (`serde_as`, `apply`,
// `skip_serializing_none`) with call-site spans.
void append_placement_warning(TokenStream& out, StringView macro_name,
                              StringView message);

// Appends a warning block of the same shape whose function is `function`
// (a name that `placement_warnings_in` knows) and whose two uses of that name
// carry `at`: the compiler reports the use of a deprecated function at the
// name in the call, so the warning stands at `at`. The other tokens carry the
// call-site span.
void append_warning_at(TokenStream& out, StringView function,
                       StringView message, SpanId at);

// How the warning function's name starts (`misplaced_serde_as`); tools find
// the warnings by it (tools/recognise.hpp).
inline constexpr StringView kPlacementWarningPrefix = "misplaced_";
// The other warnings' functions, which tools find by name too
// (macros/quillon_keys.cpp).
inline constexpr StringView kUnknownQuillonKeyWarning = "unknown_quillon_key";

}  // namespace quillon

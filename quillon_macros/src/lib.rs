//! Procedural macros of quillon. Use them through the `quillon` crate.
//!
//! The macro logic lives in a C++ engine compiled by `build.rs`. Each macro
//! below only converts the compiler's token streams into the engine's wire
//! format, calls the engine and converts its answer back (see `bridge`).

extern crate proc_macro;

mod bridge;
mod wire;

use proc_macro::TokenStream;

/// Adds `#[serde(skip_serializing_if = "Option::is_none")]` to every field
/// whose type is written as an `Option`, unless the field carries
/// `#[serialize_always]` or already names `skip_serializing_if`.
#[proc_macro_attribute]
pub fn skip_serializing_none(args: TokenStream, item: TokenStream) -> TokenStream {
    bridge::expand_attribute(bridge::MacroId::SkipSerializingNone, args, item)
}

/// Turns the field annotations `#[serde_as(as = "...")]`,
/// `deserialize_as` and `serialize_as` into serde's `with`,
/// `deserialize_with` and `serialize_with` attributes.
#[proc_macro_attribute]
pub fn serde_as(args: TokenStream, item: TokenStream) -> TokenStream {
    bridge::expand_attribute(bridge::MacroId::SerdeAs, args, item)
}

/// Implements `Deserialize` by parsing the type from a string with `FromStr`.
#[proc_macro_derive(DeserializeFromStr, attributes(quillon))]
pub fn derive_deserialize_fromstr(item: TokenStream) -> TokenStream {
    bridge::expand_derive(bridge::MacroId::DeserializeFromStr, item)
}

/// Implements `Serialize` by writing the type's `Display` form as a string.
#[proc_macro_derive(SerializeDisplay, attributes(quillon))]
pub fn derive_serialize_display(item: TokenStream) -> TokenStream {
    bridge::expand_derive(bridge::MacroId::SerializeDisplay, item)
}

/// Produces nothing. It declares `serde_as` and `quillon` as helper
/// attributes, so that those left on an item rewritten by `serde_as` or
/// `apply` are inert.
#[doc(hidden)]
#[proc_macro_derive(__private_consume_serde_as_attributes, attributes(serde_as, quillon))]
pub fn __private_consume_serde_as_attributes(_item: TokenStream) -> TokenStream {
    // Nothing to compute: the derive exists for its helper attributes, so the
    // item is not even handed to the engine.
    TokenStream::new()
}

/// Copies attribute lists onto every field whose type matches a pattern:
/// `#[apply(Option => #[serde(default)], Vec<_> => #[serde(skip)])]`.
#[proc_macro_attribute]
pub fn apply(args: TokenStream, item: TokenStream) -> TokenStream {
    bridge::expand_attribute(bridge::MacroId::Apply, args, item)
}

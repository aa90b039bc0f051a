//! Procedural macros of quillon. Use them through the `quillon` crate, which
//! re-exports them with their documentation.
//!
//! The macro logic lives in a C++ engine compiled by `build.rs`. Each macro
//! below only converts the compiler's token streams into the engine's wire
//! format, calls the engine and converts its answer back (see `bridge`).

extern crate proc_macro;

mod bridge;
mod wire;

use proc_macro::TokenStream;

/// Defined in `quillon_macros`; documented with examples as
/// `quillon::skip_serializing_none`, the re-export to use.
#[proc_macro_attribute]
pub fn skip_serializing_none(args: TokenStream, item: TokenStream) -> TokenStream {
    bridge::expand_attribute(bridge::MacroId::SkipSerializingNone, args, item)
}

/// Defined in `quillon_macros`; documented with examples as
/// `quillon::serde_as`, the re-export to use.
#[proc_macro_attribute]
pub fn serde_as(args: TokenStream, item: TokenStream) -> TokenStream {
    bridge::expand_attribute(bridge::MacroId::SerdeAs, args, item)
}

/// Defined in `quillon_macros`; documented with examples as
/// `quillon::DeserializeFromStr`, the re-export to use.
#[proc_macro_derive(DeserializeFromStr, attributes(quillon))]
pub fn derive_deserialize_fromstr(item: TokenStream) -> TokenStream {
    bridge::expand_derive(bridge::MacroId::DeserializeFromStr, item)
}

/// Defined in `quillon_macros`; documented with examples as
/// `quillon::SerializeDisplay`, the re-export to use.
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

/// Defined in `quillon_macros`; documented with examples as
/// `quillon::apply`, the re-export to use.
#[proc_macro_attribute]
pub fn apply(args: TokenStream, item: TokenStream) -> TokenStream {
    bridge::expand_attribute(bridge::MacroId::Apply, args, item)
}

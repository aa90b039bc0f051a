//! The bare syn round trip: parses the item as a `syn::Item` (syn's `full`
//! grammar) and prints it back with quote, nothing else. It is what a
//! syn-based attribute macro pays before doing any work of its own.

use proc_macro::TokenStream;
use quote::ToTokens;

#[proc_macro_attribute]
pub fn syn_round_trip(_args: TokenStream, item: TokenStream) -> TokenStream {
    match syn::parse::<syn::Item>(item) {
        Ok(item) => item.into_token_stream().into(),
        Err(error) => error.into_compile_error().into(),
    }
}

//! A derive that produces nothing. It declares the attributes that the
//! benchmarked macros read or write as its helper attributes, so the compiler
//! accepts them as inert without running serde's derive, whose cost would
//! drown the difference being measured.

use proc_macro::TokenStream;

#[proc_macro_derive(Inert, attributes(serde, serde_as, serialize_always, quillon))]
pub fn inert(_item: TokenStream) -> TokenStream {
    TokenStream::new()
}

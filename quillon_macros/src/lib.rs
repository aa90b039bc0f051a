//! Procedural macros of quillon. Use them through the `quillon` crate.

//! quillon: serde helpers.
pub use quillon_macros::*;

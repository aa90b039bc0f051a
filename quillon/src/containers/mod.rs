//! The standard library's containers over adapters, one module per family,
//! each holding both directions: `Vec<A>` converts a `Vec<T>` element by
//! element the way `A` says, `BTreeMap<KA, VA>` a `BTreeMap<K, V>` key by key
//! and value by value, and so on. Each keeps the wire form serde gives the
//! container itself.

mod enums;
mod maps;
mod ranges;
mod sequences;
mod tuples;
mod wrappers;

pub(crate) use maps::{insert_entry, MapCollection, MapVisitor, Repeated};
pub(crate) use sequences::SeqCollection;

//! Maps over adapters: `BTreeMap` and `HashMap`, and with their features
//! `IndexMap` and hashbrown's `HashMap`, keys and values each through their
//! own adapter.

use alloc::collections::BTreeMap;
use core::fmt;
#[cfg(any(feature = "std", feature = "indexmap", feature = "hashbrown"))]
use core::hash::{BuildHasher, Hash};
use core::marker::PhantomData;
#[cfg(feature = "std")]
use std::collections::HashMap;

#[cfg(feature = "hashbrown")]
use hashbrown::HashMap as HashbrownMap;
#[cfg(feature = "indexmap")]
use indexmap::IndexMap;

use serde::de::{MapAccess, Visitor};
use serde::{Deserializer, Serializer};

use crate::de::cautious_capacity;
use crate::wrap::{DeserializeAsWrap, SerializeAsWrap};
use crate::{DeserializeAs, SerializeAs};

/// Maps serialize as maps, converting keys and values separately.
macro_rules! serialize_map_impls {
    ($($map:ident $(<$hasher:ident, $hasher_as:ident>)?),+) => {$(
        impl<K, KAs, V, VAs $(, $hasher, $hasher_as)?> SerializeAs<$map<K, V $(, $hasher)?>>
            for $map<KAs, VAs $(, $hasher_as)?>
        where
            KAs: SerializeAs<K>,
            VAs: SerializeAs<V>,
        {
            fn serialize_as<S: Serializer>(
                source: &$map<K, V $(, $hasher)?>,
                serializer: S,
            ) -> Result<S::Ok, S::Error> {
                serializer.collect_map(source.iter().map(|(key, value)| {
                    (
                        SerializeAsWrap::<K, KAs>::new(key),
                        SerializeAsWrap::<V, VAs>::new(value),
                    )
                }))
            }
        }
    )+};
}

serialize_map_impls!(BTreeMap);
#[cfg(feature = "std")]
serialize_map_impls!(HashMap<H, HAs>);
#[cfg(feature = "indexmap")]
serialize_map_impls!(IndexMap<H, HAs>);
#[cfg(feature = "hashbrown")]
serialize_map_impls!(HashbrownMap<H, HAs>);

/// A map that entries are read into.
pub(crate) trait MapCollection<K, V> {
    fn with_capacity(capacity: usize) -> Self;
    fn insert(&mut self, key: K, value: V);
}

impl<K: Ord, V> MapCollection<K, V> for BTreeMap<K, V> {
    fn with_capacity(_: usize) -> Self {
        BTreeMap::new()
    }
    fn insert(&mut self, key: K, value: V) {
        BTreeMap::insert(self, key, value);
    }
}

#[cfg(feature = "std")]
impl<K, V, H> MapCollection<K, V> for HashMap<K, V, H>
where
    K: Eq + Hash,
    H: BuildHasher + Default,
{
    fn with_capacity(capacity: usize) -> Self {
        HashMap::with_capacity_and_hasher(capacity, H::default())
    }
    fn insert(&mut self, key: K, value: V) {
        HashMap::insert(self, key, value);
    }
}

#[cfg(feature = "indexmap")]
impl<K, V, H> MapCollection<K, V> for IndexMap<K, V, H>
where
    K: Eq + Hash,
    H: BuildHasher + Default,
{
    fn with_capacity(capacity: usize) -> Self {
        IndexMap::with_capacity_and_hasher(capacity, H::default())
    }
    fn insert(&mut self, key: K, value: V) {
        IndexMap::insert(self, key, value);
    }
}

#[cfg(feature = "hashbrown")]
impl<K, V, H> MapCollection<K, V> for HashbrownMap<K, V, H>
where
    K: Eq + Hash,
    H: BuildHasher + Default,
{
    fn with_capacity(capacity: usize) -> Self {
        HashbrownMap::with_capacity_and_hasher(capacity, H::default())
    }
    fn insert(&mut self, key: K, value: V) {
        HashbrownMap::insert(self, key, value);
    }
}

/// Reads a map into `M`, converting keys through `KAs` and values through
/// `VAs`.
struct MapVisitor<M, K, KAs, V, VAs> {
    marker: PhantomData<(M, K, KAs, V, VAs)>,
}

impl<'de, M, K, KAs, V, VAs> Visitor<'de> for MapVisitor<M, K, KAs, V, VAs>
where
    M: MapCollection<K, V>,
    KAs: DeserializeAs<'de, K>,
    VAs: DeserializeAs<'de, V>,
{
    type Value = M;

    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str("a map")
    }

    fn visit_map<A: MapAccess<'de>>(self, mut map: A) -> Result<M, A::Error> {
        let mut collection = M::with_capacity(cautious_capacity::<(K, V)>(map.size_hint()));
        while let Some((key, value)) =
            map.next_entry::<DeserializeAsWrap<K, KAs>, DeserializeAsWrap<V, VAs>>()?
        {
            collection.insert(key.into_inner(), value.into_inner());
        }
        Ok(collection)
    }
}

macro_rules! deserialize_map_impls {
    ($($map:ident $(<$hasher:ident, $hasher_as:ident>)? { $($bound:tt)* })+) => {$(
        impl<'de, K, KAs, V, VAs $(, $hasher, $hasher_as)?> DeserializeAs<'de, $map<K, V $(, $hasher)?>>
            for $map<KAs, VAs $(, $hasher_as)?>
        where
            KAs: DeserializeAs<'de, K>,
            VAs: DeserializeAs<'de, V>,
            $($bound)*
        {
            fn deserialize_as<D: Deserializer<'de>>(
                deserializer: D,
            ) -> Result<$map<K, V $(, $hasher)?>, D::Error> {
                deserializer.deserialize_map(MapVisitor::<_, K, KAs, V, VAs> {
                    marker: PhantomData,
                })
            }
        }
    )+};
}

deserialize_map_impls! {
    BTreeMap { K: Ord, }
}

#[cfg(feature = "std")]
deserialize_map_impls! {
    HashMap<H, HAs> { K: Eq + Hash, H: BuildHasher + Default, }
}

#[cfg(feature = "indexmap")]
deserialize_map_impls! {
    IndexMap<H, HAs> { K: Eq + Hash, H: BuildHasher + Default, }
}

#[cfg(feature = "hashbrown")]
deserialize_map_impls! {
    HashbrownMap<H, HAs> { K: Eq + Hash, H: BuildHasher + Default, }
}

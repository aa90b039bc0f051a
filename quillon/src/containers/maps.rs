//! Maps over adapters: `BTreeMap` and `HashMap`, and with their features
//! `IndexMap` and hashbrown's `HashMap`, keys and values each through their
//! own adapter.

use alloc::collections::BTreeMap;
use alloc::format;
use alloc::string::String;
use core::fmt::{self, Debug};
#[cfg(any(feature = "std", feature = "indexmap", feature = "hashbrown"))]
use core::hash::{BuildHasher, Hash};
use core::marker::PhantomData;
#[cfg(feature = "std")]
use std::collections::HashMap;

#[cfg(feature = "hashbrown")]
use hashbrown::HashMap as HashbrownMap;
#[cfg(feature = "indexmap")]
use indexmap::IndexMap;

use serde::de::{Error, MapAccess, Visitor};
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
    fn contains_key(&self, key: &K) -> bool;
}

impl<K: Ord, V> MapCollection<K, V> for BTreeMap<K, V> {
    fn with_capacity(_: usize) -> Self {
        BTreeMap::new()
    }
    fn insert(&mut self, key: K, value: V) {
        BTreeMap::insert(self, key, value);
    }
    fn contains_key(&self, key: &K) -> bool {
        BTreeMap::contains_key(self, key)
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
    fn contains_key(&self, key: &K) -> bool {
        HashMap::contains_key(self, key)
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
    fn contains_key(&self, key: &K) -> bool {
        IndexMap::contains_key(self, key)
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
    fn contains_key(&self, key: &K) -> bool {
        HashbrownMap::contains_key(self, key)
    }
}

/// What a map reader does with a key it has already seen.
pub(crate) enum Repeated<K> {
    KeepLast,
    KeepFirst,
    /// An error, whose message shows the key through the function.
    Refuse(fn(&K) -> String),
}

impl<K> Clone for Repeated<K> {
    fn clone(&self) -> Self {
        *self
    }
}

impl<K> Copy for Repeated<K> {}

impl<K: Debug> Repeated<K> {
    pub(crate) const REFUSE: Self = Repeated::Refuse(|key| format!("{key:?}"));
}

/// Puts an entry into `map`, treating a key that is already there the way
/// `repeated` says.
pub(crate) fn insert_entry<M, K, V, E>(
    map: &mut M,
    key: K,
    value: V,
    repeated: Repeated<K>,
) -> Result<(), E>
where
    M: MapCollection<K, V>,
    E: Error,
{
    match repeated {
        Repeated::KeepLast => map.insert(key, value),
        _ if !map.contains_key(&key) => map.insert(key, value),
        Repeated::KeepFirst => {}
        Repeated::Refuse(show) => return Err(E::custom(format!("duplicate key {}", show(&key)))),
    }
    Ok(())
}

/// Reads a map into `M`, converting keys through `KAs` and values through
/// `VAs`, treating a repeated key the way `repeated` says.
pub(crate) struct MapVisitor<M, K, KAs, V, VAs> {
    pub(crate) repeated: Repeated<K>,
    pub(crate) marker: PhantomData<(M, K, KAs, V, VAs)>,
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

    fn visit_map<A: MapAccess<'de>>(self, mut access: A) -> Result<M, A::Error> {
        let mut map = M::with_capacity(cautious_capacity::<(K, V)>(access.size_hint()));
        while let Some((key, value)) =
            access.next_entry::<DeserializeAsWrap<K, KAs>, DeserializeAsWrap<V, VAs>>()?
        {
            insert_entry(
                &mut map,
                key.into_inner(),
                value.into_inner(),
                self.repeated,
            )?;
        }
        Ok(map)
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
                    repeated: Repeated::KeepLast,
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

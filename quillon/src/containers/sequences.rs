//! Sequences over adapters: `Vec`, `VecDeque`, `LinkedList`, `BinaryHeap`,
//! `BTreeSet`, `HashSet`, slices and arrays, and with their features
//! `IndexSet`, hashbrown's `HashSet` and `SmallVec`. Each element goes through
//! the inner adapter.

use alloc::collections::{BTreeSet, BinaryHeap, LinkedList, VecDeque};
use alloc::vec::Vec;
use core::fmt;
#[cfg(any(feature = "std", feature = "indexmap", feature = "hashbrown"))]
use core::hash::{BuildHasher, Hash};
use core::marker::PhantomData;
#[cfg(feature = "std")]
use std::collections::HashSet;

#[cfg(feature = "hashbrown")]
use hashbrown::HashSet as HashbrownSet;
#[cfg(feature = "indexmap")]
use indexmap::IndexSet;
#[cfg(feature = "smallvec")]
use smallvec::SmallVec;

use serde::de::{Error, SeqAccess, Visitor};
use serde::ser::SerializeTuple;
use serde::{Deserializer, Serializer};

use crate::de::cautious_capacity;
use crate::wrap::{DeserializeAsWrap, SerializeAsWrap};
use crate::{DeserializeAs, SerializeAs};

/// Collections serialize as a sequence of their elements, in iteration order.
macro_rules! serialize_seq_impls {
    ($($collection:ident $(<$hasher:ident, $hasher_as:ident>)?),+) => {$(
        impl<T, TAs $(, $hasher, $hasher_as)?> SerializeAs<$collection<T $(, $hasher)?>>
            for $collection<TAs $(, $hasher_as)?>
        where
            TAs: SerializeAs<T>,
        {
            fn serialize_as<S: Serializer>(
                source: &$collection<T $(, $hasher)?>,
                serializer: S,
            ) -> Result<S::Ok, S::Error> {
                serializer.collect_seq(source.iter().map(SerializeAsWrap::<T, TAs>::new))
            }
        }
    )+};
}

serialize_seq_impls!(Vec, VecDeque, LinkedList, BinaryHeap, BTreeSet);
#[cfg(feature = "std")]
serialize_seq_impls!(HashSet<H, HAs>);
#[cfg(feature = "indexmap")]
serialize_seq_impls!(IndexSet<H, HAs>);
#[cfg(feature = "hashbrown")]
serialize_seq_impls!(HashbrownSet<H, HAs>);

#[cfg(feature = "smallvec")]
impl<T, TAs, const N: usize> SerializeAs<SmallVec<[T; N]>> for SmallVec<[TAs; N]>
where
    TAs: SerializeAs<T>,
{
    fn serialize_as<S: Serializer>(
        source: &SmallVec<[T; N]>,
        serializer: S,
    ) -> Result<S::Ok, S::Error> {
        serializer.collect_seq(source.iter().map(SerializeAsWrap::<T, TAs>::new))
    }
}

impl<T, TAs> SerializeAs<[T]> for [TAs]
where
    TAs: SerializeAs<T>,
{
    fn serialize_as<S: Serializer>(source: &[T], serializer: S) -> Result<S::Ok, S::Error> {
        serializer.collect_seq(source.iter().map(SerializeAsWrap::<T, TAs>::new))
    }
}

/// Arrays serialize as tuples, the way serde writes `[T; N]` itself.
impl<T, TAs, const N: usize> SerializeAs<[T; N]> for [TAs; N]
where
    TAs: SerializeAs<T>,
{
    fn serialize_as<S: Serializer>(source: &[T; N], serializer: S) -> Result<S::Ok, S::Error> {
        let mut tuple = serializer.serialize_tuple(N)?;
        for value in source {
            tuple.serialize_element(&SerializeAsWrap::<T, TAs>::new(value))?;
        }
        tuple.end()
    }
}

/// A collection that a sequence of elements is read into.
pub(crate) trait SeqCollection<T> {
    fn with_capacity(capacity: usize) -> Self;
    fn insert(&mut self, value: T);
}

impl<T> SeqCollection<T> for Vec<T> {
    fn with_capacity(capacity: usize) -> Self {
        Vec::with_capacity(capacity)
    }
    fn insert(&mut self, value: T) {
        self.push(value);
    }
}

impl<T> SeqCollection<T> for VecDeque<T> {
    fn with_capacity(capacity: usize) -> Self {
        VecDeque::with_capacity(capacity)
    }
    fn insert(&mut self, value: T) {
        self.push_back(value);
    }
}

impl<T> SeqCollection<T> for LinkedList<T> {
    fn with_capacity(_: usize) -> Self {
        LinkedList::new()
    }
    fn insert(&mut self, value: T) {
        self.push_back(value);
    }
}

impl<T: Ord> SeqCollection<T> for BinaryHeap<T> {
    fn with_capacity(capacity: usize) -> Self {
        BinaryHeap::with_capacity(capacity)
    }
    fn insert(&mut self, value: T) {
        self.push(value);
    }
}

impl<T: Ord> SeqCollection<T> for BTreeSet<T> {
    fn with_capacity(_: usize) -> Self {
        BTreeSet::new()
    }
    fn insert(&mut self, value: T) {
        BTreeSet::insert(self, value);
    }
}

#[cfg(feature = "std")]
impl<T, H> SeqCollection<T> for HashSet<T, H>
where
    T: Eq + Hash,
    H: BuildHasher + Default,
{
    fn with_capacity(capacity: usize) -> Self {
        HashSet::with_capacity_and_hasher(capacity, H::default())
    }
    fn insert(&mut self, value: T) {
        HashSet::insert(self, value);
    }
}

#[cfg(feature = "indexmap")]
impl<T, H> SeqCollection<T> for IndexSet<T, H>
where
    T: Eq + Hash,
    H: BuildHasher + Default,
{
    fn with_capacity(capacity: usize) -> Self {
        IndexSet::with_capacity_and_hasher(capacity, H::default())
    }
    fn insert(&mut self, value: T) {
        IndexSet::insert(self, value);
    }
}

#[cfg(feature = "hashbrown")]
impl<T, H> SeqCollection<T> for HashbrownSet<T, H>
where
    T: Eq + Hash,
    H: BuildHasher + Default,
{
    fn with_capacity(capacity: usize) -> Self {
        HashbrownSet::with_capacity_and_hasher(capacity, H::default())
    }
    fn insert(&mut self, value: T) {
        HashbrownSet::insert(self, value);
    }
}

#[cfg(feature = "smallvec")]
impl<T, const N: usize> SeqCollection<T> for SmallVec<[T; N]> {
    fn with_capacity(capacity: usize) -> Self {
        SmallVec::with_capacity(capacity)
    }
    fn insert(&mut self, value: T) {
        self.push(value);
    }
}

/// Reads a sequence into `C`, converting each element through `TAs`.
struct SeqVisitor<C, T, TAs> {
    marker: PhantomData<(C, T, TAs)>,
}

impl<'de, C, T, TAs> Visitor<'de> for SeqVisitor<C, T, TAs>
where
    C: SeqCollection<T>,
    TAs: DeserializeAs<'de, T>,
{
    type Value = C;

    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str("a sequence")
    }

    fn visit_seq<A: SeqAccess<'de>>(self, mut seq: A) -> Result<C, A::Error> {
        let mut collection = C::with_capacity(cautious_capacity::<T>(seq.size_hint()));
        while let Some(element) = seq.next_element::<DeserializeAsWrap<T, TAs>>()? {
            collection.insert(element.into_inner());
        }
        Ok(collection)
    }
}

fn deserialize_seq_as<'de, C, T, TAs, D>(deserializer: D) -> Result<C, D::Error>
where
    C: SeqCollection<T>,
    TAs: DeserializeAs<'de, T>,
    D: Deserializer<'de>,
{
    deserializer.deserialize_seq(SeqVisitor::<C, T, TAs> {
        marker: PhantomData,
    })
}

macro_rules! deserialize_seq_impls {
    ($($collection:ident $(<$hasher:ident, $hasher_as:ident>)? { $($bound:tt)* })+) => {$(
        impl<'de, T, TAs $(, $hasher, $hasher_as)?> DeserializeAs<'de, $collection<T $(, $hasher)?>>
            for $collection<TAs $(, $hasher_as)?>
        where
            TAs: DeserializeAs<'de, T>,
            $($bound)*
        {
            fn deserialize_as<D: Deserializer<'de>>(
                deserializer: D,
            ) -> Result<$collection<T $(, $hasher)?>, D::Error> {
                deserialize_seq_as::<_, T, TAs, D>(deserializer)
            }
        }
    )+};
}

deserialize_seq_impls! {
    Vec {}
    VecDeque {}
    LinkedList {}
    BinaryHeap { T: Ord, }
    BTreeSet { T: Ord, }
}

#[cfg(feature = "std")]
deserialize_seq_impls! {
    HashSet<H, HAs> { T: Eq + Hash, H: BuildHasher + Default, }
}

#[cfg(feature = "indexmap")]
deserialize_seq_impls! {
    IndexSet<H, HAs> { T: Eq + Hash, H: BuildHasher + Default, }
}

#[cfg(feature = "hashbrown")]
deserialize_seq_impls! {
    HashbrownSet<H, HAs> { T: Eq + Hash, H: BuildHasher + Default, }
}

#[cfg(feature = "smallvec")]
impl<'de, T, TAs, const N: usize> DeserializeAs<'de, SmallVec<[T; N]>> for SmallVec<[TAs; N]>
where
    TAs: DeserializeAs<'de, T>,
{
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<SmallVec<[T; N]>, D::Error> {
        deserialize_seq_as::<_, T, TAs, D>(deserializer)
    }
}

/// Reads a tuple of exactly `N` elements into an array.
struct ArrayVisitor<T, TAs, const N: usize> {
    marker: PhantomData<(T, TAs)>,
}

impl<'de, T, TAs, const N: usize> Visitor<'de> for ArrayVisitor<T, TAs, N>
where
    TAs: DeserializeAs<'de, T>,
{
    type Value = [T; N];

    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(formatter, "an array of length {N}")
    }

    fn visit_seq<A: SeqAccess<'de>>(self, mut seq: A) -> Result<[T; N], A::Error> {
        let mut elements = Vec::with_capacity(N);
        for index in 0..N {
            match seq.next_element::<DeserializeAsWrap<T, TAs>>()? {
                Some(element) => elements.push(element.into_inner()),
                None => return Err(A::Error::invalid_length(index, &self)),
            }
        }
        // The loop pushed exactly N elements, so the conversion cannot fail.
        elements
            .try_into()
            .map_err(|_| A::Error::invalid_length(N, &self))
    }
}

impl<'de, T, TAs, const N: usize> DeserializeAs<'de, [T; N]> for [TAs; N]
where
    TAs: DeserializeAs<'de, T>,
{
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<[T; N], D::Error> {
        deserializer.deserialize_tuple(
            N,
            ArrayVisitor::<T, TAs, N> {
                marker: PhantomData,
            },
        )
    }
}

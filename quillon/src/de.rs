//! The deserialising half of an adapter, and its impls for the standard
//! containers.

use alloc::boxed::Box;
use alloc::collections::{BTreeMap, BTreeSet, BinaryHeap, LinkedList, VecDeque};
use alloc::rc::Rc;
use alloc::sync::Arc;
use alloc::vec::Vec;
use core::fmt;
#[cfg(feature = "std")]
use core::hash::{BuildHasher, Hash};
use core::marker::PhantomData;
use core::mem::size_of;
#[cfg(feature = "std")]
use std::collections::{HashMap, HashSet};

use serde::de::{Error, MapAccess, SeqAccess, Visitor};
use serde::{Deserialize, Deserializer};

use crate::wrap::DeserializeAsWrap;

/// Deserializes a `T` the way the implementing adapter says.
///
/// The counterpart of [`SerializeAs`](crate::SerializeAs). `'de` is the
/// lifetime of the data being read, as in serde's `Deserialize<'de>`; an
/// adapter that borrows from the input, like [`BorrowCow`](crate::BorrowCow),
/// ties its target's lifetime to it. Use [`As`](crate::As) to call an adapter
/// from a serde attribute.
///
/// ```
/// use quillon::{As, DeserializeAs};
/// use serde::{Deserialize, Deserializer};
///
/// /// Reads a number from its hexadecimal text.
/// struct Hex;
///
/// impl<'de> DeserializeAs<'de, u32> for Hex {
///     fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<u32, D::Error> {
///         let text = String::deserialize(deserializer)?;
///         let digits = text.trim_start_matches("0x");
///         u32::from_str_radix(digits, 16).map_err(serde::de::Error::custom)
///     }
/// }
///
/// let mut deserializer = serde_json::Deserializer::from_str(r#"["0xff","10"]"#);
/// let numbers: Vec<u32> = As::<Vec<Hex>>::deserialize(&mut deserializer).unwrap();
/// assert_eq!(numbers, [255, 16]);
/// ```
pub trait DeserializeAs<'de, T> {
    /// Reads a `T` from `deserializer`.
    ///
    /// ```
    /// use quillon::{DeserializeAs, DisplayFromStr};
    ///
    /// let mut deserializer = serde_json::Deserializer::from_str(r#""-3""#);
    /// let n = <DisplayFromStr as DeserializeAs<i8>>::deserialize_as(&mut deserializer).unwrap();
    /// assert_eq!(n, -3);
    /// ```
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<T, D::Error>;
}

/// Bounds a preallocation by the input's size hint, so that a hostile hint
/// cannot make us reserve more than about a megabyte up front.
pub(crate) fn cautious_capacity<T>(hint: Option<usize>) -> usize {
    const MAX_PREALLOCATED_BYTES: usize = 1024 * 1024;
    let per_element = size_of::<T>().max(1);
    hint.unwrap_or(0).min(MAX_PREALLOCATED_BYTES / per_element)
}

impl<'de, T, TAs> DeserializeAs<'de, Option<T>> for Option<TAs>
where
    TAs: DeserializeAs<'de, T>,
{
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<Option<T>, D::Error> {
        // serde's own `Option` impl knows how each data format writes `None`.
        let value = Option::<DeserializeAsWrap<T, TAs>>::deserialize(deserializer)?;
        Ok(value.map(DeserializeAsWrap::into_inner))
    }
}

/// Pointer-like wrappers deserialize the value and wrap it.
macro_rules! pointer_impls {
    ($($pointer:ident),+) => {$(
        impl<'de, T, TAs> DeserializeAs<'de, $pointer<T>> for $pointer<TAs>
        where
            TAs: DeserializeAs<'de, T>,
        {
            fn deserialize_as<D: Deserializer<'de>>(
                deserializer: D,
            ) -> Result<$pointer<T>, D::Error> {
                TAs::deserialize_as(deserializer).map($pointer::new)
            }
        }

        impl<'de, T, TAs> DeserializeAs<'de, $pointer<[T]>> for $pointer<[TAs]>
        where
            TAs: DeserializeAs<'de, T>,
        {
            fn deserialize_as<D: Deserializer<'de>>(
                deserializer: D,
            ) -> Result<$pointer<[T]>, D::Error> {
                <Vec<TAs> as DeserializeAs<'de, Vec<T>>>::deserialize_as(deserializer)
                    .map($pointer::from)
            }
        }
    )+};
}

pointer_impls!(Box, Rc, Arc);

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

macro_rules! seq_impls {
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

seq_impls! {
    Vec {}
    VecDeque {}
    LinkedList {}
    BinaryHeap { T: Ord, }
    BTreeSet { T: Ord, }
}

#[cfg(feature = "std")]
seq_impls! {
    HashSet<H, HAs> { T: Eq + Hash, H: BuildHasher + Default, }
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

macro_rules! map_impls {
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

map_impls! {
    BTreeMap { K: Ord, }
}

#[cfg(feature = "std")]
map_impls! {
    HashMap<H, HAs> { K: Eq + Hash, H: BuildHasher + Default, }
}

/// Tuples read a tuple of exactly their length, each element through its own
/// adapter.
macro_rules! tuple_impls {
    ($($len:literal => ($($index:tt $T:ident $TAs:ident $value:ident)+))+) => {$(
        impl<'de, $($T, $TAs,)+> DeserializeAs<'de, ($($T,)+)> for ($($TAs,)+)
        where
            $($TAs: DeserializeAs<'de, $T>,)+
        {
            fn deserialize_as<D: Deserializer<'de>>(
                deserializer: D,
            ) -> Result<($($T,)+), D::Error> {
                struct TupleVisitor<$($T, $TAs,)+> {
                    marker: PhantomData<($($T, $TAs,)+)>,
                }

                impl<'de, $($T, $TAs,)+> Visitor<'de> for TupleVisitor<$($T, $TAs,)+>
                where
                    $($TAs: DeserializeAs<'de, $T>,)+
                {
                    type Value = ($($T,)+);

                    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
                        formatter.write_str(concat!("a tuple of size ", $len))
                    }

                    fn visit_seq<A: SeqAccess<'de>>(
                        self,
                        mut seq: A,
                    ) -> Result<Self::Value, A::Error> {
                        $(
                            let $value = match seq.next_element::<DeserializeAsWrap<$T, $TAs>>()? {
                                Some(element) => element.into_inner(),
                                None => return Err(A::Error::invalid_length($index, &self)),
                            };
                        )+
                        Ok(($($value,)+))
                    }
                }

                deserializer.deserialize_tuple(
                    $len,
                    TupleVisitor::<$($T, $TAs,)+> {
                        marker: PhantomData,
                    },
                )
            }
        }
    )+};
}

tuple_impls! {
    1 => (0 T0 A0 v0)
    2 => (0 T0 A0 v0 1 T1 A1 v1)
    3 => (0 T0 A0 v0 1 T1 A1 v1 2 T2 A2 v2)
    4 => (0 T0 A0 v0 1 T1 A1 v1 2 T2 A2 v2 3 T3 A3 v3)
    5 => (0 T0 A0 v0 1 T1 A1 v1 2 T2 A2 v2 3 T3 A3 v3 4 T4 A4 v4)
    6 => (0 T0 A0 v0 1 T1 A1 v1 2 T2 A2 v2 3 T3 A3 v3 4 T4 A4 v4 5 T5 A5 v5)
    7 => (0 T0 A0 v0 1 T1 A1 v1 2 T2 A2 v2 3 T3 A3 v3 4 T4 A4 v4 5 T5 A5 v5 6 T6 A6 v6)
    8 => (0 T0 A0 v0 1 T1 A1 v1 2 T2 A2 v2 3 T3 A3 v3 4 T4 A4 v4 5 T5 A5 v5 6 T6 A6 v6
          7 T7 A7 v7)
    9 => (0 T0 A0 v0 1 T1 A1 v1 2 T2 A2 v2 3 T3 A3 v3 4 T4 A4 v4 5 T5 A5 v5 6 T6 A6 v6
          7 T7 A7 v7 8 T8 A8 v8)
    10 => (0 T0 A0 v0 1 T1 A1 v1 2 T2 A2 v2 3 T3 A3 v3 4 T4 A4 v4 5 T5 A5 v5 6 T6 A6 v6
           7 T7 A7 v7 8 T8 A8 v8 9 T9 A9 v9)
    11 => (0 T0 A0 v0 1 T1 A1 v1 2 T2 A2 v2 3 T3 A3 v3 4 T4 A4 v4 5 T5 A5 v5 6 T6 A6 v6
           7 T7 A7 v7 8 T8 A8 v8 9 T9 A9 v9 10 T10 A10 v10)
    12 => (0 T0 A0 v0 1 T1 A1 v1 2 T2 A2 v2 3 T3 A3 v3 4 T4 A4 v4 5 T5 A5 v5 6 T6 A6 v6
           7 T7 A7 v7 8 T8 A8 v8 9 T9 A9 v9 10 T10 A10 v10 11 T11 A11 v11)
}

//! The serialising half of an adapter, and its impls for the standard
//! containers.

use alloc::boxed::Box;
use alloc::collections::{BTreeMap, BTreeSet, BinaryHeap, LinkedList, VecDeque};
use alloc::rc::Rc;
use alloc::sync::Arc;
use alloc::vec::Vec;
#[cfg(feature = "std")]
use std::collections::{HashMap, HashSet};

use serde::ser::SerializeTuple;
use serde::Serializer;

use crate::wrap::SerializeAsWrap;

/// Serializes a `T` the way the implementing adapter says.
///
/// An adapter is a type that is never constructed; it only selects code. The
/// standard containers implement this trait over adapters of their elements,
/// so `Vec<A>` serializes a `Vec<T>` by serializing each element the way `A`
/// says. Use [`As`](crate::As) to call an adapter from a serde attribute.
///
/// ```
/// use quillon::{As, SerializeAs};
/// use serde::Serializer;
///
/// /// Writes a number as its hexadecimal text.
/// struct Hex;
///
/// impl SerializeAs<u32> for Hex {
///     fn serialize_as<S: Serializer>(source: &u32, serializer: S) -> Result<S::Ok, S::Error> {
///         serializer.collect_str(&format_args!("{source:#x}"))
///     }
/// }
///
/// let mut out = Vec::new();
/// As::<[Hex; 2]>::serialize(&[255, 16], &mut serde_json::Serializer::new(&mut out)).unwrap();
/// assert_eq!(out, br#"["0xff","0x10"]"#);
/// ```
pub trait SerializeAs<T: ?Sized> {
    /// Serializes `source` into `serializer`.
    ///
    /// ```
    /// use quillon::{DisplayFromStr, SerializeAs};
    ///
    /// let mut out = Vec::new();
    /// <DisplayFromStr as SerializeAs<f64>>::serialize_as(
    ///     &1.5,
    ///     &mut serde_json::Serializer::new(&mut out),
    /// )
    /// .unwrap();
    /// assert_eq!(out, br#""1.5""#);
    /// ```
    fn serialize_as<S: Serializer>(source: &T, serializer: S) -> Result<S::Ok, S::Error>;
}

impl<T, TAs> SerializeAs<Option<T>> for Option<TAs>
where
    TAs: SerializeAs<T>,
{
    fn serialize_as<S: Serializer>(source: &Option<T>, serializer: S) -> Result<S::Ok, S::Error> {
        match source {
            Some(value) => serializer.serialize_some(&SerializeAsWrap::<T, TAs>::new(value)),
            None => serializer.serialize_none(),
        }
    }
}

/// Pointer-like wrappers serialize as the value they point to.
macro_rules! pointer_impls {
    ($($pointer:ident),+) => {$(
        impl<T, TAs> SerializeAs<$pointer<T>> for $pointer<TAs>
        where
            T: ?Sized,
            TAs: SerializeAs<T> + ?Sized,
        {
            fn serialize_as<S: Serializer>(
                source: &$pointer<T>,
                serializer: S,
            ) -> Result<S::Ok, S::Error> {
                TAs::serialize_as(&**source, serializer)
            }
        }
    )+};
}

pointer_impls!(Box, Rc, Arc);

/// Collections serialize as a sequence of their elements, in iteration order.
macro_rules! seq_impls {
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

seq_impls!(Vec, VecDeque, LinkedList, BinaryHeap, BTreeSet);
#[cfg(feature = "std")]
seq_impls!(HashSet<H, HAs>);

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

/// Maps serialize as maps, converting keys and values separately.
macro_rules! map_impls {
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

map_impls!(BTreeMap);
#[cfg(feature = "std")]
map_impls!(HashMap<H, HAs>);

/// Tuples serialize as tuples, each element through its own adapter.
macro_rules! tuple_impls {
    ($($len:literal => ($($index:tt $T:ident $TAs:ident)+))+) => {$(
        impl<$($T, $TAs,)+> SerializeAs<($($T,)+)> for ($($TAs,)+)
        where
            $($TAs: SerializeAs<$T>,)+
        {
            fn serialize_as<S: Serializer>(
                source: &($($T,)+),
                serializer: S,
            ) -> Result<S::Ok, S::Error> {
                let mut tuple = serializer.serialize_tuple($len)?;
                $(tuple.serialize_element(&SerializeAsWrap::<$T, $TAs>::new(&source.$index))?;)+
                tuple.end()
            }
        }
    )+};
}

tuple_impls! {
    1 => (0 T0 A0)
    2 => (0 T0 A0 1 T1 A1)
    3 => (0 T0 A0 1 T1 A1 2 T2 A2)
    4 => (0 T0 A0 1 T1 A1 2 T2 A2 3 T3 A3)
    5 => (0 T0 A0 1 T1 A1 2 T2 A2 3 T3 A3 4 T4 A4)
    6 => (0 T0 A0 1 T1 A1 2 T2 A2 3 T3 A3 4 T4 A4 5 T5 A5)
    7 => (0 T0 A0 1 T1 A1 2 T2 A2 3 T3 A3 4 T4 A4 5 T5 A5 6 T6 A6)
    8 => (0 T0 A0 1 T1 A1 2 T2 A2 3 T3 A3 4 T4 A4 5 T5 A5 6 T6 A6 7 T7 A7)
    9 => (0 T0 A0 1 T1 A1 2 T2 A2 3 T3 A3 4 T4 A4 5 T5 A5 6 T6 A6 7 T7 A7 8 T8 A8)
    10 => (0 T0 A0 1 T1 A1 2 T2 A2 3 T3 A3 4 T4 A4 5 T5 A5 6 T6 A6 7 T7 A7 8 T8 A8 9 T9 A9)
    11 => (0 T0 A0 1 T1 A1 2 T2 A2 3 T3 A3 4 T4 A4 5 T5 A5 6 T6 A6 7 T7 A7 8 T8 A8 9 T9 A9
           10 T10 A10)
    12 => (0 T0 A0 1 T1 A1 2 T2 A2 3 T3 A3 4 T4 A4 5 T5 A5 6 T6 A6 7 T7 A7 8 T8 A8 9 T9 A9
           10 T10 A10 11 T11 A11)
}

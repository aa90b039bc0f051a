//! Tuples of up to twelve elements over adapters, each element through its
//! own.

use core::fmt;
use core::marker::PhantomData;

use serde::de::{Error, Expected, SeqAccess, Visitor};
use serde::ser::SerializeTuple;
use serde::{Deserializer, Serializer};

use crate::wrap::{DeserializeAsWrap, SerializeAsWrap};
use crate::{DeserializeAs, SerializeAs};

/// Writes one element of a tuple through its adapter. Every arity's impl
/// calls this one function, so the per-element code is checked once.
#[inline]
fn write_element<T, TAs, S>(tuple: &mut S, value: &T) -> Result<(), S::Error>
where
    TAs: SerializeAs<T>,
    S: SerializeTuple,
{
    tuple.serialize_element(&SerializeAsWrap::<T, TAs>::new(value))
}

/// Reads element `index` of a tuple through its adapter; a missing element
/// is an error of the tuple's length.
#[inline]
fn read_element<'de, T, TAs, A>(
    seq: &mut A,
    index: usize,
    expected: &dyn Expected,
) -> Result<T, A::Error>
where
    TAs: DeserializeAs<'de, T>,
    A: SeqAccess<'de>,
{
    match seq.next_element::<DeserializeAsWrap<T, TAs>>()? {
        Some(element) => Ok(element.into_inner()),
        None => Err(A::Error::invalid_length(index, expected)),
    }
}

/// The elements of a tuple `T`, read in order through the adapters of
/// `Self`, a tuple of adapters of the same length. Each arity reads its first
/// element and leaves the rest to the arity below, so that no arity's code
/// grows with its length.
trait ReadTuple<'de, T> {
    const LEN: usize;

    /// Reads the elements; `first` is the place of the first one in the
    /// whole tuple, for the error of a sequence that ends early.
    fn read<A: SeqAccess<'de>>(
        seq: &mut A,
        first: usize,
        expected: &dyn Expected,
    ) -> Result<T, A::Error>;
}

impl<'de> ReadTuple<'de, ()> for () {
    const LEN: usize = 0;

    #[inline]
    fn read<A: SeqAccess<'de>>(_: &mut A, _: usize, _: &dyn Expected) -> Result<(), A::Error> {
        Ok(())
    }
}

/// The one visitor of every arity: a tuple `T` through the adapters `TAs`.
struct TupleVisitor<T, TAs>(PhantomData<(T, TAs)>);

impl<'de, T, TAs: ReadTuple<'de, T>> Visitor<'de> for TupleVisitor<T, TAs> {
    type Value = T;

    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(formatter, "a tuple of size {}", TAs::LEN)
    }

    #[inline]
    fn visit_seq<A: SeqAccess<'de>>(self, mut seq: A) -> Result<T, A::Error> {
        TAs::read(&mut seq, 0, &self)
    }
}

/// Tuples serialize as tuples, each element through its own adapter.
macro_rules! serialize_tuple_impls {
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
                $(write_element::<$T, $TAs, _>(&mut tuple, &source.$index)?;)+
                tuple.end()
            }
        }
    )+};
}

serialize_tuple_impls! {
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

/// Tuples read a tuple of exactly their length, each element through its own
/// adapter.
macro_rules! deserialize_tuple_impls {
    ($($len:literal => ($($index:tt $T:ident $TAs:ident $value:ident)+))+) => {$(
        deserialize_tuple_impls!(@read $($T $TAs $value)+);

        impl<'de, $($T, $TAs,)+> DeserializeAs<'de, ($($T,)+)> for ($($TAs,)+)
        where
            $($TAs: DeserializeAs<'de, $T>,)+
        {
            fn deserialize_as<D: Deserializer<'de>>(
                deserializer: D,
            ) -> Result<($($T,)+), D::Error> {
                deserializer.deserialize_tuple($len, TupleVisitor::<($($T,)+), Self>(PhantomData))
            }
        }
    )+};
    (@read $T0:ident $TAs0:ident $value0:ident $($T:ident $TAs:ident $value:ident)*) => {
        impl<'de, $T0, $TAs0, $($T, $TAs,)*> ReadTuple<'de, ($T0, $($T,)*)> for ($TAs0, $($TAs,)*)
        where
            $TAs0: DeserializeAs<'de, $T0>,
            $($TAs: DeserializeAs<'de, $T>,)*
        {
            const LEN: usize = 1 + <($($TAs,)*) as ReadTuple<'de, ($($T,)*)>>::LEN;

            #[inline]
            fn read<A: SeqAccess<'de>>(
                seq: &mut A,
                first: usize,
                expected: &dyn Expected,
            ) -> Result<($T0, $($T,)*), A::Error> {
                let $value0 = read_element::<$T0, $TAs0, A>(seq, first, expected)?;
                let ($($value,)*) =
                    <($($TAs,)*) as ReadTuple<'de, ($($T,)*)>>::read(seq, first + 1, expected)?;
                Ok(($value0, $($value,)*))
            }
        }
    };
}

deserialize_tuple_impls! {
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

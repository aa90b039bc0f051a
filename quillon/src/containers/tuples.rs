//! Tuples of up to twelve elements over adapters, each element through its
//! own.
//!
//! Each arity hands its elements to code written once for all of them: the
//! adapters and the elements are nested as pairs, `(A0, (A1, (A2, ())))`, so
//! that one impl for a pair and one for `()` read and write a tuple of any
//! length, and no arity's code grows with its length.

use core::fmt;
use core::marker::PhantomData;

use serde::de::{Error, Expected, SeqAccess, Visitor};
use serde::ser::SerializeTuple;
use serde::{Deserializer, Serializer};

use crate::wrap::{DeserializeAsWrap, SerializeAsWrap};
use crate::{DeserializeAs, SerializeAs};

/// `(X0, (X1, (X2, ())))` from `X0 X1 X2`, as a type or a pattern.
macro_rules! nested {
    () => { () };
    ($first:ident $($rest:ident)*) => { ($first, nested!($($rest)*)) };
}

/// The elements of a tuple, nested as pairs of references (`T`), written in
/// order through the adapters of `Self`, nested the same way.
trait WriteTuple<T> {
    fn write<S: SerializeTuple>(elements: T, tuple: &mut S) -> Result<(), S::Error>;
}

impl WriteTuple<()> for () {
    #[inline]
    fn write<S: SerializeTuple>((): (), _: &mut S) -> Result<(), S::Error> {
        Ok(())
    }
}

impl<'a, T, TAs, Rest, RestAs> WriteTuple<(&'a T, Rest)> for (TAs, RestAs)
where
    TAs: SerializeAs<T>,
    RestAs: WriteTuple<Rest>,
{
    #[inline]
    fn write<S: SerializeTuple>(
        (first, rest): (&'a T, Rest),
        tuple: &mut S,
    ) -> Result<(), S::Error> {
        tuple.serialize_element(&SerializeAsWrap::<T, TAs>::new(first))?;
        RestAs::write(rest, tuple)
    }
}

/// The elements of a tuple, nested as pairs (`T`), read in order through the
/// adapters of `Self`, nested the same way.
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

impl<'de, T, TAs, Rest, RestAs> ReadTuple<'de, (T, Rest)> for (TAs, RestAs)
where
    TAs: DeserializeAs<'de, T>,
    RestAs: ReadTuple<'de, Rest>,
{
    const LEN: usize = 1 + RestAs::LEN;

    #[inline]
    fn read<A: SeqAccess<'de>>(
        seq: &mut A,
        first: usize,
        expected: &dyn Expected,
    ) -> Result<(T, Rest), A::Error> {
        let value = match seq.next_element::<DeserializeAsWrap<T, TAs>>()? {
            Some(element) => element.into_inner(),
            None => return Err(A::Error::invalid_length(first, expected)),
        };
        Ok((value, RestAs::read(seq, first + 1, expected)?))
    }
}

/// The one visitor of every arity: the nested elements `T` through the
/// nested adapters `TAs`.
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
                let elements = serialize_tuple_impls!(@refs source $($index)+);
                <nested!($($TAs)+) as WriteTuple<_>>::write(elements, &mut tuple)?;
                tuple.end()
            }
        }
    )+};
    (@refs $source:ident) => { () };
    (@refs $source:ident $first:tt $($rest:tt)*) => {
        (&$source.$first, serialize_tuple_impls!(@refs $source $($rest)*))
    };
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
        impl<'de, $($T, $TAs,)+> DeserializeAs<'de, ($($T,)+)> for ($($TAs,)+)
        where
            $($TAs: DeserializeAs<'de, $T>,)+
        {
            fn deserialize_as<D: Deserializer<'de>>(
                deserializer: D,
            ) -> Result<($($T,)+), D::Error> {
                let visitor = TupleVisitor::<nested!($($T)+), nested!($($TAs)+)>(PhantomData);
                let nested!($($value)+) = deserializer.deserialize_tuple($len, visitor)?;
                Ok(($($value,)+))
            }
        }
    )+};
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

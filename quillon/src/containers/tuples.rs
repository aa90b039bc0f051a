//! Tuples of up to twelve elements over adapters, each element through its
//! own.

use core::fmt;
use core::marker::PhantomData;

use serde::de::{Error, SeqAccess, Visitor};
use serde::ser::SerializeTuple;
use serde::{Deserializer, Serializer};

use crate::wrap::{DeserializeAsWrap, SerializeAsWrap};
use crate::{DeserializeAs, SerializeAs};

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
                $(tuple.serialize_element(&SerializeAsWrap::<$T, $TAs>::new(&source.$index))?;)+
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

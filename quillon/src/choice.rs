//! Adapters that choose between readings of a value, or fall back to a
//! default: `PickFirst`, `DefaultOnError`, `DefaultOnNull` and `OneOrMany`.

use alloc::string::{String, ToString};
use alloc::vec::Vec;
use core::fmt;

use serde::de::Error as _;
use serde::ser::{Impossible, Serialize};
use serde::{Deserialize, Deserializer, Serializer};

use crate::capture::Captured;
use crate::formats::{PreferMany, PreferOne};
use crate::own_adapter::generic_adapter;
use crate::wrap::{DeserializeAsWrap, SerializeAsWrap};
use crate::{DeserializeAs, Same, SerializeAs};

generic_adapter! {
    /// Reads a value with the first of several adapters that accepts it, and
    /// writes it with the first adapter.
    ///
    /// The alternatives are a tuple of two to four adapters:
    /// `PickFirst<(A, B)>`, `PickFirst<(A, B, C)>`, `PickFirst<(A, B, C, D)>`.
    /// Reading tries each in order; when all of them fail, the error lists
    /// every attempt's message, numbered in order.
    ///
    /// The value is read into memory first and replayed to each attempt, so
    /// reading needs a self-describing format (one that supports
    /// `deserialize_any`, such as JSON); writing works with any format.
    ///
    /// ```
    /// use quillon::{DisplayFromStr, PickFirst, Same};
    /// use serde::{Deserialize, Serialize};
    ///
    /// #[derive(Serialize, Deserialize, Debug, PartialEq)]
    /// struct Limits {
    ///     // Accepts `5` and `"5"`, writes `5`.
    ///     #[serde(with = "quillon::As::<PickFirst<(Same, DisplayFromStr)>>")]
    ///     retries: u32,
    ///     // The choice nests like any other adapter.
    ///     #[serde(with = "quillon::As::<Vec<PickFirst<(DisplayFromStr, Same)>>>")]
    ///     ports: Vec<u16>,
    /// }
    ///
    /// let limits: Limits = serde_json::from_str(r#"{"retries":"5","ports":[80,"443"]}"#).unwrap();
    /// assert_eq!(limits, Limits { retries: 5, ports: vec![80, 443] });
    /// assert_eq!(serde_json::to_string(&limits).unwrap(), r#"{"retries":5,"ports":["80","443"]}"#);
    ///
    /// let error = serde_json::from_str::<Limits>(r#"{"retries":true,"ports":[]}"#).unwrap_err();
    /// assert_eq!(
    ///     error.to_string(),
    ///     "the value fits none of the 2 alternatives: \
    ///      (1) invalid type: boolean `true`, expected u32; \
    ///      (2) invalid type: boolean `true`, expected a string at line 1 column 15"
    /// );
    /// ```
    #[doc = include_str!("../doc/holding.md")]
    pub struct PickFirst<Alternatives>;

    /// Reads the value through `A`, and gives the type's `Default` when that
    /// fails; writes through `A`.
    ///
    /// Only a value that is there and well-formed but does not fit becomes the
    /// default: malformed input is still an error, and a missing field needs
    /// `#[serde(default)]` as usual. The value is read into memory first, so
    /// reading needs a self-describing format such as JSON.
    ///
    /// ```
    /// use quillon::{DefaultOnError, DisplayFromStr};
    /// use serde::{Deserialize, Serialize};
    ///
    /// #[derive(Serialize, Deserialize, Debug, PartialEq)]
    /// struct Settings {
    ///     #[serde(with = "quillon::As::<DefaultOnError>")]
    ///     volume: u8,
    ///     #[serde(with = "quillon::As::<Vec<DefaultOnError<DisplayFromStr>>>")]
    ///     levels: Vec<u32>,
    /// }
    ///
    /// let settings: Settings =
    ///     serde_json::from_str(r#"{"volume":300,"levels":["1","loud",{"x":2}]}"#).unwrap();
    /// assert_eq!(settings, Settings { volume: 0, levels: vec![1, 0, 0] });
    /// assert_eq!(serde_json::to_string(&settings).unwrap(), r#"{"volume":0,"levels":["1","0","0"]}"#);
    /// ```
    #[doc = include_str!("../doc/holding.md")]
    pub struct DefaultOnError<A = Same>;

    /// Reads `null` as the type's `Default` and anything else through `A`;
    /// writes through `A`, so it never writes `null` itself.
    ///
    /// It reads the value the way serde reads an `Option`, so it works with
    /// every format, binary ones too.
    ///
    /// ```
    /// use quillon::{DefaultOnNull, DisplayFromStr};
    /// use serde::{Deserialize, Serialize};
    ///
    /// #[derive(Serialize, Deserialize, Debug, PartialEq)]
    /// struct Profile {
    ///     #[serde(with = "quillon::As::<DefaultOnNull>")]
    ///     nickname: String,
    ///     #[serde(with = "quillon::As::<DefaultOnNull<DisplayFromStr>>")]
    ///     age: u8,
    /// }
    ///
    /// let profile: Profile = serde_json::from_str(r#"{"nickname":null,"age":"40"}"#).unwrap();
    /// assert_eq!(profile, Profile { nickname: String::new(), age: 40 });
    /// assert_eq!(serde_json::to_string(&profile).unwrap(), r#"{"nickname":"","age":"40"}"#);
    /// ```
    pub struct DefaultOnNull<A = Same>;

    /// Reads a `Vec<T>` from a sequence of elements or from one element
    /// alone; writes a sequence, or with
    /// [`PreferOne`](crate::formats::PreferOne) a lone element as itself.
    ///
    /// Each element goes through `A`. With the default form
    /// [`PreferMany`](crate::formats::PreferMany) every `Vec` is written as a
    /// sequence. With `PreferOne` a `Vec` of one element is written as that
    /// element, unless the element itself is written as a sequence: it would
    /// read back as the elements of that sequence, so such a `Vec` is written
    /// as a sequence too.
    ///
    /// Input that is a sequence is read as the elements; if they do not fit,
    /// it is read as one element, and if that fails too the error is the one
    /// about the elements. Reading needs a self-describing format such as
    /// JSON.
    ///
    /// ```
    /// use quillon::formats::PreferOne;
    /// use quillon::{DisplayFromStr, OneOrMany, Same};
    /// use serde::{Deserialize, Serialize};
    ///
    /// #[derive(Serialize, Deserialize, Debug, PartialEq)]
    /// struct Mail {
    ///     #[serde(with = "quillon::As::<OneOrMany>")]
    ///     to: Vec<String>,
    ///     #[serde(with = "quillon::As::<OneOrMany<DisplayFromStr, PreferOne>>")]
    ///     ids: Vec<u32>,
    /// }
    ///
    /// let mail: Mail = serde_json::from_str(r#"{"to":"ann","ids":["1","2"]}"#).unwrap();
    /// assert_eq!(mail, Mail { to: vec!["ann".into()], ids: vec![1, 2] });
    /// assert_eq!(serde_json::to_string(&mail).unwrap(), r#"{"to":["ann"],"ids":["1","2"]}"#);
    ///
    /// let mail = Mail { to: vec![], ids: vec![7] };
    /// assert_eq!(serde_json::to_string(&mail).unwrap(), r#"{"to":[],"ids":"7"}"#);
    /// ```
    ///
    /// Other collections work as a `Vec` does: `VecDeque`, `LinkedList`,
    /// `BinaryHeap`, `BTreeSet`, `HashSet`, `Box<[T]>`, arrays `[T; N]` (which
    /// take exactly their length) and, with their features, `IndexSet`,
    /// hashbrown's `HashSet` and `SmallVec`.
    ///
    /// ```
    /// use std::collections::BTreeSet;
    ///
    /// use quillon::OneOrMany;
    /// use serde::Deserialize;
    ///
    /// #[derive(Deserialize, Debug)]
    /// struct Labels {
    ///     #[serde(with = "quillon::As::<OneOrMany>")]
    ///     names: BTreeSet<String>,
    ///     #[serde(with = "quillon::As::<OneOrMany>")]
    ///     point: [i32; 2],
    /// }
    ///
    /// let labels: Labels = serde_json::from_str(r#"{"names":"bug","point":[3,4]}"#).unwrap();
    /// assert_eq!(labels.names, BTreeSet::from(["bug".to_owned()]));
    /// let error = serde_json::from_str::<Labels>(r#"{"names":[],"point":3}"#).unwrap_err();
    /// assert_eq!(error.to_string(), "invalid length 1, expected an array of length 2 at line 1 column 22");
    /// ```
    #[doc = include_str!("../doc/holding.md")]
    pub struct OneOrMany<A = Same, Form = PreferMany>;
}

/// The error of a choice whose alternatives all failed.
struct AllFailed<'a>(&'a [String]);

impl fmt::Display for AllFailed<'_> {
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(
            formatter,
            "the value fits none of the {} alternatives:",
            self.0.len()
        )?;
        for (index, message) in self.0.iter().enumerate() {
            let separator = if index == 0 { "" } else { ";" };
            write!(formatter, "{separator} ({}) {message}", index + 1)?;
        }
        Ok(())
    }
}

/// `PickFirst` over a tuple of alternatives: the `$retried` ones read a
/// borrowed replay, the `$last` one gets what the capture owns.
macro_rules! pick_first_impls {
    ($($len:literal => ($first:ident $(, $retried:ident)* ; $last:ident))+) => {$(
        impl<T, $first, $($retried,)* $last> SerializeAs<T>
            for PickFirst<($first, $($retried,)* $last)>
        where
            T: ?Sized,
            $first: SerializeAs<T>,
        {
            fn serialize_as<S: Serializer>(source: &T, serializer: S) -> Result<S::Ok, S::Error> {
                $first::serialize_as(source, serializer)
            }
        }

        impl<'de, T, $first, $($retried,)* $last> DeserializeAs<'de, T>
            for PickFirst<($first, $($retried,)* $last)>
        where
            $first: DeserializeAs<'de, T>,
            $($retried: DeserializeAs<'de, T>,)*
            $last: DeserializeAs<'de, T>,
        {
            fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<T, D::Error> {
                let captured = Captured::hold("PickFirst", deserializer)?;
                let mut errors = Vec::with_capacity($len);
                for attempt in [
                    $first::deserialize_as,
                    $($retried::deserialize_as,)*
                ] {
                    match attempt(captured.deserializer::<D::Error>()) {
                        Ok(value) => return Ok(value),
                        Err(error) => errors.push(error.to_string()),
                    }
                }
                match $last::deserialize_as(captured.into_deserializer::<D::Error>()) {
                    Ok(value) => Ok(value),
                    Err(error) => {
                        errors.push(error.to_string());
                        Err(D::Error::custom(AllFailed(&errors)))
                    }
                }
            }
        }
    )+};
}

pick_first_impls! {
    2 => (A; B)
    3 => (A, B; C)
    4 => (A, B, C; E)
}

impl<T, A> SerializeAs<T> for DefaultOnError<A>
where
    T: ?Sized,
    A: SerializeAs<T>,
{
    fn serialize_as<S: Serializer>(source: &T, serializer: S) -> Result<S::Ok, S::Error> {
        A::serialize_as(source, serializer)
    }
}

impl<'de, T, A> DeserializeAs<'de, T> for DefaultOnError<A>
where
    T: Default,
    A: DeserializeAs<'de, T>,
{
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<T, D::Error> {
        let captured = Captured::hold("DefaultOnError", deserializer)?;
        Ok(A::deserialize_as(captured.into_deserializer::<D::Error>()).unwrap_or_default())
    }
}

/// Written as `Some`, which self-describing formats write as the bare value
/// and binary formats mark as present, so that each reads it back.
impl<T, A> SerializeAs<T> for DefaultOnNull<A>
where
    T: ?Sized,
    A: SerializeAs<T>,
{
    fn serialize_as<S: Serializer>(source: &T, serializer: S) -> Result<S::Ok, S::Error> {
        serializer.serialize_some(&SerializeAsWrap::<T, A>::new(source))
    }
}

impl<'de, T, A> DeserializeAs<'de, T> for DefaultOnNull<A>
where
    T: Default,
    A: DeserializeAs<'de, T>,
{
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<T, D::Error> {
        let value = Option::<DeserializeAsWrap<T, A>>::deserialize(deserializer)?;
        Ok(value.map(DeserializeAsWrap::into_inner).unwrap_or_default())
    }
}

impl<T, A> SerializeAs<Vec<T>> for OneOrMany<A, PreferMany>
where
    A: SerializeAs<T>,
{
    fn serialize_as<S: Serializer>(source: &Vec<T>, serializer: S) -> Result<S::Ok, S::Error> {
        <Vec<A> as SerializeAs<Vec<T>>>::serialize_as(source, serializer)
    }
}

impl<T, A> SerializeAs<Vec<T>> for OneOrMany<A, PreferOne>
where
    A: SerializeAs<T>,
{
    fn serialize_as<S: Serializer>(source: &Vec<T>, serializer: S) -> Result<S::Ok, S::Error> {
        match source.as_slice() {
            [only] if !writes_a_sequence(&SerializeAsWrap::<T, A>::new(only), &serializer) => {
                A::serialize_as(only, serializer)
            }
            _ => <Vec<A> as SerializeAs<Vec<T>>>::serialize_as(source, serializer),
        }
    }
}

impl<'de, T, A, Form> DeserializeAs<'de, Vec<T>> for OneOrMany<A, Form>
where
    A: DeserializeAs<'de, T>,
{
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<Vec<T>, D::Error> {
        let captured = Captured::hold("OneOrMany", deserializer)?;
        if !captured.is_seq() {
            return A::deserialize_as(captured.into_deserializer::<D::Error>())
                .map(|one| alloc::vec![one]);
        }
        match <Vec<A> as DeserializeAs<'de, Vec<T>>>::deserialize_as(
            captured.deserializer::<D::Error>(),
        ) {
            Ok(many) => Ok(many),
            Err(error) => A::deserialize_as(captured.into_deserializer::<D::Error>())
                .map(|one| alloc::vec![one])
                .map_err(|_| error),
        }
    }
}

/// Whether `value` starts by writing a sequence or tuple (looking through
/// `Some` and newtype structs), when written to a serializer like `like`.
fn writes_a_sequence<T: Serialize + ?Sized, S: Serializer>(value: &T, like: &S) -> bool {
    let probe = ShapeProbe {
        human_readable: like.is_human_readable(),
    };
    matches!(value.serialize(probe), Err(Shape::Sequence))
}

/// A serializer that stops at the first call and reports what kind of value
/// it was asked to write.
struct ShapeProbe {
    human_readable: bool,
}

#[derive(Debug)]
enum Shape {
    Sequence,
    Other,
}

impl fmt::Display for Shape {
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str("shape probe")
    }
}

impl serde::ser::StdError for Shape {}

impl serde::ser::Error for Shape {
    fn custom<T: fmt::Display>(_: T) -> Self {
        Shape::Other
    }
}

macro_rules! probe_other {
    ($($method:ident($($arg:ident: $type:ty),*);)+) => {$(
        fn $method(self, $(_: $type),*) -> Result<(), Shape> {
            Err(Shape::Other)
        }
    )+};
}

impl Serializer for ShapeProbe {
    type Ok = ();
    type Error = Shape;
    type SerializeSeq = Impossible<(), Shape>;
    type SerializeTuple = Impossible<(), Shape>;
    type SerializeTupleStruct = Impossible<(), Shape>;
    type SerializeTupleVariant = Impossible<(), Shape>;
    type SerializeMap = Impossible<(), Shape>;
    type SerializeStruct = Impossible<(), Shape>;
    type SerializeStructVariant = Impossible<(), Shape>;

    probe_other! {
        serialize_bool(v: bool);
        serialize_i8(v: i8);
        serialize_i16(v: i16);
        serialize_i32(v: i32);
        serialize_i64(v: i64);
        serialize_i128(v: i128);
        serialize_u8(v: u8);
        serialize_u16(v: u16);
        serialize_u32(v: u32);
        serialize_u64(v: u64);
        serialize_u128(v: u128);
        serialize_f32(v: f32);
        serialize_f64(v: f64);
        serialize_char(v: char);
        serialize_str(v: &str);
        serialize_none();
        serialize_unit();
        serialize_unit_struct(name: &'static str);
        serialize_unit_variant(name: &'static str, index: u32, variant: &'static str);
    }

    // Text formats without a byte type write bytes as a sequence of numbers.
    fn serialize_bytes(self, _: &[u8]) -> Result<(), Shape> {
        Err(Shape::Sequence)
    }

    fn serialize_some<T: Serialize + ?Sized>(self, value: &T) -> Result<(), Shape> {
        value.serialize(self)
    }

    fn serialize_newtype_struct<T: Serialize + ?Sized>(
        self,
        _: &'static str,
        value: &T,
    ) -> Result<(), Shape> {
        value.serialize(self)
    }

    fn serialize_newtype_variant<T: Serialize + ?Sized>(
        self,
        _: &'static str,
        _: u32,
        _: &'static str,
        _: &T,
    ) -> Result<(), Shape> {
        Err(Shape::Other)
    }

    fn serialize_seq(self, _: Option<usize>) -> Result<Self::SerializeSeq, Shape> {
        Err(Shape::Sequence)
    }

    fn serialize_tuple(self, _: usize) -> Result<Self::SerializeTuple, Shape> {
        Err(Shape::Sequence)
    }

    fn serialize_tuple_struct(
        self,
        _: &'static str,
        _: usize,
    ) -> Result<Self::SerializeTupleStruct, Shape> {
        Err(Shape::Sequence)
    }

    fn serialize_tuple_variant(
        self,
        _: &'static str,
        _: u32,
        _: &'static str,
        _: usize,
    ) -> Result<Self::SerializeTupleVariant, Shape> {
        Err(Shape::Other)
    }

    fn serialize_map(self, _: Option<usize>) -> Result<Self::SerializeMap, Shape> {
        Err(Shape::Other)
    }

    fn serialize_struct(self, _: &'static str, _: usize) -> Result<Self::SerializeStruct, Shape> {
        Err(Shape::Other)
    }

    fn serialize_struct_variant(
        self,
        _: &'static str,
        _: u32,
        _: &'static str,
        _: usize,
    ) -> Result<Self::SerializeStructVariant, Shape> {
        Err(Shape::Other)
    }

    fn is_human_readable(&self) -> bool {
        self.human_readable
    }
}

//! More of the standard library's containers over adapters: `Cell`,
//! `RefCell`, `Mutex`, `RwLock`, `Result`, `Reverse`, `Wrapping`, `Cow`,
//! `Bound`, `Range` and `RangeInclusive`. Each keeps the wire form serde
//! gives the container itself and converts what it holds through the inner
//! adapter.

use alloc::borrow::{Cow, ToOwned};
use core::cell::{Cell, RefCell};
use core::cmp::Reverse;
use core::fmt;
use core::marker::PhantomData;
use core::num::Wrapping;
use core::ops::{Bound, Range, RangeInclusive};
#[cfg(feature = "std")]
use std::sync::{Mutex, RwLock};

use serde::de::{
    DeserializeSeed, EnumAccess, Error, MapAccess, SeqAccess, Unexpected, VariantAccess, Visitor,
};
use serde::ser::{Error as _, SerializeStruct};
use serde::{Deserializer, Serializer};

use crate::wrap::{DeserializeAsWrap, SerializeAsWrap};
use crate::{DeserializeAs, SerializeAs};

impl<T, TAs> SerializeAs<Cell<T>> for Cell<TAs>
where
    T: Copy,
    TAs: SerializeAs<T>,
{
    fn serialize_as<S: Serializer>(source: &Cell<T>, serializer: S) -> Result<S::Ok, S::Error> {
        TAs::serialize_as(&source.get(), serializer)
    }
}

impl<T, TAs> SerializeAs<RefCell<T>> for RefCell<TAs>
where
    TAs: SerializeAs<T>,
{
    fn serialize_as<S: Serializer>(source: &RefCell<T>, serializer: S) -> Result<S::Ok, S::Error> {
        match source.try_borrow() {
            Ok(value) => TAs::serialize_as(&*value, serializer),
            Err(_) => Err(S::Error::custom("already mutably borrowed")),
        }
    }
}

#[cfg(feature = "std")]
impl<T, TAs> SerializeAs<Mutex<T>> for Mutex<TAs>
where
    TAs: SerializeAs<T>,
{
    fn serialize_as<S: Serializer>(source: &Mutex<T>, serializer: S) -> Result<S::Ok, S::Error> {
        match source.lock() {
            Ok(value) => TAs::serialize_as(&*value, serializer),
            Err(_) => Err(S::Error::custom("lock poison error while serializing")),
        }
    }
}

#[cfg(feature = "std")]
impl<T, TAs> SerializeAs<RwLock<T>> for RwLock<TAs>
where
    TAs: SerializeAs<T>,
{
    fn serialize_as<S: Serializer>(source: &RwLock<T>, serializer: S) -> Result<S::Ok, S::Error> {
        match source.read() {
            Ok(value) => TAs::serialize_as(&*value, serializer),
            Err(_) => Err(S::Error::custom("lock poison error while serializing")),
        }
    }
}

/// Wrappers that are read as the value they hold.
macro_rules! transparent_impls {
    ($($(#[$cfg:meta])* $wrapper:ident => $make:expr;)+) => {$(
        $(#[$cfg])*
        impl<'de, T, TAs> DeserializeAs<'de, $wrapper<T>> for $wrapper<TAs>
        where
            TAs: DeserializeAs<'de, T>,
        {
            fn deserialize_as<D: Deserializer<'de>>(
                deserializer: D,
            ) -> Result<$wrapper<T>, D::Error> {
                TAs::deserialize_as(deserializer).map($make)
            }
        }
    )+};
}

transparent_impls! {
    Cell => Cell::new;
    RefCell => RefCell::new;
    #[cfg(feature = "std")]
    Mutex => Mutex::new;
    #[cfg(feature = "std")]
    RwLock => RwLock::new;
    Reverse => Reverse;
    Wrapping => Wrapping;
}

impl<T, TAs> SerializeAs<Reverse<T>> for Reverse<TAs>
where
    TAs: SerializeAs<T>,
{
    fn serialize_as<S: Serializer>(source: &Reverse<T>, serializer: S) -> Result<S::Ok, S::Error> {
        TAs::serialize_as(&source.0, serializer)
    }
}

impl<T, TAs> SerializeAs<Wrapping<T>> for Wrapping<TAs>
where
    TAs: SerializeAs<T>,
{
    fn serialize_as<S: Serializer>(source: &Wrapping<T>, serializer: S) -> Result<S::Ok, S::Error> {
        TAs::serialize_as(&source.0, serializer)
    }
}

/// A `Cow` is written as the value it points to and read as an owned value,
/// as serde does.
impl<'a, T, TAs> SerializeAs<Cow<'a, T>> for Cow<'a, TAs>
where
    T: ToOwned + ?Sized,
    TAs: SerializeAs<T> + ToOwned + ?Sized,
{
    fn serialize_as<S: Serializer>(source: &Cow<'a, T>, serializer: S) -> Result<S::Ok, S::Error> {
        TAs::serialize_as(&**source, serializer)
    }
}

impl<'de, 'a, T, TAs> DeserializeAs<'de, Cow<'a, T>> for Cow<'a, TAs>
where
    T: ToOwned + ?Sized,
    TAs: DeserializeAs<'de, T::Owned> + ToOwned + ?Sized,
{
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<Cow<'a, T>, D::Error> {
        TAs::deserialize_as(deserializer).map(Cow::Owned)
    }
}

/// Reads the name or the index of a variant or field, as one of `names`.
struct Identifier {
    names: &'static [&'static str],
    kind: IdentifierKind,
}

#[derive(Clone, Copy)]
enum IdentifierKind {
    Variant,
    Field,
}

impl<'de> DeserializeSeed<'de> for Identifier {
    type Value = usize;

    fn deserialize<D: Deserializer<'de>>(self, deserializer: D) -> Result<usize, D::Error> {
        deserializer.deserialize_identifier(self)
    }
}

impl Visitor<'_> for Identifier {
    type Value = usize;

    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        let kind = match self.kind {
            IdentifierKind::Variant => "variant",
            IdentifierKind::Field => "field",
        };
        write!(formatter, "{kind} identifier")
    }

    fn visit_u64<E: Error>(self, index: u64) -> Result<usize, E> {
        match usize::try_from(index) {
            Ok(index) if index < self.names.len() => Ok(index),
            _ => {
                let kind = match self.kind {
                    IdentifierKind::Variant => "variant",
                    IdentifierKind::Field => "field",
                };
                Err(E::invalid_value(
                    Unexpected::Unsigned(index),
                    &alloc::format!("{kind} index 0 <= i < {}", self.names.len()).as_str(),
                ))
            }
        }
    }

    fn visit_str<E: Error>(self, name: &str) -> Result<usize, E> {
        match self.names.iter().position(|known| *known == name) {
            Some(index) => Ok(index),
            None => Err(match self.kind {
                IdentifierKind::Variant => E::unknown_variant(name, self.names),
                IdentifierKind::Field => E::unknown_field(name, self.names),
            }),
        }
    }

    fn visit_bytes<E: Error>(self, name: &[u8]) -> Result<usize, E> {
        match core::str::from_utf8(name) {
            Ok(name) => self.visit_str(name),
            Err(_) => Err(E::invalid_value(Unexpected::Bytes(name), &self)),
        }
    }
}

const RESULT_VARIANTS: &[&str] = &["Ok", "Err"];

impl<T, TAs, E, EAs> SerializeAs<Result<T, E>> for Result<TAs, EAs>
where
    TAs: SerializeAs<T>,
    EAs: SerializeAs<E>,
{
    fn serialize_as<S: Serializer>(
        source: &Result<T, E>,
        serializer: S,
    ) -> Result<S::Ok, S::Error> {
        match source {
            Ok(value) => serializer.serialize_newtype_variant(
                "Result",
                0,
                "Ok",
                &SerializeAsWrap::<T, TAs>::new(value),
            ),
            Err(error) => serializer.serialize_newtype_variant(
                "Result",
                1,
                "Err",
                &SerializeAsWrap::<E, EAs>::new(error),
            ),
        }
    }
}

impl<'de, T, TAs, E, EAs> DeserializeAs<'de, Result<T, E>> for Result<TAs, EAs>
where
    TAs: DeserializeAs<'de, T>,
    EAs: DeserializeAs<'de, E>,
{
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<Result<T, E>, D::Error> {
        deserializer.deserialize_enum(
            "Result",
            RESULT_VARIANTS,
            ResultVisitor::<T, TAs, E, EAs>(PhantomData),
        )
    }
}

struct ResultVisitor<T, TAs, E, EAs>(PhantomData<(T, TAs, E, EAs)>);

impl<'de, T, TAs, E, EAs> Visitor<'de> for ResultVisitor<T, TAs, E, EAs>
where
    TAs: DeserializeAs<'de, T>,
    EAs: DeserializeAs<'de, E>,
{
    type Value = Result<T, E>;

    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str("enum Result")
    }

    fn visit_enum<A: EnumAccess<'de>>(self, data: A) -> Result<Self::Value, A::Error> {
        let (index, variant) = data.variant_seed(Identifier {
            names: RESULT_VARIANTS,
            kind: IdentifierKind::Variant,
        })?;
        if index == 0 {
            let value = variant.newtype_variant::<DeserializeAsWrap<T, TAs>>()?;
            Ok(Ok(value.into_inner()))
        } else {
            let error = variant.newtype_variant::<DeserializeAsWrap<E, EAs>>()?;
            Ok(Err(error.into_inner()))
        }
    }
}

const BOUND_VARIANTS: &[&str] = &["Unbounded", "Included", "Excluded"];

impl<T, TAs> SerializeAs<Bound<T>> for Bound<TAs>
where
    TAs: SerializeAs<T>,
{
    fn serialize_as<S: Serializer>(source: &Bound<T>, serializer: S) -> Result<S::Ok, S::Error> {
        match source {
            Bound::Unbounded => serializer.serialize_unit_variant("Bound", 0, "Unbounded"),
            Bound::Included(value) => serializer.serialize_newtype_variant(
                "Bound",
                1,
                "Included",
                &SerializeAsWrap::<T, TAs>::new(value),
            ),
            Bound::Excluded(value) => serializer.serialize_newtype_variant(
                "Bound",
                2,
                "Excluded",
                &SerializeAsWrap::<T, TAs>::new(value),
            ),
        }
    }
}

impl<'de, T, TAs> DeserializeAs<'de, Bound<T>> for Bound<TAs>
where
    TAs: DeserializeAs<'de, T>,
{
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<Bound<T>, D::Error> {
        deserializer.deserialize_enum("Bound", BOUND_VARIANTS, BoundVisitor::<T, TAs>(PhantomData))
    }
}

struct BoundVisitor<T, TAs>(PhantomData<(T, TAs)>);

impl<'de, T, TAs> Visitor<'de> for BoundVisitor<T, TAs>
where
    TAs: DeserializeAs<'de, T>,
{
    type Value = Bound<T>;

    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str("enum Bound")
    }

    fn visit_enum<A: EnumAccess<'de>>(self, data: A) -> Result<Bound<T>, A::Error> {
        let (index, variant) = data.variant_seed(Identifier {
            names: BOUND_VARIANTS,
            kind: IdentifierKind::Variant,
        })?;
        match index {
            0 => variant.unit_variant().map(|()| Bound::Unbounded),
            1 => variant
                .newtype_variant::<DeserializeAsWrap<T, TAs>>()
                .map(|value| Bound::Included(value.into_inner())),
            _ => variant
                .newtype_variant::<DeserializeAsWrap<T, TAs>>()
                .map(|value| Bound::Excluded(value.into_inner())),
        }
    }
}

const RANGE_FIELDS: &[&str] = &["start", "end"];

/// Writes a range the way serde does: a struct with the fields `start` and
/// `end`.
fn serialize_range<T, TAs, S>(
    name: &'static str,
    start: &T,
    end: &T,
    serializer: S,
) -> Result<S::Ok, S::Error>
where
    TAs: SerializeAs<T>,
    S: Serializer,
{
    let mut range = serializer.serialize_struct(name, 2)?;
    range.serialize_field("start", &SerializeAsWrap::<T, TAs>::new(start))?;
    range.serialize_field("end", &SerializeAsWrap::<T, TAs>::new(end))?;
    range.end()
}

/// Reads the `start` and `end` of a range, from a map or a sequence.
struct RangeVisitor<T, TAs> {
    name: &'static str,
    marker: PhantomData<(T, TAs)>,
}

impl<'de, T, TAs> RangeVisitor<T, TAs>
where
    TAs: DeserializeAs<'de, T>,
{
    fn read<D: Deserializer<'de>>(name: &'static str, deserializer: D) -> Result<(T, T), D::Error> {
        deserializer.deserialize_struct(
            name,
            RANGE_FIELDS,
            RangeVisitor::<T, TAs> {
                name,
                marker: PhantomData,
            },
        )
    }
}

impl<'de, T, TAs> Visitor<'de> for RangeVisitor<T, TAs>
where
    TAs: DeserializeAs<'de, T>,
{
    type Value = (T, T);

    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(formatter, "struct {}", self.name)
    }

    fn visit_seq<A: SeqAccess<'de>>(self, mut seq: A) -> Result<(T, T), A::Error> {
        let start = match seq.next_element::<DeserializeAsWrap<T, TAs>>()? {
            Some(start) => start.into_inner(),
            None => return Err(A::Error::invalid_length(0, &self)),
        };
        let end = match seq.next_element::<DeserializeAsWrap<T, TAs>>()? {
            Some(end) => end.into_inner(),
            None => return Err(A::Error::invalid_length(1, &self)),
        };
        Ok((start, end))
    }

    fn visit_map<A: MapAccess<'de>>(self, mut map: A) -> Result<(T, T), A::Error> {
        let mut bounds: [Option<T>; 2] = [None, None];
        while let Some(index) = map.next_key_seed(Identifier {
            names: RANGE_FIELDS,
            kind: IdentifierKind::Field,
        })? {
            if bounds[index].is_some() {
                return Err(A::Error::duplicate_field(RANGE_FIELDS[index]));
            }
            bounds[index] = Some(map.next_value::<DeserializeAsWrap<T, TAs>>()?.into_inner());
        }
        let [start, end] = bounds;
        let start = start.ok_or_else(|| A::Error::missing_field("start"))?;
        let end = end.ok_or_else(|| A::Error::missing_field("end"))?;
        Ok((start, end))
    }
}

impl<T, TAs> SerializeAs<Range<T>> for Range<TAs>
where
    TAs: SerializeAs<T>,
{
    fn serialize_as<S: Serializer>(source: &Range<T>, serializer: S) -> Result<S::Ok, S::Error> {
        serialize_range::<T, TAs, S>("Range", &source.start, &source.end, serializer)
    }
}

impl<'de, T, TAs> DeserializeAs<'de, Range<T>> for Range<TAs>
where
    TAs: DeserializeAs<'de, T>,
{
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<Range<T>, D::Error> {
        let (start, end) = RangeVisitor::<T, TAs>::read("Range", deserializer)?;
        Ok(start..end)
    }
}

impl<T, TAs> SerializeAs<RangeInclusive<T>> for RangeInclusive<TAs>
where
    TAs: SerializeAs<T>,
{
    fn serialize_as<S: Serializer>(
        source: &RangeInclusive<T>,
        serializer: S,
    ) -> Result<S::Ok, S::Error> {
        serialize_range::<T, TAs, S>("RangeInclusive", source.start(), source.end(), serializer)
    }
}

impl<'de, T, TAs> DeserializeAs<'de, RangeInclusive<T>> for RangeInclusive<TAs>
where
    TAs: DeserializeAs<'de, T>,
{
    fn deserialize_as<D: Deserializer<'de>>(
        deserializer: D,
    ) -> Result<RangeInclusive<T>, D::Error> {
        let (start, end) = RangeVisitor::<T, TAs>::read("RangeInclusive", deserializer)?;
        Ok(start..=end)
    }
}

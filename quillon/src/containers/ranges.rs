//! `Range` and `RangeInclusive` over adapters, in the form serde gives them.

use core::fmt;
use core::marker::PhantomData;
use core::ops::{Range, RangeInclusive};

use serde::de::{Error, MapAccess, SeqAccess, Visitor};
use serde::ser::SerializeStruct;
use serde::{Deserializer, Serializer};

use super::enums::{Identifier, IdentifierKind};
use crate::wrap::{DeserializeAsWrap, SerializeAsWrap};
use crate::{DeserializeAs, SerializeAs};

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

//! The standard library's enums over adapters, `Result` and `Bound`, in the
//! form serde gives them, and the identifier reader they share with ranges.

use core::fmt;
use core::marker::PhantomData;
use core::ops::Bound;

use serde::de::{DeserializeSeed, EnumAccess, Error, Unexpected, VariantAccess, Visitor};
use serde::{Deserializer, Serializer};

use crate::wrap::{DeserializeAsWrap, SerializeAsWrap};
use crate::{DeserializeAs, SerializeAs};

/// Reads the name or the index of a variant or field, as one of `names`.
pub(super) struct Identifier {
    pub(super) names: &'static [&'static str],
    pub(super) kind: IdentifierKind,
}

#[derive(Clone, Copy)]
pub(super) enum IdentifierKind {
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

//! Fields that tell an absent value from `null` from a value:
//! `AbsentOrNull`.

use core::fmt;
use core::marker::PhantomData;

use serde::de::Visitor;
use serde::{Deserializer, Serializer};

use crate::own_adapter::generic_adapter;
use crate::wrap::SerializeAsWrap;
use crate::{DeserializeAs, SerializeAs};

generic_adapter! {
    /// Reads and writes an `Option<Option<T>>` field that tells three states
    /// apart, as a PATCH request body does: the field absent (`None`: leave
    /// the value alone), `null` (`Some(None)`: clear it) and a value
    /// (`Some(Some(value))`: set it). The value goes through the adapter `A`
    /// (default [`Same`](crate::Same)).
    ///
    /// serde on its own reads `null` into an `Option<Option<T>>` as `None`,
    /// the same as an absent field. This adapter reads any value that is
    /// there as `Some`, so that `null` becomes `Some(None)`. The other two
    /// states need two serde attributes beside it:
    ///
    /// * `#[serde(default)]`, so that an absent field reads as `None` (the
    ///   adapter is not called for a field that is not there);
    /// * `#[serde(skip_serializing_if = "Option::is_none")]`, so that `None` is
    ///   written by leaving the field out. `#[skip_serializing_none]` (feature
    ///   `macros`) adds it to every `Option` field. Writing `None` without it is an
    ///   error rather than a `null`, which would mean "clear the value".
    ///
    /// `serde_as` does not add `#[serde(default)]` here, since the adapter is
    /// not written as an `Option`. Leaving fields out works in formats with
    /// named fields (JSON, CBOR, MessagePack maps); `Some(None)` and
    /// `Some(Some(..))` alone also round-trip through postcard. TOML has no
    /// null: the toml crate leaves a `Some(None)` field out, so it reads back
    /// as `None`.
    ///
    /// ```
    /// use quillon::AbsentOrNull;
    /// use serde::{Deserialize, Serialize};
    ///
    /// # #[cfg(feature = "macros")] {
    /// use quillon::{serde_as, skip_serializing_none, DisplayFromStr};
    ///
    /// #[serde_as]
    /// #[skip_serializing_none]
    /// #[derive(Serialize, Deserialize, Debug, PartialEq)]
    /// struct UserPatch {
    ///     #[serde(default)]
    ///     #[serde_as(as = "AbsentOrNull")]
    ///     nickname: Option<Option<String>>,
    ///     #[serde(default)]
    ///     #[serde_as(as = "AbsentOrNull<DisplayFromStr>")]
    ///     age: Option<Option<u8>>,
    /// }
    ///
    /// let patch: UserPatch = serde_json::from_str(r#"{"nickname":null,"age":"42"}"#).unwrap();
    /// assert_eq!(patch, UserPatch { nickname: Some(None), age: Some(Some(42)) });
    /// assert_eq!(serde_json::to_string(&patch).unwrap(), r#"{"nickname":null,"age":"42"}"#);
    ///
    /// let empty: UserPatch = serde_json::from_str("{}").unwrap();
    /// assert_eq!(empty, UserPatch { nickname: None, age: None });
    /// assert_eq!(serde_json::to_string(&empty).unwrap(), "{}");
    /// # }
    ///
    /// // The same by hand, without the macros:
    /// #[derive(Serialize, Deserialize)]
    /// struct ByHand {
    ///     #[serde(
    ///         default,
    ///         skip_serializing_if = "Option::is_none",
    ///         with = "quillon::As::<AbsentOrNull>"
    ///     )]
    ///     nickname: Option<Option<String>>,
    /// }
    /// # let read: ByHand = serde_json::from_str(r#"{"nickname":null}"#).unwrap();
    /// # assert_eq!(read.nickname, Some(None));
    /// ```
    pub struct AbsentOrNull<A = crate::Same>;
}

impl<T, A: SerializeAs<T>> SerializeAs<Option<Option<T>>> for AbsentOrNull<A> {
    #[inline]
    fn serialize_as<S: Serializer>(
        source: &Option<Option<T>>,
        serializer: S,
    ) -> Result<S::Ok, S::Error> {
        match source {
            None => Err(serde::ser::Error::custom(
                "an absent AbsentOrNull field must be left out: \
                 add #[serde(skip_serializing_if = \"Option::is_none\")]",
            )),
            Some(None) => serializer.serialize_none(),
            Some(Some(value)) => serializer.serialize_some(&SerializeAsWrap::<T, A>::new(value)),
        }
    }
}

impl<'de, T, A: DeserializeAs<'de, T>> DeserializeAs<'de, Option<Option<T>>> for AbsentOrNull<A> {
    #[inline]
    fn deserialize_as<D: Deserializer<'de>>(
        deserializer: D,
    ) -> Result<Option<Option<T>>, D::Error> {
        deserializer
            .deserialize_option(PresentVisitor::<T, A>(PhantomData))
            .map(Some)
    }
}

/// Reads a field that is there: `null` or a value.
struct PresentVisitor<T, A>(PhantomData<(T, A)>);

impl<'de, T, A: DeserializeAs<'de, T>> Visitor<'de> for PresentVisitor<T, A> {
    type Value = Option<T>;

    #[inline]
    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str("null or a value")
    }

    #[inline]
    fn visit_none<E: serde::de::Error>(self) -> Result<Option<T>, E> {
        Ok(None)
    }

    #[inline]
    fn visit_unit<E: serde::de::Error>(self) -> Result<Option<T>, E> {
        Ok(None)
    }

    #[inline]
    fn visit_some<D: Deserializer<'de>>(self, deserializer: D) -> Result<Option<T>, D::Error> {
        A::deserialize_as(deserializer).map(Some)
    }
}

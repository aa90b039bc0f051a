use alloc::borrow::{Cow, ToOwned};
use alloc::string::String;
use alloc::vec::Vec;
use core::fmt;

use serde::de::{Error, SeqAccess, Unexpected, Visitor};
use serde::{Deserializer, Serializer};

use crate::{DeserializeAs, SerializeAs};

/// Reads a `Cow<'a, str>` or a `Cow<'a, [u8]>` that borrows from the input
/// whenever the deserializer can lend it the data.
///
/// serde's own `Cow` impl always copies. With this adapter the result is
/// `Cow::Borrowed` when the data format hands out a slice of its input (for
/// JSON read from a `&str`, a string without escapes), and `Cow::Owned`
/// otherwise. Byte cows also accept a string, and a sequence of numbers, which
/// is how JSON writes bytes.
///
/// The field needs `#[serde(borrow)]` so that serde ties the cow's lifetime to
/// the input's; the `serde_as` macro adds it when the conversion type names
/// `BorrowCow`.
///
/// ```
/// use std::borrow::Cow;
///
/// use quillon::BorrowCow;
/// use serde::{Deserialize, Serialize};
///
/// #[derive(Serialize, Deserialize)]
/// struct Message<'a> {
///     #[serde(borrow)]
///     #[serde(with = "quillon::As::<BorrowCow>")]
///     text: Cow<'a, str>,
///     #[serde(borrow)]
///     #[serde(with = "quillon::As::<Vec<BorrowCow>>")]
///     tags: Vec<Cow<'a, str>>,
/// }
///
/// let json = r#"{"text":"plain","tags":["a","tab\tbed"]}"#;
/// let message: Message = serde_json::from_str(json).unwrap();
/// assert!(matches!(message.text, Cow::Borrowed("plain")));
/// assert!(matches!(message.tags[0], Cow::Borrowed("a")));
/// // The escape had to be decoded, so that string could not be borrowed.
/// assert!(matches!(&message.tags[1], Cow::Owned(tag) if tag == "tab\tbed"));
/// assert_eq!(serde_json::to_string(&message).unwrap(), json);
/// ```
#[derive(Clone, Copy, Debug, Default)]
pub struct BorrowCow;

impl SerializeAs<Cow<'_, str>> for BorrowCow {
    fn serialize_as<S: Serializer>(
        source: &Cow<'_, str>,
        serializer: S,
    ) -> Result<S::Ok, S::Error> {
        serializer.serialize_str(source)
    }
}

impl SerializeAs<Cow<'_, [u8]>> for BorrowCow {
    fn serialize_as<S: Serializer>(
        source: &Cow<'_, [u8]>,
        serializer: S,
    ) -> Result<S::Ok, S::Error> {
        serializer.serialize_bytes(source)
    }
}

impl<'de: 'a, 'a> DeserializeAs<'de, Cow<'a, str>> for BorrowCow {
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<Cow<'a, str>, D::Error> {
        deserializer.deserialize_str(CowStrVisitor)
    }
}

impl<'de: 'a, 'a> DeserializeAs<'de, Cow<'a, [u8]>> for BorrowCow {
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<Cow<'a, [u8]>, D::Error> {
        deserializer.deserialize_bytes(CowBytesVisitor)
    }
}

struct CowStrVisitor;

impl<'de> Visitor<'de> for CowStrVisitor {
    type Value = Cow<'de, str>;

    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str("a string")
    }

    fn visit_borrowed_str<E: Error>(self, value: &'de str) -> Result<Self::Value, E> {
        Ok(Cow::Borrowed(value))
    }

    fn visit_str<E: Error>(self, value: &str) -> Result<Self::Value, E> {
        Ok(Cow::Owned(value.to_owned()))
    }

    fn visit_string<E: Error>(self, value: String) -> Result<Self::Value, E> {
        Ok(Cow::Owned(value))
    }

    fn visit_borrowed_bytes<E: Error>(self, value: &'de [u8]) -> Result<Self::Value, E> {
        core::str::from_utf8(value)
            .map(Cow::Borrowed)
            .map_err(|_| E::invalid_value(Unexpected::Bytes(value), &self))
    }

    fn visit_bytes<E: Error>(self, value: &[u8]) -> Result<Self::Value, E> {
        core::str::from_utf8(value)
            .map(|text| Cow::Owned(text.to_owned()))
            .map_err(|_| E::invalid_value(Unexpected::Bytes(value), &self))
    }

    fn visit_byte_buf<E: Error>(self, value: Vec<u8>) -> Result<Self::Value, E> {
        String::from_utf8(value)
            .map(Cow::Owned)
            .map_err(|error| E::invalid_value(Unexpected::Bytes(error.as_bytes()), &self))
    }
}

struct CowBytesVisitor;

impl<'de> Visitor<'de> for CowBytesVisitor {
    type Value = Cow<'de, [u8]>;

    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str("a byte array")
    }

    fn visit_borrowed_bytes<E: Error>(self, value: &'de [u8]) -> Result<Self::Value, E> {
        Ok(Cow::Borrowed(value))
    }

    fn visit_bytes<E: Error>(self, value: &[u8]) -> Result<Self::Value, E> {
        Ok(Cow::Owned(value.to_vec()))
    }

    fn visit_byte_buf<E: Error>(self, value: Vec<u8>) -> Result<Self::Value, E> {
        Ok(Cow::Owned(value))
    }

    fn visit_borrowed_str<E: Error>(self, value: &'de str) -> Result<Self::Value, E> {
        Ok(Cow::Borrowed(value.as_bytes()))
    }

    fn visit_str<E: Error>(self, value: &str) -> Result<Self::Value, E> {
        Ok(Cow::Owned(value.as_bytes().to_vec()))
    }

    fn visit_string<E: Error>(self, value: String) -> Result<Self::Value, E> {
        Ok(Cow::Owned(value.into_bytes()))
    }

    fn visit_seq<A: SeqAccess<'de>>(self, mut seq: A) -> Result<Self::Value, A::Error> {
        let mut bytes = Vec::with_capacity(seq.size_hint().unwrap_or(0).min(1024 * 1024));
        while let Some(byte) = seq.next_element::<u8>()? {
            bytes.push(byte);
        }
        Ok(Cow::Owned(bytes))
    }
}

use core::fmt::{self, Display};
use core::marker::PhantomData;
use core::str::FromStr;

use serde::de::{Error, Unexpected, Visitor};
use serde::{Deserializer, Serializer};

use crate::described::unparsed;
use crate::{DeserializeAs, SerializeAs};

/// Writes a value as the string its `Display` impl produces, and reads it back
/// with its `FromStr` impl.
///
/// Deserializing accepts a string, or bytes that are valid UTF-8. When the
/// parse fails, the error names the input (its first 40 characters), the
/// type and the parse error's `Display` text, in serde's own words.
///
/// ```
/// use std::net::Ipv4Addr;
///
/// use quillon::DisplayFromStr;
/// use serde::{Deserialize, Serialize};
///
/// #[derive(Serialize, Deserialize, Debug, PartialEq)]
/// struct Host {
///     #[serde(with = "quillon::As::<DisplayFromStr>")]
///     address: Ipv4Addr,
///     #[serde(with = "quillon::As::<DisplayFromStr>")]
///     port: u16,
/// }
///
/// let host = Host { address: Ipv4Addr::LOCALHOST, port: 80 };
/// let json = serde_json::to_string(&host).unwrap();
/// assert_eq!(json, r#"{"address":"127.0.0.1","port":"80"}"#);
/// assert_eq!(serde_json::from_str::<Host>(&json).unwrap(), host);
///
/// let error = serde_json::from_str::<Host>(r#"{"address":"127.0.0.1","port":"eighty"}"#)
///     .unwrap_err();
/// assert_eq!(
///     error.to_string(),
///     "invalid value: string \"eighty\", expected a u16 parsed from a string: \
///      invalid digit found in string at line 1 column 38"
/// );
/// ```
#[derive(Clone, Copy, Debug, Default)]
pub struct DisplayFromStr;

impl<T> SerializeAs<T> for DisplayFromStr
where
    T: Display + ?Sized,
{
    fn serialize_as<S: Serializer>(source: &T, serializer: S) -> Result<S::Ok, S::Error> {
        serializer.collect_str(source)
    }
}

impl<'de, T> DeserializeAs<'de, T> for DisplayFromStr
where
    T: FromStr,
    T::Err: Display,
{
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<T, D::Error> {
        deserializer.deserialize_str(FromStrVisitor(PhantomData))
    }
}

struct FromStrVisitor<T>(PhantomData<T>);

impl<T> Visitor<'_> for FromStrVisitor<T>
where
    T: FromStr,
    T::Err: Display,
{
    type Value = T;

    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str("a string")
    }

    fn visit_str<E: Error>(self, value: &str) -> Result<T, E> {
        value
            .parse()
            .map_err(|error| unparsed::<T, E>(value, &error))
    }

    fn visit_bytes<E: Error>(self, value: &[u8]) -> Result<T, E> {
        match core::str::from_utf8(value) {
            Ok(text) => self.visit_str(text),
            Err(_) => Err(E::invalid_value(Unexpected::Bytes(value), &self)),
        }
    }
}

//! Helpers shared by the adapter tests.
#![allow(dead_code)]

use std::fmt::Debug;

use quillon::{As, DeserializeAs, SerializeAs};
use serde::de::DeserializeOwned;
use serde::Serialize;

/// Serializes `value` to JSON, compares the text with `json`, and reads it
/// back from borrowed input (a `&str`) and from owned input (a reader, which
/// lends nothing, and a `serde_json::Value`).
#[track_caller]
pub fn round_trip<T>(value: &T, json: &str)
where
    T: Serialize + DeserializeOwned + PartialEq + Debug,
{
    assert_eq!(serde_json::to_string(value).unwrap(), json);
    assert_eq!(&serde_json::from_str::<T>(json).unwrap(), value);
    assert_eq!(
        &serde_json::from_reader::<_, T>(json.as_bytes()).unwrap(),
        value
    );
    let tree: serde_json::Value = serde_json::from_str(json).unwrap();
    assert_eq!(&serde_json::from_value::<T>(tree).unwrap(), value);
}

/// Writes `value` with postcard, a binary format that is not
/// self-describing and not human-readable, and reads it back.
#[track_caller]
pub fn postcard_round_trip<T>(value: &T)
where
    T: Serialize + DeserializeOwned + PartialEq + Debug,
{
    let bytes = postcard::to_allocvec(value).unwrap();
    assert_eq!(&postcard::from_bytes::<T>(&bytes).unwrap(), value);
}

/// serde_json's message for an error, without the position it appends.
pub fn message(error: serde_json::Error) -> String {
    let text = error.to_string();
    match text.rfind(" at line ") {
        Some(end) => text[..end].to_owned(),
        None => text,
    }
}

/// The message of the error that reading `json` as `T` gives.
#[track_caller]
pub fn error_of<T: DeserializeOwned + Debug>(json: &str) -> String {
    message(serde_json::from_str::<T>(json).unwrap_err())
}

/// Reads all of `json` through the adapter `TAs` into a `T`.
pub fn read_as<'de, TAs, T>(json: &'de str) -> Result<T, String>
where
    TAs: DeserializeAs<'de, T>,
{
    let mut de = serde_json::Deserializer::from_str(json);
    As::<TAs>::deserialize::<_, T>(&mut de)
        .and_then(|value| de.end().map(|()| value))
        .map_err(message)
}

/// The message of the error that reading all of `json` through `TAs` into a
/// `T` gives.
#[track_caller]
pub fn adapter_error_of<'de, TAs, T>(json: &'de str) -> String
where
    TAs: DeserializeAs<'de, T>,
    T: Debug,
{
    read_as::<TAs, T>(json).unwrap_err()
}

/// The JSON text of `value` written through `TAs`, or the error's message.
pub fn write_as<TAs, T>(value: &T) -> Result<String, String>
where
    TAs: SerializeAs<T>,
    T: ?Sized,
{
    let mut out = Vec::new();
    As::<TAs>::serialize(value, &mut serde_json::Serializer::new(&mut out))
        .map_err(|error| error.to_string())?;
    Ok(String::from_utf8(out).unwrap())
}

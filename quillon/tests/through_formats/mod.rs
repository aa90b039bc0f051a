//! Calls adapters, and types whose fields use them, through the formats a
//! user would: serde_json (from borrowed text, from a reader that lends
//! nothing, from a `serde_json::Value`) and postcard, returning what the user
//! sees: the text, the value read back, or the error message.
#![allow(dead_code)]

use std::fmt::Debug;
use std::marker::PhantomData;

use quillon::{As, DeserializeAs, Same, SerializeAs};
use serde::de::DeserializeOwned;
use serde::{Deserialize, Deserializer, Serialize, Serializer};

/// A borrowed value that serializes through the adapter `A`.
pub struct Out<'a, T: ?Sized, A>(pub &'a T, pub PhantomData<A>);

impl<T: ?Sized, A: SerializeAs<T>> Serialize for Out<'_, T, A> {
    fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        A::serialize_as(self.0, serializer)
    }
}

/// A value deserialized through the adapter `A`.
pub struct In<T, A>(pub T, pub PhantomData<A>);

impl<'de, T, A: DeserializeAs<'de, T>> Deserialize<'de> for In<T, A> {
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        A::deserialize_as(deserializer).map(|value| In(value, PhantomData))
    }
}

/// An error's message without the position serde_json appends.
pub fn message(error: impl ToString) -> String {
    let text = error.to_string();
    match text.rfind(" at line ") {
        Some(end) => text[..end].to_owned(),
        None => text,
    }
}

/// The JSON text `A` writes for `value`, or the error message.
pub fn to_json<A: SerializeAs<T>, T: ?Sized>(value: &T) -> Result<String, String> {
    serde_json::to_string(&Out::<T, A>(value, PhantomData)).map_err(message)
}

/// The JSON text `TAs` writes for `value`, or the error message.
pub fn write_as<TAs: SerializeAs<T>, T: ?Sized>(value: &T) -> Result<String, String> {
    to_json::<TAs, T>(value)
}

/// Reads all of `json` through the adapter `TAs` into a `T` (borrowing from
/// the text), or gives the error message.
pub fn read_as<'de, TAs, T>(json: &'de str) -> Result<T, String>
where
    TAs: DeserializeAs<'de, T>,
{
    let mut de = serde_json::Deserializer::from_str(json);
    As::<TAs>::deserialize::<_, T>(&mut de)
        .and_then(|value| de.end().map(|()| value))
        .map_err(message)
}

/// The value `A` reads from `json`, or the error message.
pub fn from_json<A, T>(json: &str) -> Result<T, String>
where
    A: for<'de> DeserializeAs<'de, T>,
{
    read_as::<A, T>(json)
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

/// The message of the error that reading `json` as `T` gives.
#[track_caller]
pub fn error_of<T: DeserializeOwned + Debug>(json: &str) -> String {
    adapter_error_of::<Same, T>(json)
}

/// The value `A` reads from `json` through an `io::Read`, where serde_json
/// hands out only transient strings and bytes.
pub fn from_json_reader<A, T>(json: &str) -> Result<T, String>
where
    A: for<'de> DeserializeAs<'de, T>,
{
    serde_json::from_reader::<_, In<T, A>>(json.as_bytes())
        .map(|read| read.0)
        .map_err(message)
}

/// The value `A` reads from a `serde_json::Value`, which hands out owned
/// strings.
pub fn from_value<A, T>(value: serde_json::Value) -> Result<T, String>
where
    A: for<'de> DeserializeAs<'de, T>,
{
    serde_json::from_value::<In<T, A>>(value)
        .map(|read| read.0)
        .map_err(message)
}

/// Writes `value` through `A` as JSON, compares the text, and reads it back
/// from borrowed text, from a reader and from a `Value`.
#[track_caller]
pub fn json_round_trip<A, T>(value: &T, json: &str)
where
    A: SerializeAs<T> + for<'de> DeserializeAs<'de, T>,
    T: PartialEq + Debug,
{
    assert_eq!(to_json::<A, T>(value).as_deref(), Ok(json));
    assert_eq!(from_json::<A, T>(json).as_ref(), Ok(value), "from {json}");
    assert_eq!(
        from_json_reader::<A, T>(json).as_ref(),
        Ok(value),
        "from a reader: {json}"
    );
    let tree: serde_json::Value = serde_json::from_str(json).unwrap();
    assert_eq!(
        from_value::<A, T>(tree).as_ref(),
        Ok(value),
        "from a Value: {json}"
    );
}

/// [`json_round_trip`] of a type through its own serde impls.
#[track_caller]
pub fn round_trip<T>(value: &T, json: &str)
where
    T: Serialize + DeserializeOwned + PartialEq + Debug,
{
    json_round_trip::<Same, T>(value, json);
}

/// Writes `value` through `A` with postcard, a binary format that is neither
/// self-describing nor human-readable, and reads it back.
#[track_caller]
pub fn postcard_round_trip_as<A, T>(value: &T)
where
    A: SerializeAs<T> + for<'de> DeserializeAs<'de, T>,
    T: PartialEq + Debug,
{
    let bytes = postcard::to_allocvec(&Out::<T, A>(value, PhantomData)).unwrap();
    let read: In<T, A> = postcard::from_bytes(&bytes).unwrap();
    assert_eq!(&read.0, value);
}

/// Writes `value` as CBOR, a binary self-describing format, and reads it back.
#[track_caller]
pub fn cbor_round_trip<A, T>(value: &T)
where
    A: SerializeAs<T> + for<'de> DeserializeAs<'de, T>,
    T: PartialEq + Debug,
{
    let mut bytes = Vec::new();
    ciborium::into_writer(&Out::<T, A>(value, PhantomData), &mut bytes).unwrap();
    let read: In<T, A> = ciborium::from_reader(bytes.as_slice()).unwrap();
    assert_eq!(&read.0, value);
}

/// [`postcard_round_trip_as`] of a type through its own serde impls.
#[track_caller]
pub fn postcard_round_trip<T>(value: &T)
where
    T: Serialize + DeserializeOwned + PartialEq + Debug,
{
    postcard_round_trip_as::<Same, T>(value);
}

//! Calls an adapter on one value through serde_json and postcard, returning
//! what a user sees: the text, the value read back, or the error message.

use std::fmt::Debug;
use std::marker::PhantomData;

use quillon::{DeserializeAs, SerializeAs};
use serde::{Deserialize, Deserializer, Serialize, Serializer};

/// A borrowed value that serializes through the adapter `A`.
pub struct Out<'a, T, A>(pub &'a T, pub PhantomData<A>);

impl<T, A: SerializeAs<T>> Serialize for Out<'_, T, A> {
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

/// serde_json's message for an error, without the position it appends.
pub fn message(error: impl ToString) -> String {
    let text = error.to_string();
    match text.rfind(" at line ") {
        Some(end) => text[..end].to_owned(),
        None => text,
    }
}

/// The JSON text `A` writes for `value`, or the error message.
pub fn to_json<A: SerializeAs<T>, T>(value: &T) -> Result<String, String> {
    serde_json::to_string(&Out::<T, A>(value, PhantomData)).map_err(message)
}

/// The value `A` reads from `json` (borrowed from the text), or the error
/// message.
pub fn from_json<A, T>(json: &str) -> Result<T, String>
where
    A: for<'de> DeserializeAs<'de, T>,
{
    serde_json::from_str::<In<T, A>>(json)
        .map(|read| read.0)
        .map_err(message)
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

/// Writes `value` with postcard, a format that is not self-describing, and
/// reads it back.
#[track_caller]
pub fn postcard_round_trip<A, T>(value: &T)
where
    A: SerializeAs<T> + for<'de> DeserializeAs<'de, T>,
    T: PartialEq + Debug,
{
    let bytes = postcard::to_allocvec(&Out::<T, A>(value, PhantomData)).unwrap();
    let read: In<T, A> = postcard::from_bytes(&bytes).unwrap();
    assert_eq!(&read.0, value);
}

/// Writes `value` as JSON, compares the text, and reads it back from borrowed
/// text, from a reader and from a `Value`.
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

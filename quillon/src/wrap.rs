//! Wrappers that give a value, paired with an adapter, its own `Serialize` or
//! `Deserialize` impl. The container adapters use them to hand elements to
//! serde's sequence, tuple and map machinery.

use core::marker::PhantomData;

use serde::{Deserialize, Deserializer, Serialize, Serializer};

use crate::{DeserializeAs, SerializeAs};

/// A borrowed `T` that serializes the way the adapter `TAs` says.
pub(crate) struct SerializeAsWrap<'a, T: ?Sized, TAs: ?Sized> {
    value: &'a T,
    marker: PhantomData<TAs>,
}

impl<'a, T: ?Sized, TAs: ?Sized> SerializeAsWrap<'a, T, TAs> {
    pub(crate) fn new(value: &'a T) -> Self {
        Self {
            value,
            marker: PhantomData,
        }
    }
}

impl<T, TAs> Serialize for SerializeAsWrap<'_, T, TAs>
where
    T: ?Sized,
    TAs: SerializeAs<T> + ?Sized,
{
    fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        TAs::serialize_as(self.value, serializer)
    }
}

/// A `T` that was deserialized the way the adapter `TAs` says.
pub(crate) struct DeserializeAsWrap<T, TAs> {
    value: T,
    marker: PhantomData<TAs>,
}

impl<T, TAs> DeserializeAsWrap<T, TAs> {
    pub(crate) fn into_inner(self) -> T {
        self.value
    }
}

impl<'de, T, TAs> Deserialize<'de> for DeserializeAsWrap<T, TAs>
where
    TAs: DeserializeAs<'de, T>,
{
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        TAs::deserialize_as(deserializer).map(|value| Self {
            value,
            marker: PhantomData,
        })
    }
}

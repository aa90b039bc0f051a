//! Containers that hold one value: `Option`, `Box`, `Rc`, `Arc` (also of
//! slices), `Cell`, `RefCell`, `Mutex`, `RwLock`, `Reverse`, `Wrapping` and
//! `Cow`. Each keeps the wire form serde gives the container itself and
//! converts what it holds through the inner adapter.

use alloc::borrow::{Cow, ToOwned};
use alloc::boxed::Box;
use alloc::rc::Rc;
use alloc::sync::Arc;
use alloc::vec::Vec;
use core::cell::{Cell, RefCell};
use core::cmp::Reverse;
use core::num::Wrapping;
#[cfg(feature = "std")]
use std::sync::{Mutex, RwLock};

use serde::ser::Error as _;
use serde::{Deserialize, Deserializer, Serializer};

use crate::wrap::{DeserializeAsWrap, SerializeAsWrap};
use crate::{DeserializeAs, SerializeAs};

impl<T, TAs> SerializeAs<Option<T>> for Option<TAs>
where
    TAs: SerializeAs<T>,
{
    fn serialize_as<S: Serializer>(source: &Option<T>, serializer: S) -> Result<S::Ok, S::Error> {
        match source {
            Some(value) => serializer.serialize_some(&SerializeAsWrap::<T, TAs>::new(value)),
            None => serializer.serialize_none(),
        }
    }
}

impl<'de, T, TAs> DeserializeAs<'de, Option<T>> for Option<TAs>
where
    TAs: DeserializeAs<'de, T>,
{
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<Option<T>, D::Error> {
        // serde's own `Option` impl knows how each data format writes `None`.
        let value = Option::<DeserializeAsWrap<T, TAs>>::deserialize(deserializer)?;
        Ok(value.map(DeserializeAsWrap::into_inner))
    }
}

/// Pointer-like wrappers serialize as the value they point to.
macro_rules! serialize_pointer_impls {
    ($($pointer:ident),+) => {$(
        impl<T, TAs> SerializeAs<$pointer<T>> for $pointer<TAs>
        where
            T: ?Sized,
            TAs: SerializeAs<T> + ?Sized,
        {
            fn serialize_as<S: Serializer>(
                source: &$pointer<T>,
                serializer: S,
            ) -> Result<S::Ok, S::Error> {
                TAs::serialize_as(&**source, serializer)
            }
        }
    )+};
}

serialize_pointer_impls!(Box, Rc, Arc);

/// Pointer-like wrappers deserialize the value and wrap it.
macro_rules! deserialize_pointer_impls {
    ($($pointer:ident),+) => {$(
        impl<'de, T, TAs> DeserializeAs<'de, $pointer<T>> for $pointer<TAs>
        where
            TAs: DeserializeAs<'de, T>,
        {
            fn deserialize_as<D: Deserializer<'de>>(
                deserializer: D,
            ) -> Result<$pointer<T>, D::Error> {
                TAs::deserialize_as(deserializer).map($pointer::new)
            }
        }

        impl<'de, T, TAs> DeserializeAs<'de, $pointer<[T]>> for $pointer<[TAs]>
        where
            TAs: DeserializeAs<'de, T>,
        {
            fn deserialize_as<D: Deserializer<'de>>(
                deserializer: D,
            ) -> Result<$pointer<[T]>, D::Error> {
                <Vec<TAs> as DeserializeAs<'de, Vec<T>>>::deserialize_as(deserializer)
                    .map($pointer::from)
            }
        }
    )+};
}

deserialize_pointer_impls!(Box, Rc, Arc);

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

//! `Separated` and `OneOrMany` over the collections other than `Vec`: the
//! sequences and sets of `alloc` and `std`, boxed slices, arrays, and with
//! their features `IndexSet`, hashbrown's `HashSet` and `SmallVec`.
//!
//! Each goes through the adapter's `Vec` form, so that the wire form, the
//! checks and the messages are the same for every collection: writing hands
//! the `Vec` form the elements by reference, reading builds the collection
//! from the `Vec` it reads. An array takes exactly its length; any other
//! count is an error that gives both.

use alloc::boxed::Box;
use alloc::collections::{BTreeSet, BinaryHeap, LinkedList, VecDeque};
use alloc::vec::Vec;
use core::fmt;
#[cfg(any(feature = "std", feature = "indexmap", feature = "hashbrown"))]
use core::hash::{BuildHasher, Hash};
use core::marker::PhantomData;
#[cfg(feature = "std")]
use std::collections::HashSet;

#[cfg(feature = "hashbrown")]
use hashbrown::HashSet as HashbrownSet;
#[cfg(feature = "indexmap")]
use indexmap::IndexSet;
use serde::de::{Error, Expected};
use serde::{Deserializer, Serializer};
#[cfg(feature = "smallvec")]
use smallvec::SmallVec;

use crate::formats::{PreferMany, PreferOne};
use crate::{DeserializeAs, OneOrMany, Separated, Separator, SerializeAs};

/// Serializes a `&T` the way `A` serializes a `T`, so that a `Vec` of
/// references can stand for any collection.
struct ByRef<A>(PhantomData<A>);

impl<'a, T, A> SerializeAs<&'a T> for ByRef<A>
where
    T: ?Sized,
    A: SerializeAs<T>,
{
    fn serialize_as<S: Serializer>(source: &&'a T, serializer: S) -> Result<S::Ok, S::Error> {
        A::serialize_as(*source, serializer)
    }
}

/// What an array of `N` elements expects: exactly `N`.
struct ArrayLength(usize);

impl Expected for ArrayLength {
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(formatter, "an array of length {}", self.0)
    }
}

/// Builds a collection that takes any number of elements.
#[allow(clippy::unnecessary_wraps)]
fn collect_all<C, T, E>(elements: Vec<T>) -> Result<C, E>
where
    C: FromIterator<T>,
{
    Ok(elements.into_iter().collect())
}

/// Builds an array, which takes exactly `N` elements.
fn exactly<T, E: Error, const N: usize>(elements: Vec<T>) -> Result<[T; N], E> {
    let count = elements.len();
    elements
        .try_into()
        .map_err(|_| E::invalid_length(count, &ArrayLength(N)))
}

/// `Separated` and `OneOrMany` over a collection whose elements are `T`: the
/// generics (with `T`), the collection's type, the bounds that building it
/// needs, and the function that builds it from a `Vec`.
macro_rules! element_collection_impls {
    ($(
        $(#[$cfg:meta])*
        [$($generics:tt)*] $collection:ty { $($bound:tt)* } => $build:ident;
    )+) => {$(
        $(#[$cfg])*
        impl<Sep, A, $($generics)*> SerializeAs<$collection> for Separated<Sep, A>
        where
            Sep: Separator,
            A: SerializeAs<T>,
        {
            fn serialize_as<S: Serializer>(
                source: &$collection,
                serializer: S,
            ) -> Result<S::Ok, S::Error> {
                let elements: Vec<&T> = source.iter().collect();
                <Separated<Sep, ByRef<A>> as SerializeAs<Vec<&T>>>::serialize_as(
                    &elements, serializer,
                )
            }
        }

        $(#[$cfg])*
        impl<'de, Sep, A, $($generics)*> DeserializeAs<'de, $collection> for Separated<Sep, A>
        where
            Sep: Separator,
            A: DeserializeAs<'de, T>,
            $($bound)*
        {
            fn deserialize_as<D: Deserializer<'de>>(
                deserializer: D,
            ) -> Result<$collection, D::Error> {
                let elements =
                    <Separated<Sep, A> as DeserializeAs<'de, Vec<T>>>::deserialize_as(deserializer)?;
                $build(elements)
            }
        }

        element_collection_impls!(@one_or_many $(#[$cfg])* PreferMany [$($generics)*] $collection);
        element_collection_impls!(@one_or_many $(#[$cfg])* PreferOne [$($generics)*] $collection);

        $(#[$cfg])*
        impl<'de, A, Form, $($generics)*> DeserializeAs<'de, $collection> for OneOrMany<A, Form>
        where
            A: DeserializeAs<'de, T>,
            $($bound)*
        {
            fn deserialize_as<D: Deserializer<'de>>(
                deserializer: D,
            ) -> Result<$collection, D::Error> {
                let elements =
                    <OneOrMany<A, Form> as DeserializeAs<'de, Vec<T>>>::deserialize_as(deserializer)?;
                $build(elements)
            }
        }
    )+};
    (@one_or_many $(#[$cfg:meta])* $form:ident [$($generics:tt)*] $collection:ty) => {
        $(#[$cfg])*
        impl<A, $($generics)*> SerializeAs<$collection> for OneOrMany<A, $form>
        where
            A: SerializeAs<T>,
        {
            fn serialize_as<S: Serializer>(
                source: &$collection,
                serializer: S,
            ) -> Result<S::Ok, S::Error> {
                let elements: Vec<&T> = source.iter().collect();
                <OneOrMany<ByRef<A>, $form> as SerializeAs<Vec<&T>>>::serialize_as(
                    &elements, serializer,
                )
            }
        }
    };
}

element_collection_impls! {
    [T] VecDeque<T> {} => collect_all;
    [T] LinkedList<T> {} => collect_all;
    [T] BinaryHeap<T> { T: Ord, } => collect_all;
    [T] BTreeSet<T> { T: Ord, } => collect_all;
    #[cfg(feature = "std")]
    [T, H] HashSet<T, H> { T: Eq + Hash, H: BuildHasher + Default, } => collect_all;
    [T] Box<[T]> {} => collect_all;
    [T, const N: usize] [T; N] {} => exactly;
    #[cfg(feature = "indexmap")]
    [T, H] IndexSet<T, H> { T: Eq + Hash, H: BuildHasher + Default, } => collect_all;
    #[cfg(feature = "hashbrown")]
    [T, H] HashbrownSet<T, H> { T: Eq + Hash, H: BuildHasher + Default, } => collect_all;
    #[cfg(feature = "smallvec")]
    [T, const N: usize] SmallVec<[T; N]> {} => collect_all;
}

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

/// A collection that `Separated` and `OneOrMany` write through their `Vec`
/// form by reference, and read through it.
pub(crate) trait ElementCollection: Sized {
    type Element;
    fn element_refs(&self) -> Vec<&Self::Element>;
    fn from_elements<E: Error>(elements: Vec<Self::Element>) -> Result<Self, E>;
}

/// The collections with elements `T`: the generics (with `T`), the
/// collection's type, the bounds that building it needs, and the function
/// that builds it from a `Vec`.
macro_rules! element_collections {
    ($(
        $(#[$cfg:meta])*
        [$($generics:tt)*] $collection:ty { $($bound:tt)* } => $build:ident;
    )+) => {$(
        $(#[$cfg])*
        impl<$($generics)*> ElementCollection for $collection
        where
            $($bound)*
        {
            type Element = T;
            fn element_refs(&self) -> Vec<&T> {
                self.iter().collect()
            }
            fn from_elements<E: Error>(elements: Vec<T>) -> Result<Self, E> {
                $build(elements)
            }
        }
    )+};
}

element_collections! {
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

/// Writes `VecDeque`, `LinkedList`, `BinaryHeap`, `BTreeSet`, `HashSet`,
/// `Box<[T]>`, `[T; N]` and, with their features, `IndexSet`, hashbrown's
/// `HashSet` and `SmallVec`, as it writes a `Vec`.
impl<C, Sep, A> SerializeAs<C> for Separated<Sep, A>
where
    C: ElementCollection,
    Sep: Separator,
    A: SerializeAs<C::Element>,
{
    fn serialize_as<S: Serializer>(source: &C, serializer: S) -> Result<S::Ok, S::Error> {
        <Separated<Sep, ByRef<A>> as SerializeAs<Vec<&C::Element>>>::serialize_as(
            &source.element_refs(),
            serializer,
        )
    }
}

/// Reads the collections that it writes; an array takes exactly its length.
impl<'de, C, Sep, A> DeserializeAs<'de, C> for Separated<Sep, A>
where
    C: ElementCollection,
    Sep: Separator,
    A: DeserializeAs<'de, C::Element>,
{
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<C, D::Error> {
        let elements = <Separated<Sep, A> as DeserializeAs<'de, Vec<C::Element>>>::deserialize_as(
            deserializer,
        )?;
        C::from_elements(elements)
    }
}

/// Writes the collections that `Separated` writes, as it writes a `Vec`.
impl<C, A, Form> SerializeAs<C> for OneOrMany<A, Form>
where
    C: ElementCollection,
    A: SerializeAs<C::Element>,
    for<'a> OneOrMany<ByRef<A>, Form>: SerializeAs<Vec<&'a C::Element>>,
{
    fn serialize_as<S: Serializer>(source: &C, serializer: S) -> Result<S::Ok, S::Error> {
        <OneOrMany<ByRef<A>, Form> as SerializeAs<Vec<&C::Element>>>::serialize_as(
            &source.element_refs(),
            serializer,
        )
    }
}

/// Reads the collections that it writes; an array takes exactly its length.
impl<'de, C, A, Form> DeserializeAs<'de, C> for OneOrMany<A, Form>
where
    C: ElementCollection,
    A: DeserializeAs<'de, C::Element>,
{
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<C, D::Error> {
        let elements = <OneOrMany<A, Form> as DeserializeAs<'de, Vec<C::Element>>>::deserialize_as(
            deserializer,
        )?;
        C::from_elements(elements)
    }
}

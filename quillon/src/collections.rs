//! Adapters for whole collections: `SkipInvalid`, `MapAsPairs`,
//! `PairsAsMap`, `UniqueKeys` and `FirstKeyWins`, and the markers that pick
//! what `MapAsPairs` does with a key that comes twice.

use alloc::collections::{BTreeMap, BTreeSet, VecDeque};
use alloc::format;
use alloc::vec::Vec;
use core::fmt::{self, Debug};
#[cfg(any(feature = "std", feature = "indexmap", feature = "hashbrown"))]
use core::hash::{BuildHasher, Hash};
use core::marker::PhantomData;
#[cfg(feature = "std")]
use std::collections::{HashMap, HashSet};

#[cfg(feature = "hashbrown")]
use hashbrown::{HashMap as HashbrownMap, HashSet as HashbrownSet};
#[cfg(feature = "indexmap")]
use indexmap::{IndexMap, IndexSet};
#[cfg(feature = "smallvec")]
use smallvec::SmallVec;

use serde::de::{Error, MapAccess, SeqAccess, Visitor};
use serde::{Deserializer, Serializer};

use crate::capture::{ContentDeserializer, HoldFor};
use crate::containers::{insert_entry, MapCollection, MapVisitor, Repeated, SeqCollection};
use crate::de::cautious_capacity;
use crate::own_adapter::generic_adapter;
use crate::wrap::{DeserializeAsWrap, SerializeAsWrap};
use crate::{DeserializeAs, Same, SerializeAs};

generic_adapter! {
    /// Reads a sequence into a `Vec`, `VecDeque`, `BTreeSet` or `HashSet`
    /// (and with their features an `IndexSet`, hashbrown's `HashSet` or a
    /// `SmallVec`), leaving out the elements that `A` cannot read; writes
    /// every element through `A`.
    ///
    /// The elements that are kept stay in input order. Malformed input is
    /// still an error, as is a value that is not a sequence. Each element is
    /// read into memory before `A` tries it, so reading needs a
    /// self-describing format such as JSON.
    ///
    /// ```
    /// use quillon::{DisplayFromStr, SkipInvalid};
    /// use serde::{Deserialize, Serialize};
    ///
    /// #[derive(Serialize, Deserialize, Debug, PartialEq)]
    /// struct Feed {
    ///     #[serde(with = "quillon::As::<SkipInvalid>")]
    ///     scores: Vec<u8>,
    ///     #[serde(with = "quillon::As::<SkipInvalid<DisplayFromStr>>")]
    ///     ids: Vec<u64>,
    /// }
    ///
    /// let feed: Feed =
    ///     serde_json::from_str(r#"{"scores":[1,-1,300,2,"3"],"ids":["9","x",{"id":1},"10"]}"#)
    ///         .unwrap();
    /// assert_eq!(feed, Feed { scores: vec![1, 2], ids: vec![9, 10] });
    /// assert_eq!(serde_json::to_string(&feed).unwrap(), r#"{"scores":[1,2],"ids":["9","10"]}"#);
    /// ```
    #[doc = include_str!("../doc/holding.md")]
    pub struct SkipInvalid<A = Same>;

    /// Writes a map as a sequence of `[key, value]` pairs and reads it back.
    ///
    /// Keys go through `K` and values through `V`. In the pair form a key
    /// may be any value, so a map whose keys are structs, sequences or
    /// numbers can go to formats like JSON whose map keys must be strings.
    /// Works with binary formats too.
    ///
    /// `Duplicates` says what reading does with a key that comes twice:
    /// with the default [`KeepLast`](crate::formats::KeepLast) the last
    /// value stays, as with serde's own maps;
    /// [`KeepFirst`](crate::formats::KeepFirst) keeps the first value; and
    /// [`RefuseDuplicates`](crate::formats::RefuseDuplicates) makes it an
    /// error that names the key (which then needs a `Debug` impl).
    ///
    /// ```
    /// use std::collections::BTreeMap;
    ///
    /// use quillon::MapAsPairs;
    /// use serde::{Deserialize, Serialize};
    ///
    /// #[derive(Serialize, Deserialize, Debug, PartialEq, PartialOrd, Eq, Ord)]
    /// struct Cell {
    ///     row: u8,
    ///     column: u8,
    /// }
    ///
    /// #[derive(Serialize, Deserialize, Debug, PartialEq)]
    /// struct Sheet {
    ///     #[serde(with = "quillon::As::<MapAsPairs>")]
    ///     cells: BTreeMap<Cell, String>,
    /// }
    ///
    /// let sheet = Sheet { cells: BTreeMap::from([(Cell { row: 1, column: 2 }, "x".into())]) };
    /// let json = serde_json::to_string(&sheet).unwrap();
    /// assert_eq!(json, r#"{"cells":[[{"row":1,"column":2},"x"]]}"#);
    /// assert_eq!(serde_json::from_str::<Sheet>(&json).unwrap(), sheet);
    /// ```
    ///
    /// Refusing a repeated key:
    ///
    /// ```
    /// use std::collections::BTreeMap;
    ///
    /// use quillon::formats::RefuseDuplicates;
    /// use quillon::{MapAsPairs, Same};
    /// use serde::Deserialize;
    ///
    /// #[derive(Deserialize, Debug)]
    /// struct Routes {
    ///     #[serde(with = "quillon::As::<MapAsPairs<Same, Same, RefuseDuplicates>>")]
    ///     by_port: BTreeMap<u16, String>,
    /// }
    ///
    /// let routes: Routes = serde_json::from_str(r#"{"by_port":[[80,"web"],[22,"ssh"]]}"#).unwrap();
    /// assert_eq!(routes.by_port[&22], "ssh");
    /// let error =
    ///     serde_json::from_str::<Routes>(r#"{"by_port":[[80,"web"],[80,"api"]]}"#).unwrap_err();
    /// assert_eq!(error.to_string(), "duplicate key 80 at line 1 column 34");
    /// ```
    pub struct MapAsPairs<K = Same, V = Same, Duplicates = KeepLast>;

    /// Writes a `Vec<(K, V)>` as a map and reads a map back into pairs, in
    /// order.
    ///
    /// Keys go through `K` and values through `V`. Reading keeps every
    /// entry, a key that comes twice too. Works with binary formats too.
    ///
    /// ```
    /// use quillon::{DisplayFromStr, PairsAsMap};
    /// use serde::{Deserialize, Serialize};
    ///
    /// #[derive(Serialize, Deserialize, Debug, PartialEq)]
    /// struct Headers {
    ///     #[serde(with = "quillon::As::<PairsAsMap>")]
    ///     ordered: Vec<(String, String)>,
    ///     #[serde(with = "quillon::As::<PairsAsMap<DisplayFromStr>>")]
    ///     by_code: Vec<(u16, String)>,
    /// }
    ///
    /// let json = r#"{"ordered":{"b":"1","a":"2"},"by_code":{"404":"missing"}}"#;
    /// let headers: Headers = serde_json::from_str(json).unwrap();
    /// assert_eq!(headers.ordered, [("b".into(), "1".into()), ("a".into(), "2".into())]);
    /// assert_eq!(headers.by_code, [(404, "missing".into())]);
    /// assert_eq!(serde_json::to_string(&headers).unwrap(), json);
    /// ```
    pub struct PairsAsMap<K = Same, V = Same>;

    /// Reads a map in which every key comes once, or a set in which every
    /// element comes once: a repeated one is an error that names it.
    ///
    /// serde's own maps keep the last value of a repeated key and its sets
    /// drop repeated elements without a word. Keys (or elements) go through
    /// `K`, values through `V`; a key must have a `Debug` impl, which names
    /// it in the error. Writing is the same as the plain map or set adapter.
    /// Works with binary formats too.
    ///
    /// ```
    /// use std::collections::{BTreeMap, BTreeSet};
    ///
    /// use quillon::UniqueKeys;
    /// use serde::{Deserialize, Serialize};
    ///
    /// #[derive(Serialize, Deserialize, Debug)]
    /// struct Config {
    ///     #[serde(with = "quillon::As::<UniqueKeys>")]
    ///     env: BTreeMap<String, String>,
    ///     #[serde(with = "quillon::As::<UniqueKeys>")]
    ///     ports: BTreeSet<u16>,
    /// }
    ///
    /// let error =
    ///     serde_json::from_str::<Config>(r#"{"env":{"A":"1","A":"2"},"ports":[]}"#).unwrap_err();
    /// assert_eq!(error.to_string(), r#"duplicate key "A" at line 1 column 24"#);
    /// let error =
    ///     serde_json::from_str::<Config>(r#"{"env":{},"ports":[80,80]}"#).unwrap_err();
    /// assert_eq!(error.to_string(), "duplicate element 80 at line 1 column 25");
    /// ```
    pub struct UniqueKeys<K = Same, V = Same>;

    /// Reads a map keeping the first value of a key that comes more than
    /// once, where serde keeps the last.
    ///
    /// Keys go through `K`, values through `V`; writing is the same as the
    /// plain map adapter. Works with binary formats too.
    ///
    /// ```
    /// use std::collections::BTreeMap;
    ///
    /// use quillon::FirstKeyWins;
    /// use serde::Deserialize;
    ///
    /// #[derive(Deserialize)]
    /// struct Query {
    ///     #[serde(with = "quillon::As::<FirstKeyWins>")]
    ///     params: BTreeMap<String, u32>,
    /// }
    ///
    /// let query: Query = serde_json::from_str(r#"{"params":{"page":1,"page":2}}"#).unwrap();
    /// assert_eq!(query.params["page"], 1);
    /// ```
    pub struct FirstKeyWins<K = Same, V = Same>;
}

/// Reads a sequence into `C`, keeping the elements that `A` accepts.
struct SkipInvalidVisitor<C, T, A> {
    human_readable: bool,
    marker: PhantomData<(C, T, A)>,
}

impl<'de, C, T, A> Visitor<'de> for SkipInvalidVisitor<C, T, A>
where
    C: SeqCollection<T>,
    A: DeserializeAs<'de, T>,
{
    type Value = C;

    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str("a sequence")
    }

    fn visit_seq<S: SeqAccess<'de>>(self, mut seq: S) -> Result<C, S::Error> {
        let mut collection = C::with_capacity(cautious_capacity::<T>(seq.size_hint()));
        while let Some(element) = seq.next_element_seed(HoldFor("SkipInvalid"))? {
            let replay = ContentDeserializer::<S::Error>::new(element, self.human_readable);
            if let Ok(value) = A::deserialize_as(replay) {
                collection.insert(value);
            }
        }
        Ok(collection)
    }
}

macro_rules! skip_invalid_impls {
    ($($(#[$cfg:meta])* $collection:ident $(<$hasher:ident>)? { $($bound:tt)* })+) => {$(
        $(#[$cfg])*
        impl<T, A $(, $hasher)?> SerializeAs<$collection<T $(, $hasher)?>> for SkipInvalid<A>
        where
            A: SerializeAs<T>,
        {
            fn serialize_as<S: Serializer>(
                source: &$collection<T $(, $hasher)?>,
                serializer: S,
            ) -> Result<S::Ok, S::Error> {
                serializer.collect_seq(source.iter().map(SerializeAsWrap::<T, A>::new))
            }
        }

        $(#[$cfg])*
        impl<'de, T, A $(, $hasher)?> DeserializeAs<'de, $collection<T $(, $hasher)?>>
            for SkipInvalid<A>
        where
            A: DeserializeAs<'de, T>,
            $($bound)*
        {
            fn deserialize_as<D: Deserializer<'de>>(
                deserializer: D,
            ) -> Result<$collection<T $(, $hasher)?>, D::Error> {
                let human_readable = deserializer.is_human_readable();
                deserializer.deserialize_seq(SkipInvalidVisitor::<_, T, A> {
                    human_readable,
                    marker: PhantomData,
                })
            }
        }
    )+};
}

skip_invalid_impls! {
    Vec {}
    VecDeque {}
    BTreeSet { T: Ord, }
    #[cfg(feature = "std")]
    HashSet<H> { T: Eq + Hash, H: BuildHasher + Default, }
    #[cfg(feature = "indexmap")]
    IndexSet<H> { T: Eq + Hash, H: BuildHasher + Default, }
    #[cfg(feature = "hashbrown")]
    HashbrownSet<H> { T: Eq + Hash, H: BuildHasher + Default, }
}

#[cfg(feature = "smallvec")]
impl<T, A, const N: usize> SerializeAs<SmallVec<[T; N]>> for SkipInvalid<A>
where
    A: SerializeAs<T>,
{
    fn serialize_as<S: Serializer>(
        source: &SmallVec<[T; N]>,
        serializer: S,
    ) -> Result<S::Ok, S::Error> {
        serializer.collect_seq(source.iter().map(SerializeAsWrap::<T, A>::new))
    }
}

#[cfg(feature = "smallvec")]
impl<'de, T, A, const N: usize> DeserializeAs<'de, SmallVec<[T; N]>> for SkipInvalid<A>
where
    A: DeserializeAs<'de, T>,
{
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<SmallVec<[T; N]>, D::Error> {
        let human_readable = deserializer.is_human_readable();
        deserializer.deserialize_seq(SkipInvalidVisitor::<_, T, A> {
            human_readable,
            marker: PhantomData,
        })
    }
}

/// Reads a sequence of `[key, value]` pairs into a map, treating a repeated
/// key the way `repeated` says.
struct PairsVisitor<M, K, KAs, V, VAs> {
    repeated: Repeated<K>,
    marker: PhantomData<(M, K, KAs, V, VAs)>,
}

impl<'de, M, K, KAs, V, VAs> Visitor<'de> for PairsVisitor<M, K, KAs, V, VAs>
where
    M: MapCollection<K, V>,
    KAs: DeserializeAs<'de, K>,
    VAs: DeserializeAs<'de, V>,
{
    type Value = M;

    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str("a sequence of key-value pairs")
    }

    fn visit_seq<S: SeqAccess<'de>>(self, mut seq: S) -> Result<M, S::Error> {
        let mut map = M::with_capacity(cautious_capacity::<(K, V)>(seq.size_hint()));
        while let Some((key, value)) =
            seq.next_element::<(DeserializeAsWrap<K, KAs>, DeserializeAsWrap<V, VAs>)>()?
        {
            insert_entry(
                &mut map,
                key.into_inner(),
                value.into_inner(),
                self.repeated,
            )?;
        }
        Ok(map)
    }
}

/// A marker that says what [`MapAsPairs`] does with a repeated key of type
/// `K`.
trait DuplicateKeys<K> {
    const REPEATED: Repeated<K>;
}

impl<K> DuplicateKeys<K> for KeepLast {
    const REPEATED: Repeated<K> = Repeated::KeepLast;
}

impl<K> DuplicateKeys<K> for KeepFirst {
    const REPEATED: Repeated<K> = Repeated::KeepFirst;
}

impl<K: Debug> DuplicateKeys<K> for RefuseDuplicates {
    const REPEATED: Repeated<K> = Repeated::REFUSE;
}

/// A set that can say whether it holds an element.
trait LookupSet<T>: SeqCollection<T> {
    fn contains(&self, element: &T) -> bool;
}

impl<T: Ord> LookupSet<T> for BTreeSet<T> {
    fn contains(&self, element: &T) -> bool {
        BTreeSet::contains(self, element)
    }
}

#[cfg(feature = "std")]
impl<T, H> LookupSet<T> for HashSet<T, H>
where
    T: Eq + Hash,
    H: BuildHasher + Default,
{
    fn contains(&self, element: &T) -> bool {
        HashSet::contains(self, element)
    }
}

#[cfg(feature = "indexmap")]
impl<T, H> LookupSet<T> for IndexSet<T, H>
where
    T: Eq + Hash,
    H: BuildHasher + Default,
{
    fn contains(&self, element: &T) -> bool {
        IndexSet::contains(self, element)
    }
}

#[cfg(feature = "hashbrown")]
impl<T, H> LookupSet<T> for HashbrownSet<T, H>
where
    T: Eq + Hash,
    H: BuildHasher + Default,
{
    fn contains(&self, element: &T) -> bool {
        HashbrownSet::contains(self, element)
    }
}

/// Reads a set in which a repeated element is an error.
struct UniqueElementVisitor<C, T, TAs> {
    marker: PhantomData<(C, T, TAs)>,
}

impl<'de, C, T, TAs> Visitor<'de> for UniqueElementVisitor<C, T, TAs>
where
    C: LookupSet<T>,
    T: Debug,
    TAs: DeserializeAs<'de, T>,
{
    type Value = C;

    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str("a sequence")
    }

    fn visit_seq<S: SeqAccess<'de>>(self, mut seq: S) -> Result<C, S::Error> {
        let mut set = C::with_capacity(cautious_capacity::<T>(seq.size_hint()));
        while let Some(element) = seq.next_element::<DeserializeAsWrap<T, TAs>>()? {
            let element = element.into_inner();
            if set.contains(&element) {
                return Err(S::Error::custom(format!("duplicate element {element:?}")));
            }
            set.insert(element);
        }
        Ok(set)
    }
}

macro_rules! map_impls {
    ($($(#[$cfg:meta])* $map:ident $(<$hasher:ident>)? { $($bound:tt)* })+) => {$(
        $(#[$cfg])*
        impl<K, KAs, V, VAs, Duplicates $(, $hasher)?> SerializeAs<$map<K, V $(, $hasher)?>>
            for MapAsPairs<KAs, VAs, Duplicates>
        where
            KAs: SerializeAs<K>,
            VAs: SerializeAs<V>,
        {
            fn serialize_as<S: Serializer>(
                source: &$map<K, V $(, $hasher)?>,
                serializer: S,
            ) -> Result<S::Ok, S::Error> {
                serializer.collect_seq(source.iter().map(|(key, value)| {
                    (
                        SerializeAsWrap::<K, KAs>::new(key),
                        SerializeAsWrap::<V, VAs>::new(value),
                    )
                }))
            }
        }

        $(#[$cfg])*
        impl<'de, K, KAs, V, VAs, Duplicates $(, $hasher)?> DeserializeAs<'de, $map<K, V $(, $hasher)?>>
            for MapAsPairs<KAs, VAs, Duplicates>
        where
            KAs: DeserializeAs<'de, K>,
            VAs: DeserializeAs<'de, V>,
            Duplicates: DuplicateKeys<K>,
            $($bound)*
        {
            fn deserialize_as<D: Deserializer<'de>>(
                deserializer: D,
            ) -> Result<$map<K, V $(, $hasher)?>, D::Error> {
                deserializer.deserialize_seq(PairsVisitor::<_, K, KAs, V, VAs> {
                    repeated: Duplicates::REPEATED,
                    marker: PhantomData,
                })
            }
        }

        map_impls!(@repeated $(#[$cfg])* UniqueKeys Repeated::REFUSE, $map $(<$hasher>)? {
            K: Debug, $($bound)*
        });
        map_impls!(@repeated $(#[$cfg])* FirstKeyWins Repeated::KeepFirst, $map $(<$hasher>)? {
            $($bound)*
        });
    )+};
    (@repeated $(#[$cfg:meta])* $adapter:ident $policy:expr, $map:ident $(<$hasher:ident>)? {
        $($bound:tt)*
    }) => {
        $(#[$cfg])*
        impl<K, KAs, V, VAs $(, $hasher)?> SerializeAs<$map<K, V $(, $hasher)?>>
            for $adapter<KAs, VAs>
        where
            KAs: SerializeAs<K>,
            VAs: SerializeAs<V>,
        {
            fn serialize_as<S: Serializer>(
                source: &$map<K, V $(, $hasher)?>,
                serializer: S,
            ) -> Result<S::Ok, S::Error> {
                <$map<KAs, VAs $(, $hasher)?> as SerializeAs<$map<K, V $(, $hasher)?>>>::serialize_as(
                    source, serializer,
                )
            }
        }

        $(#[$cfg])*
        impl<'de, K, KAs, V, VAs $(, $hasher)?> DeserializeAs<'de, $map<K, V $(, $hasher)?>>
            for $adapter<KAs, VAs>
        where
            KAs: DeserializeAs<'de, K>,
            VAs: DeserializeAs<'de, V>,
            $($bound)*
        {
            fn deserialize_as<D: Deserializer<'de>>(
                deserializer: D,
            ) -> Result<$map<K, V $(, $hasher)?>, D::Error> {
                deserializer.deserialize_map(MapVisitor::<_, K, KAs, V, VAs> {
                    repeated: $policy,
                    marker: PhantomData,
                })
            }
        }
    };
}

map_impls! {
    BTreeMap { K: Ord, }
    #[cfg(feature = "std")]
    HashMap<H> { K: Eq + Hash, H: BuildHasher + Default, }
    #[cfg(feature = "indexmap")]
    IndexMap<H> { K: Eq + Hash, H: BuildHasher + Default, }
    #[cfg(feature = "hashbrown")]
    HashbrownMap<H> { K: Eq + Hash, H: BuildHasher + Default, }
}

macro_rules! unique_set_impls {
    ($($(#[$cfg:meta])* $set:ident $(<$hasher:ident>)? { $($bound:tt)* })+) => {$(
        $(#[$cfg])*
        impl<T, TAs, Unused $(, $hasher)?> SerializeAs<$set<T $(, $hasher)?>>
            for UniqueKeys<TAs, Unused>
        where
            TAs: SerializeAs<T>,
        {
            fn serialize_as<S: Serializer>(
                source: &$set<T $(, $hasher)?>,
                serializer: S,
            ) -> Result<S::Ok, S::Error> {
                serializer.collect_seq(source.iter().map(SerializeAsWrap::<T, TAs>::new))
            }
        }

        $(#[$cfg])*
        impl<'de, T, TAs, Unused $(, $hasher)?> DeserializeAs<'de, $set<T $(, $hasher)?>>
            for UniqueKeys<TAs, Unused>
        where
            T: Debug,
            TAs: DeserializeAs<'de, T>,
            $($bound)*
        {
            fn deserialize_as<D: Deserializer<'de>>(
                deserializer: D,
            ) -> Result<$set<T $(, $hasher)?>, D::Error> {
                deserializer.deserialize_seq(UniqueElementVisitor::<_, T, TAs> {
                    marker: PhantomData,
                })
            }
        }
    )+};
}

unique_set_impls! {
    BTreeSet { T: Ord, }
    #[cfg(feature = "std")]
    HashSet<H> { T: Eq + Hash, H: BuildHasher + Default, }
    #[cfg(feature = "indexmap")]
    IndexSet<H> { T: Eq + Hash, H: BuildHasher + Default, }
    #[cfg(feature = "hashbrown")]
    HashbrownSet<H> { T: Eq + Hash, H: BuildHasher + Default, }
}

impl<K, KAs, V, VAs> SerializeAs<Vec<(K, V)>> for PairsAsMap<KAs, VAs>
where
    KAs: SerializeAs<K>,
    VAs: SerializeAs<V>,
{
    fn serialize_as<S: Serializer>(source: &Vec<(K, V)>, serializer: S) -> Result<S::Ok, S::Error> {
        serializer.collect_map(source.iter().map(|(key, value)| {
            (
                SerializeAsWrap::<K, KAs>::new(key),
                SerializeAsWrap::<V, VAs>::new(value),
            )
        }))
    }
}

/// Reads a map into a `Vec` of its entries, in order.
struct EntriesVisitor<K, KAs, V, VAs> {
    marker: PhantomData<(K, KAs, V, VAs)>,
}

impl<'de, K, KAs, V, VAs> Visitor<'de> for EntriesVisitor<K, KAs, V, VAs>
where
    KAs: DeserializeAs<'de, K>,
    VAs: DeserializeAs<'de, V>,
{
    type Value = Vec<(K, V)>;

    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str("a map")
    }

    fn visit_map<A: MapAccess<'de>>(self, mut access: A) -> Result<Self::Value, A::Error> {
        let mut entries = Vec::with_capacity(cautious_capacity::<(K, V)>(access.size_hint()));
        while let Some((key, value)) =
            access.next_entry::<DeserializeAsWrap<K, KAs>, DeserializeAsWrap<V, VAs>>()?
        {
            entries.push((key.into_inner(), value.into_inner()));
        }
        Ok(entries)
    }
}

impl<'de, K, KAs, V, VAs> DeserializeAs<'de, Vec<(K, V)>> for PairsAsMap<KAs, VAs>
where
    KAs: DeserializeAs<'de, K>,
    VAs: DeserializeAs<'de, V>,
{
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<Vec<(K, V)>, D::Error> {
        deserializer.deserialize_map(EntriesVisitor::<K, KAs, V, VAs> {
            marker: PhantomData,
        })
    }
}

/// [`MapAsPairs`] keeps the last value of a key that comes more than once,
/// as serde's own maps do. Its default.
///
/// ```
/// use std::collections::BTreeMap;
///
/// use quillon::formats::KeepLast;
/// use quillon::{As, MapAsPairs, Same};
///
/// let mut de = serde_json::Deserializer::from_str(r#"[["a",1],["a",2]]"#);
/// let map: BTreeMap<String, u8> = As::<MapAsPairs<Same, Same, KeepLast>>::deserialize(&mut de).unwrap();
/// assert_eq!(map["a"], 2);
/// ```
#[derive(Clone, Copy, Debug, Default)]
pub struct KeepLast;

/// [`MapAsPairs`] keeps the first value of a key that comes more than once.
///
/// ```
/// use std::collections::BTreeMap;
///
/// use quillon::formats::KeepFirst;
/// use quillon::{As, MapAsPairs, Same};
///
/// let mut de = serde_json::Deserializer::from_str(r#"[["a",1],["a",2]]"#);
/// let map: BTreeMap<String, u8> = As::<MapAsPairs<Same, Same, KeepFirst>>::deserialize(&mut de).unwrap();
/// assert_eq!(map["a"], 1);
/// ```
#[derive(Clone, Copy, Debug, Default)]
pub struct KeepFirst;

/// [`MapAsPairs`] refuses a key that comes more than once, with an error
/// that names it (through its `Debug` impl).
///
/// ```
/// use std::collections::BTreeMap;
///
/// use quillon::formats::RefuseDuplicates;
/// use quillon::{As, MapAsPairs, Same};
///
/// let mut de = serde_json::Deserializer::from_str(r#"[["a",1],["a",2]]"#);
/// let error = As::<MapAsPairs<Same, Same, RefuseDuplicates>>::deserialize::<_, BTreeMap<String, u8>>(
///     &mut de,
/// )
/// .unwrap_err();
/// assert_eq!(error.to_string(), r#"duplicate key "a" at line 1 column 17"#);
/// ```
#[derive(Clone, Copy, Debug, Default)]
pub struct RefuseDuplicates;

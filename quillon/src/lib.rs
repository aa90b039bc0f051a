#![cfg_attr(feature = "macros", doc = include_str!("../doc/guide.md"))]
#![cfg_attr(
    not(feature = "macros"),
    doc = "Adapters that take the repetition out of serde field attributes, built without the macros (the `macros` feature)."
)]
//!
//! # Adapters
//!
//! serde lets a field pick its own serialisation code with
//! `#[serde(with = "module")]`, but the module has to be written by hand for
//! every combination of container and conversion: a `Vec` of numbers written
//! as strings, an `Option` of that, a map whose keys are numbers written as
//! strings, and so on. This crate replaces those modules with *adapter types*
//! that compose like the types they convert:
//!
//! * [`SerializeAs`] and [`DeserializeAs`] are the traits an adapter
//!   implements: "serialize a `T` the way `Self` says", "deserialize a `T` the
//!   way `Self` says".
//! * [`As`] turns an adapter into the `serialize` / `deserialize` pair that
//!   serde's `with` attribute calls: `#[serde(with = "quillon::As::<X>")]`.
//! * [`Same`] is the identity adapter: the value's own `Serialize` and
//!   `Deserialize` impls.
//! * [`DisplayFromStr`], [`BorrowCow`] and [`NoneAsEmptyString`] are the
//!   adapters that do the converting.
//! * [`Seconds`], [`Millis`], [`Micros`] and [`Nanos`] write lengths of time
//!   and points in time as numbers or decimal text; with the `text-time`
//!   feature `Rfc3339` writes points in time as timestamps and `Iso8601`
//!   lengths of time as text, and with the `humantime` feature
//!   `HumanDuration` writes them as people do; [`Bytes`] and
//!   [`BytesOrString`], and with the features below `Hex`, `HexUpper` and
//!   `Base64`, write byte buffers.
//! * [`NumberOrString`] and the [`Flexible`](formats::Flexible) forms read
//!   input that is not always written the same way; [`AbsentOrNull`] tells an
//!   absent field from `null`; with the `prefix` feature `with_prefix!`
//!   flattens one type twice under prefixed keys; [`adapter_from_module!`] makes an adapter of a `with`
//!   module.
//! * The standard containers are adapters over adapters: `Vec<DisplayFromStr>`
//!   converts a `Vec<u32>`, `Option<Vec<Same>>` an `Option<Vec<T>>`,
//!   `BTreeMap<DisplayFromStr, Same>` a `BTreeMap<u64, String>`,
//!   `[DisplayFromStr; 2]` a `[u8; 2]` and `(DisplayFromStr, Same)` a
//!   `(u8, String)`. `Option`, `Vec`, `VecDeque`, `LinkedList`, `BinaryHeap`,
//!   `Box`, `Rc`, `Arc`, arrays, slices, tuples of up to twelve elements,
//!   `BTreeMap`, `HashMap`, `BTreeSet` and `HashSet` are supported (the hash
//!   containers with the `std` feature).
//!
//! ```
//! use std::collections::BTreeMap;
//!
//! use quillon::{DisplayFromStr, Same};
//! use serde::{Deserialize, Serialize};
//!
//! #[derive(Serialize, Deserialize, Debug, PartialEq)]
//! struct Prices {
//!     #[serde(with = "quillon::As::<BTreeMap<DisplayFromStr, Vec<DisplayFromStr>>>")]
//!     by_year: BTreeMap<u16, Vec<u64>>,
//!     #[serde(with = "quillon::As::<Option<(DisplayFromStr, Same)>>")]
//!     best: Option<(u64, String)>,
//! }
//!
//! let prices = Prices {
//!     by_year: BTreeMap::from([(2023, vec![10, 12]), (2024, vec![11])]),
//!     best: Some((12, "march".to_owned())),
//! };
//! let json = serde_json::to_string(&prices).unwrap();
//! assert_eq!(
//!     json,
//!     r#"{"by_year":{"2023":["10","12"],"2024":["11"]},"best":["12","march"]}"#
//! );
//! assert_eq!(serde_json::from_str::<Prices>(&json).unwrap(), prices);
//! ```
//!
//! # Features
//!
//! The features that pull in other crates are off by default, so the default
//! build depends on serde and this crate's macros alone; so are two families
//! of adapters that need no other crate but that most users do without.
//!
//! * `macros` (default) adds the macros. Their crate compiles a C++ engine in
//!   its build script, which needs a C++20 compiler and costs every cold
//!   build a few CPU seconds. Code that writes the serde attributes itself
//!   (`#[serde(with = "quillon::As::<...>")]`) needs none of it and can leave
//!   the feature out: `quillon = { version = "0.1", default-features = false,
//!   features = ["std"] }` builds no proc macro and no C++.
//! * `std` (default) adds what needs the standard library: `SystemTime` for
//!   the time adapters (and `Rfc3339`), `HashMap` and `HashSet`, `Mutex` and
//!   `RwLock`.
//! * `alloc` is the crate without `std`, for `no_std` targets with an
//!   allocator: `quillon = { version = "0.1", default-features = false,
//!   features = ["alloc", "macros"] }` (or `["alloc"]` for the adapters
//!   alone). The macros' generated code needs nothing more.
//! * `text-time` adds `Rfc3339`, points in time as RFC 3339 timestamps, and
//!   `Iso8601`, lengths of time as ISO 8601 durations. It pulls in no crate;
//!   it is off by default to keep the default build small.
//! * `prefix` adds `with_prefix!`, which puts a prefix on the keys of a
//!   flattened struct or map. It pulls in no crate either.
//! * `hex` adds `Hex` and `HexUpper`, through the `hex` crate.
//! * `base64` adds `Base64`, through the `base64` crate.
//! * `chrono` lets [`Seconds`], [`Millis`], [`Micros`] and [`Nanos`] convert
//!   chrono's `DateTime<Utc>`, `DateTime<FixedOffset>` and `NaiveDateTime`,
//!   and, with `text-time`, `Rfc3339` the two `DateTime`s.
//! * `time` does the same for the time crate's `OffsetDateTime` and
//!   `PrimitiveDateTime`, and, with `text-time`, `Rfc3339` for
//!   `OffsetDateTime`.
//! * `humantime` adds `HumanDuration`, through the humantime crate; it needs
//!   `std`.
//! * `indexmap`, `hashbrown` and `smallvec` add those crates' containers
//!   (`IndexMap`, `IndexSet`; hashbrown's `HashMap`, `HashSet`; `SmallVec`)
//!   as containers over adapters, like the standard ones, and as the
//!   collections that the collection adapters read and write.
//! * `json` adds `JsonString`, through serde_json.
//!
//! # What the macros write
//!
//! What the attribute macros write is plain serde, so the same attributes can
//! be written by hand, as the adapters' examples do. Here is what `serde_as`
//! writes for `#[serde_as(as = "Option<DisplayFromStr>")]` on an `Option<u32>`
//! field:
//!
//! ```
//! use serde::{Deserialize, Serialize};
//!
//! #[derive(Serialize, Deserialize, Debug, PartialEq)]
//! struct Config {
//!     #[serde(default)]
//!     #[serde(with = "::quillon::As::<Option<quillon::DisplayFromStr>>")]
//!     port: Option<u32>,
//! }
//!
//! assert_eq!(serde_json::from_str::<Config>(r#"{"port":"8080"}"#).unwrap().port, Some(8080));
//! assert_eq!(serde_json::from_str::<Config>("{}").unwrap().port, None);
//! ```
//!
//! # Writing an adapter
//!
//! An adapter is any type, usually an empty one, with impls of the two traits:
//!
//! ```
//! use quillon::{As, DeserializeAs, SerializeAs};
//! use serde::{Deserialize, Deserializer, Serialize, Serializer};
//!
//! /// Writes a `bool` as `0` or `1`.
//! struct BoolAsInt;
//!
//! impl SerializeAs<bool> for BoolAsInt {
//!     fn serialize_as<S: Serializer>(source: &bool, serializer: S) -> Result<S::Ok, S::Error> {
//!         serializer.serialize_u8(u8::from(*source))
//!     }
//! }
//!
//! impl<'de> DeserializeAs<'de, bool> for BoolAsInt {
//!     fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<bool, D::Error> {
//!         Ok(u8::deserialize(deserializer)? != 0)
//!     }
//! }
//!
//! // The containers compose with it like with any other adapter.
//! let mut out = Vec::new();
//! As::<Vec<BoolAsInt>>::serialize(&vec![true, false], &mut serde_json::Serializer::new(&mut out))
//!     .unwrap();
//! assert_eq!(out, b"[1,0]");
//! ```
#![doc = include_str!("../doc/adapters.md")]
#![cfg_attr(feature = "macros", doc = include_str!("../doc/troubleshooting.md"))]
#![no_std]
#![forbid(unsafe_code)]
#![warn(missing_docs)]

#[cfg(not(feature = "alloc"))]
compile_error!(
    "quillon needs an allocator: enable its `std` feature (the default) or, on no_std targets, `alloc`"
);

extern crate alloc;
#[cfg(feature = "std")]
extern crate std;

mod borrow_cow;
mod bytes;
mod capture;
mod choice;
mod collections;
mod containers;
mod conversions;
mod de;
mod described;
mod display_from_str;
mod element_collections;
mod flexible;
pub mod formats;
#[cfg(feature = "humantime")]
mod human_duration;
mod human_readable;
#[cfg(feature = "text-time")]
mod iso8601;
mod none_as_empty_string;
mod own_adapter;
mod patch;
#[cfg(feature = "prefix")]
mod prefix;
#[cfg(all(
    feature = "text-time",
    any(feature = "std", feature = "chrono", feature = "time")
))]
mod rfc3339;
mod ser;
mod time;
mod with_module;
mod wrap;

use core::marker::PhantomData;

pub use crate::borrow_cow::BorrowCow;
#[cfg(feature = "base64")]
pub use crate::bytes::Base64;
pub use crate::bytes::{Bytes, BytesOrString};
#[cfg(feature = "hex")]
pub use crate::bytes::{Hex, HexUpper};
pub use crate::choice::{DefaultOnError, DefaultOnNull, OneOrMany, PickFirst};
pub use crate::collections::{FirstKeyWins, MapAsPairs, PairsAsMap, SkipInvalid, UniqueKeys};
#[cfg(feature = "json")]
pub use crate::conversions::JsonString;
pub use crate::conversions::{BoolFromInt, FromInto, Separated, Separator, TryFromInto};
pub use crate::de::DeserializeAs;
pub use crate::display_from_str::DisplayFromStr;
pub use crate::flexible::NumberOrString;
#[cfg(feature = "humantime")]
pub use crate::human_duration::HumanDuration;
pub use crate::human_readable::IfHumanReadable;
#[cfg(feature = "text-time")]
pub use crate::iso8601::Iso8601;
pub use crate::none_as_empty_string::NoneAsEmptyString;
#[doc(hidden)]
pub use crate::own_adapter::support as __private_adapter;
pub use crate::patch::AbsentOrNull;
#[cfg(feature = "prefix")]
#[doc(hidden)]
pub use crate::prefix::support as __private_prefix;
#[cfg(all(
    feature = "text-time",
    any(feature = "std", feature = "chrono", feature = "time")
))]
pub use crate::rfc3339::Rfc3339;
pub use crate::ser::SerializeAs;
pub use crate::time::{Micros, Millis, Nanos, Seconds};
#[cfg(feature = "macros")]
#[doc(hidden)]
pub use quillon_macros::__private_consume_serde_as_attributes;
#[cfg(feature = "macros")]
#[doc = include_str!("../doc/apply.md")]
#[doc = include_str!("../doc/ordering_apply.md")]
#[doc = include_str!("../doc/cfg_attr_apply.md")]
pub use quillon_macros::apply;
#[cfg(feature = "macros")]
#[doc = include_str!("../doc/serde_as.md")]
#[doc = include_str!("../doc/ordering_serde_as.md")]
#[doc = include_str!("../doc/cfg_attr_serde_as.md")]
pub use quillon_macros::serde_as;
#[cfg(feature = "macros")]
#[doc = include_str!("../doc/skip_serializing_none.md")]
#[doc = include_str!("../doc/cfg_attr_skip_serializing_none.md")]
pub use quillon_macros::skip_serializing_none;
#[cfg(feature = "macros")]
#[doc = include_str!("../doc/derive_deserialize_fromstr.md")]
pub use quillon_macros::DeserializeFromStr;
#[cfg(feature = "macros")]
#[doc = include_str!("../doc/derive_serialize_display.md")]
pub use quillon_macros::SerializeDisplay;

/// The serde crate, re-exported so that generated code can name it through
/// this crate's path without the user's crate depending on serde under that
/// name.
///
/// ```
/// use quillon::serde::Serialize;
///
/// fn to_json<T: Serialize>(value: &T) -> String {
///     serde_json::to_string(value).unwrap()
/// }
///
/// assert_eq!(to_json(&[1, 2]), "[1,2]");
/// ```
pub use serde;

/// The core library, re-exported so that generated code can name it through
/// this crate's path even where `core` is shadowed.
///
/// ```
/// let text: &str = quillon::core::str::from_utf8(b"abc").unwrap();
/// assert_eq!(text, "abc");
/// ```
pub use core;

/// Standard items named by generated code. Not a public interface.
///
/// ```
/// use quillon::__private__::{Display, FromStr, PhantomData, Result};
///
/// fn round_trip<T: FromStr + Display>(text: &str) -> Result<String, T::Err> {
///     let _marker: PhantomData<T> = PhantomData;
///     Ok(text.parse::<T>()?.to_string())
/// }
///
/// assert_eq!(round_trip::<u8>("07"), Ok("7".to_owned()));
/// ```
#[doc(hidden)]
pub mod __private__ {
    pub use core::fmt::Display;
    pub use core::marker::PhantomData;
    pub use core::result::Result;
    pub use core::str::FromStr;
}

/// Turns an adapter `T` into the functions that serde's field attributes call.
///
/// `As` is never constructed; it only carries the adapter type. Its
/// associated functions [`As::serialize`] and [`As::deserialize`] have the
/// signatures serde expects, so `As::<T>` can be named where serde wants a
/// module:
///
/// * `#[serde(with = "quillon::As::<T>")]` uses both functions;
/// * `#[serde(serialize_with = "quillon::As::<T>::serialize")]` and
///   `#[serde(deserialize_with = "quillon::As::<T>::deserialize")]` use one
///   each, so the two directions may use different adapters.
///
/// ```
/// use quillon::{DisplayFromStr, Same};
/// use serde::{Deserialize, Serialize};
///
/// #[derive(Serialize, Deserialize, Debug, PartialEq)]
/// struct Reading {
///     // Both directions through one adapter.
///     #[serde(with = "quillon::As::<Vec<DisplayFromStr>>")]
///     samples: Vec<f32>,
///     // Accept a string, write a number.
///     #[serde(deserialize_with = "quillon::As::<DisplayFromStr>::deserialize")]
///     #[serde(serialize_with = "quillon::As::<Same>::serialize")]
///     sensor: u8,
/// }
///
/// let reading: Reading =
///     serde_json::from_str(r#"{"samples":["0.5","1.25"],"sensor":"3"}"#).unwrap();
/// assert_eq!(reading, Reading { samples: vec![0.5, 1.25], sensor: 3 });
/// assert_eq!(
///     serde_json::to_string(&reading).unwrap(),
///     r#"{"samples":["0.5","1.25"],"sensor":3}"#
/// );
/// ```
pub struct As<T: ?Sized>(PhantomData<T>);

impl<T: ?Sized> As<T> {
    /// Serializes `value` the way the adapter `T` says.
    ///
    /// This is the function serde's `with` and `serialize_with` attributes
    /// call with a reference to the field.
    ///
    /// ```
    /// use quillon::{As, DisplayFromStr};
    ///
    /// let mut out = Vec::new();
    /// let mut serializer = serde_json::Serializer::new(&mut out);
    /// As::<Option<DisplayFromStr>>::serialize(&Some(42u32), &mut serializer).unwrap();
    /// assert_eq!(out, br#""42""#);
    /// ```
    pub fn serialize<S, I>(value: &I, serializer: S) -> Result<S::Ok, S::Error>
    where
        S: serde::Serializer,
        I: ?Sized,
        T: SerializeAs<I>,
    {
        T::serialize_as(value, serializer)
    }

    /// Deserializes an `I` the way the adapter `T` says.
    ///
    /// This is the function serde's `with` and `deserialize_with` attributes
    /// call; the target type `I` is the field's type.
    ///
    /// ```
    /// use quillon::{As, DisplayFromStr};
    ///
    /// let mut deserializer = serde_json::Deserializer::from_str(r#"["1","2"]"#);
    /// let numbers: Vec<u8> = As::<Vec<DisplayFromStr>>::deserialize(&mut deserializer).unwrap();
    /// assert_eq!(numbers, [1, 2]);
    /// ```
    pub fn deserialize<'de, D, I>(deserializer: D) -> Result<I, D::Error>
    where
        D: serde::Deserializer<'de>,
        T: DeserializeAs<'de, I>,
    {
        T::deserialize_as(deserializer)
    }
}

/// The identity adapter: a value goes through its own `Serialize` and
/// `Deserialize` impls.
///
/// On its own it changes nothing. Inside a container adapter it marks the
/// parts that keep their usual form, such as the values of a map whose keys
/// are converted. The `serde_as` macro writes it in place of `_`.
///
/// ```
/// use std::collections::BTreeMap;
///
/// use quillon::{DisplayFromStr, Same};
/// use serde::{Deserialize, Serialize};
///
/// #[derive(Serialize, Deserialize, Debug, PartialEq)]
/// struct Scores {
///     #[serde(with = "quillon::As::<BTreeMap<Same, DisplayFromStr>>")]
///     by_name: BTreeMap<String, u32>,
/// }
///
/// let scores = Scores { by_name: BTreeMap::from([("ann".to_owned(), 7)]) };
/// let json = serde_json::to_string(&scores).unwrap();
/// assert_eq!(json, r#"{"by_name":{"ann":"7"}}"#);
/// assert_eq!(serde_json::from_str::<Scores>(&json).unwrap(), scores);
/// ```
#[derive(Clone, Copy, Debug, Default)]
pub struct Same;

impl<T> SerializeAs<T> for Same
where
    T: serde::Serialize + ?Sized,
{
    fn serialize_as<S: serde::Serializer>(source: &T, serializer: S) -> Result<S::Ok, S::Error> {
        source.serialize(serializer)
    }
}

impl<'de, T> DeserializeAs<'de, T> for Same
where
    T: serde::Deserialize<'de>,
{
    fn deserialize_as<D: serde::Deserializer<'de>>(deserializer: D) -> Result<T, D::Error> {
        T::deserialize(deserializer)
    }
}

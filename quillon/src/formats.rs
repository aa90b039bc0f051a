//! Marker types that pick the form an adapter reads and writes.
//!
//! They are never constructed; an adapter takes one as a type parameter, as
//! in `BoolFromInt<Flexible>`, `OneOrMany<Same, PreferOne>` or
//! `Separated<Comma>`.
//!
//! ```
//! use quillon::formats::{Flexible, PreferOne, Semicolon};
//! use quillon::{BoolFromInt, OneOrMany, Same, Separated};
//! use serde::{Deserialize, Serialize};
//!
//! #[derive(Serialize, Deserialize, Debug, PartialEq)]
//! struct Row {
//!     #[serde(with = "quillon::As::<BoolFromInt<Flexible>>")]
//!     active: bool,
//!     #[serde(with = "quillon::As::<OneOrMany<Same, PreferOne>>")]
//!     owners: Vec<String>,
//!     #[serde(with = "quillon::As::<Separated<Semicolon>>")]
//!     ports: Vec<u16>,
//! }
//!
//! let row: Row = serde_json::from_str(r#"{"active":7,"owners":"ann","ports":"80;443"}"#).unwrap();
//! assert_eq!(row, Row { active: true, owners: vec!["ann".into()], ports: vec![80, 443] });
//! assert_eq!(
//!     serde_json::to_string(&row).unwrap(),
//!     r#"{"active":1,"owners":"ann","ports":"80;443"}"#
//! );
//! ```

use crate::conversions::Separator;

/// Reads only the exact forms an adapter writes. The default mode of
/// [`BoolFromInt`](crate::BoolFromInt), which then takes `0` and `1` only.
///
/// ```
/// use quillon::formats::Strict;
/// use quillon::{As, BoolFromInt};
///
/// let mut de = serde_json::Deserializer::from_str("2");
/// let error = As::<BoolFromInt<Strict>>::deserialize::<_, bool>(&mut de).unwrap_err();
/// assert_eq!(error.to_string(), "invalid value: integer `2`, expected 0 or 1 at line 1 column 1");
/// ```
#[derive(Clone, Copy, Debug, Default)]
pub struct Strict;

/// Also reads forms close to the one an adapter writes. With
/// [`BoolFromInt`](crate::BoolFromInt) any non-zero integer reads as `true`.
///
/// ```
/// use quillon::formats::Flexible;
/// use quillon::{As, BoolFromInt};
///
/// let mut de = serde_json::Deserializer::from_str("-3");
/// assert!(As::<BoolFromInt<Flexible>>::deserialize::<_, bool>(&mut de).unwrap());
/// ```
#[derive(Clone, Copy, Debug, Default)]
pub struct Flexible;

/// [`OneOrMany`](crate::OneOrMany) writes a lone element as itself and any
/// other number of elements as a sequence.
///
/// ```
/// use quillon::formats::PreferOne;
/// use quillon::{As, OneOrMany, Same};
///
/// let mut out = Vec::new();
/// As::<OneOrMany<Same, PreferOne>>::serialize(&vec![1], &mut serde_json::Serializer::new(&mut out))
///     .unwrap();
/// assert_eq!(out, b"1");
/// ```
#[derive(Clone, Copy, Debug, Default)]
pub struct PreferOne;

/// [`OneOrMany`](crate::OneOrMany) always writes a sequence, even of one
/// element. The default form.
///
/// ```
/// use quillon::formats::PreferMany;
/// use quillon::{As, OneOrMany, Same};
///
/// let mut out = Vec::new();
/// As::<OneOrMany<Same, PreferMany>>::serialize(&vec![1], &mut serde_json::Serializer::new(&mut out))
///     .unwrap();
/// assert_eq!(out, b"[1]");
/// ```
#[derive(Clone, Copy, Debug, Default)]
pub struct PreferMany;

/// Separates elements with `,` in [`Separated`](crate::Separated).
///
/// ```
/// use quillon::formats::Comma;
/// use quillon::Separator;
///
/// assert_eq!(Comma::SEPARATOR, ",");
/// ```
#[derive(Clone, Copy, Debug, Default)]
pub struct Comma;

impl Separator for Comma {
    const SEPARATOR: &'static str = ",";
}

/// Separates elements with `;` in [`Separated`](crate::Separated).
///
/// ```
/// use quillon::formats::Semicolon;
/// use quillon::Separator;
///
/// assert_eq!(Semicolon::SEPARATOR, ";");
/// ```
#[derive(Clone, Copy, Debug, Default)]
pub struct Semicolon;

impl Separator for Semicolon {
    const SEPARATOR: &'static str = ";";
}

/// Separates elements with one space in [`Separated`](crate::Separated).
///
/// ```
/// use quillon::formats::Space;
/// use quillon::Separator;
///
/// assert_eq!(Space::SEPARATOR, " ");
/// ```
#[derive(Clone, Copy, Debug, Default)]
pub struct Space;

impl Separator for Space {
    const SEPARATOR: &'static str = " ";
}

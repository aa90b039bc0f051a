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

pub use crate::collections::{KeepFirst, KeepLast, RefuseDuplicates};
use crate::conversions::Separator;
pub use crate::conversions::Trimmed;
pub use crate::time::TimeForm;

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

/// Also reads forms close to the one an adapter writes.
///
/// * With [`BoolFromInt`](crate::BoolFromInt) any non-zero integer reads as
///   `true`, and in human-readable formats also `true` and `false`, and a
///   string holding either or an integer (`"0"`, `"1"`).
/// * As the form of a time adapter ([`Seconds<Flexible>`](crate::Seconds)
///   and the others) it reads an integer, a float or a decimal string, and
///   writes an integer when the value is a whole number of units and a float
///   otherwise. Reading asks the format what it holds, so it needs a
///   self-describing format such as JSON or CBOR.
/// * With `Hex` and `HexUpper` (feature `hex`) reading accepts an optional
///   `0x` or `0X` prefix.
/// * With `Base64` (feature `base64`) reading accepts text with or without
///   padding, and ignores spaces, tabs and line breaks anywhere in it.
///
/// ```
/// use std::time::Duration;
///
/// use quillon::formats::Flexible;
/// use quillon::{As, BoolFromInt, Seconds};
///
/// let mut de = serde_json::Deserializer::from_str("-3");
/// assert!(As::<BoolFromInt<Flexible>>::deserialize::<_, bool>(&mut de).unwrap());
/// let mut de = serde_json::Deserializer::from_str(r#""false""#);
/// assert!(!As::<BoolFromInt<Flexible>>::deserialize::<_, bool>(&mut de).unwrap());
///
/// let mut de = serde_json::Deserializer::from_str(r#"[1, 1.5, "2.25"]"#);
/// let read: Vec<Duration> = As::<Vec<Seconds<Flexible>>>::deserialize(&mut de).unwrap();
/// assert_eq!(read, [Duration::from_secs(1), Duration::from_millis(1500), Duration::from_millis(2250)]);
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

/// [`NumberOrString`](crate::NumberOrString) writes the value as a number,
/// through its own `Serialize`. The default form.
///
/// ```
/// use quillon::formats::PreferNumber;
/// use quillon::{As, NumberOrString};
///
/// let mut out = Vec::new();
/// As::<NumberOrString<PreferNumber>>::serialize(&7u32, &mut serde_json::Serializer::new(&mut out))
///     .unwrap();
/// assert_eq!(out, b"7");
/// ```
#[derive(Clone, Copy, Debug, Default)]
pub struct PreferNumber;

/// [`NumberOrString`](crate::NumberOrString) writes the value as a string,
/// through its `Display`.
///
/// ```
/// use quillon::formats::PreferString;
/// use quillon::{As, NumberOrString};
///
/// let mut out = Vec::new();
/// As::<NumberOrString<PreferString>>::serialize(&7u32, &mut serde_json::Serializer::new(&mut out))
///     .unwrap();
/// assert_eq!(out, br#""7""#);
/// ```
#[derive(Clone, Copy, Debug, Default)]
pub struct PreferString;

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

/// The base64 alphabet with `+` and `/`, for `Base64` (the `base64`
/// feature). The default alphabet.
///
/// ```
/// # #[cfg(feature = "base64")] {
/// use quillon::formats::{Padded, Standard};
/// use quillon::{As, Base64};
///
/// let mut out = Vec::new();
/// As::<Base64<Standard, Padded>>::serialize(&vec![0xfb, 0xff], &mut serde_json::Serializer::new(&mut out))
///     .unwrap();
/// assert_eq!(out, br#""+/8=""#);
/// # }
/// ```
#[derive(Clone, Copy, Debug, Default)]
pub struct Standard;

/// The URL- and file-name-safe base64 alphabet with `-` and `_`, for
/// `Base64` (the `base64` feature).
///
/// ```
/// # #[cfg(feature = "base64")] {
/// use quillon::formats::{Padded, UrlSafe};
/// use quillon::{As, Base64};
///
/// let mut out = Vec::new();
/// As::<Base64<UrlSafe, Padded>>::serialize(&vec![0xfb, 0xff], &mut serde_json::Serializer::new(&mut out))
///     .unwrap();
/// assert_eq!(out, br#""-_8=""#);
/// # }
/// ```
#[derive(Clone, Copy, Debug, Default)]
pub struct UrlSafe;

/// Base64 text padded with `=` to a multiple of four characters; reading
/// requires the padding. The default padding of `Base64` (the `base64`
/// feature).
///
/// ```
/// # #[cfg(feature = "base64")] {
/// use quillon::formats::{Padded, Standard};
/// use quillon::{As, Base64};
///
/// let mut de = serde_json::Deserializer::from_str(r#""+/8""#);
/// let error = As::<Base64<Standard, Padded>>::deserialize::<_, Vec<u8>>(&mut de).unwrap_err();
/// assert!(error.to_string().ends_with("(wrong padding) at line 1 column 5"));
/// # }
/// ```
#[derive(Clone, Copy, Debug, Default)]
pub struct Padded;

/// Base64 text without `=` padding; reading rejects padding. For `Base64`
/// (the `base64` feature).
///
/// ```
/// # #[cfg(feature = "base64")] {
/// use quillon::formats::{Unpadded, UrlSafe};
/// use quillon::{As, Base64};
///
/// let mut de = serde_json::Deserializer::from_str(r#""-_8""#);
/// let bytes: Vec<u8> = As::<Base64<UrlSafe, Unpadded>>::deserialize(&mut de).unwrap();
/// assert_eq!(bytes, [0xfb, 0xff]);
/// # }
/// ```
#[derive(Clone, Copy, Debug, Default)]
pub struct Unpadded;

mod sealed {
    pub trait Sealed {}
    impl Sealed for super::Strict {}
    impl Sealed for super::Flexible {}
    impl Sealed for super::Standard {}
    impl Sealed for super::UrlSafe {}
    impl Sealed for super::Padded {}
    impl Sealed for super::Unpadded {}
}

/// A base64 alphabet: [`Standard`] or [`UrlSafe`].
///
/// This trait is sealed; the crate implements it for its two markers.
pub trait Alphabet: sealed::Sealed {
    /// Whether this is the URL-safe alphabet.
    #[doc(hidden)]
    const URL_SAFE: bool;
    /// The alphabet's name in error messages.
    #[doc(hidden)]
    const NAME: &'static str;
}

impl Alphabet for Standard {
    const URL_SAFE: bool = false;
    const NAME: &'static str = "standard";
}

impl Alphabet for UrlSafe {
    const URL_SAFE: bool = true;
    const NAME: &'static str = "URL-safe";
}

/// Whether base64 text is padded: [`Padded`] or [`Unpadded`].
///
/// This trait is sealed; the crate implements it for its two markers.
pub trait Padding: sealed::Sealed {
    /// Whether the text carries `=` padding.
    #[doc(hidden)]
    const PADDED: bool;
}

impl Padding for Padded {
    const PADDED: bool = true;
}

impl Padding for Unpadded {
    const PADDED: bool = false;
}

/// How strictly an adapter reads: [`Strict`] or [`Flexible`]. `Hex`,
/// `HexUpper` and `Base64` (features `hex` and `base64`) take one.
///
/// This trait is sealed; the crate implements it for its two markers.
pub trait ReadMode: sealed::Sealed {
    /// Whether forms close to the written one are read too.
    #[doc(hidden)]
    const FLEXIBLE: bool;
}

impl ReadMode for Strict {
    const FLEXIBLE: bool = false;
}

impl ReadMode for Flexible {
    const FLEXIBLE: bool = true;
}

//! Adapters that convert a value into another form: `FromInto`,
//! `TryFromInto`, `Separated`, `BoolFromInt` and `JsonString`.

use alloc::format;
use alloc::string::{String, ToString};
use alloc::vec::Vec;
use core::cell::Cell;
use core::fmt::{self, Display};
use core::marker::PhantomData;

use serde::de::value::BorrowedStrDeserializer;
use serde::de::{Error as _, IntoDeserializer, Unexpected, Visitor};
use serde::ser::{Error as _, Impossible};
use serde::{Deserialize, Deserializer, Serialize, Serializer};

use crate::described::{in_element, Article, ConvertedFrom, ConvertedFromType, Noting, TypeName};
use crate::formats::{Flexible, Strict};
use crate::own_adapter::generic_adapter;
use crate::wrap::SerializeAsWrap;
#[cfg(feature = "json")]
use crate::{wrap::DeserializeAsWrap, Same};
use crate::{DeserializeAs, DisplayFromStr, SerializeAs};

generic_adapter! {
    /// Writes a value by converting a clone of it into `T`, and reads a `T`
    /// and converts it with `From`.
    ///
    /// For a field of type `U` this needs `U: Clone + Into<T>` to write and
    /// `U: From<T>` to read; `T` is written and read with its own serde impls.
    ///
    /// ```
    /// use quillon::FromInto;
    /// use serde::{Deserialize, Serialize};
    ///
    /// #[derive(Clone, Debug, PartialEq)]
    /// struct Rgb(u8, u8, u8);
    ///
    /// impl From<Rgb> for [u8; 3] {
    ///     fn from(Rgb(r, g, b): Rgb) -> Self {
    ///         [r, g, b]
    ///     }
    /// }
    ///
    /// impl From<[u8; 3]> for Rgb {
    ///     fn from([r, g, b]: [u8; 3]) -> Self {
    ///         Rgb(r, g, b)
    ///     }
    /// }
    ///
    /// #[derive(Serialize, Deserialize, Debug, PartialEq)]
    /// struct Theme {
    ///     #[serde(with = "quillon::As::<FromInto<[u8; 3]>>")]
    ///     accent: Rgb,
    /// }
    ///
    /// let theme = Theme { accent: Rgb(255, 128, 0) };
    /// let json = serde_json::to_string(&theme).unwrap();
    /// assert_eq!(json, r#"{"accent":[255,128,0]}"#);
    /// assert_eq!(serde_json::from_str::<Theme>(&json).unwrap(), theme);
    /// ```
    pub struct FromInto<T>;

    /// Like [`FromInto`], with fallible conversions: `TryInto<T>` to write
    /// and `TryFrom<T>` to read. A conversion error names the two types and
    /// gives the conversion error's `Display` text; when reading, it names
    /// the value read too, in serde's own words.
    ///
    /// ```
    /// use quillon::TryFromInto;
    /// use serde::{Deserialize, Serialize};
    ///
    /// #[derive(Serialize, Deserialize, Debug, PartialEq)]
    /// struct Packet {
    ///     // Stored as a u32, but only values that fit a byte are valid.
    ///     #[serde(with = "quillon::As::<TryFromInto<u8>>")]
    ///     ttl: u32,
    /// }
    ///
    /// assert_eq!(serde_json::from_str::<Packet>(r#"{"ttl":64}"#).unwrap(), Packet { ttl: 64 });
    /// let error = serde_json::to_string(&Packet { ttl: 300 }).unwrap_err();
    /// assert_eq!(
    ///     error.to_string(),
    ///     "cannot convert a u32 into a u8: out of range integral type conversion attempted"
    /// );
    ///
    /// #[derive(Deserialize, Debug)]
    /// struct Wide {
    ///     #[serde(with = "quillon::As::<TryFromInto<i64>>")]
    ///     count: u8,
    /// }
    /// let error = serde_json::from_str::<Wide>(r#"{"count":-1}"#).unwrap_err();
    /// assert_eq!(
    ///     error.to_string(),
    ///     "invalid value: integer `-1`, expected a u8 converted from an i64: \
    ///      out of range integral type conversion attempted at line 1 column 12"
    /// );
    /// ```
    pub struct TryFromInto<T>;

    /// Writes a `Vec<T>` as one string of its elements joined by a
    /// separator, and splits such a string back.
    ///
    /// `Sep` is [`Comma`](crate::formats::Comma),
    /// [`Semicolon`](crate::formats::Semicolon),
    /// [`Space`](crate::formats::Space) or any type implementing
    /// [`Separator`]. Each element goes through `A`, which must write a
    /// string; the default [`DisplayFromStr`] uses the element's `Display`
    /// and `FromStr` impls. The empty string is the empty `Vec`.
    ///
    /// Splitting is exact: `"a,,b"` has an empty middle element. Writing
    /// fails rather than produce a string that reads back differently: when
    /// an element contains the separator, or when a `Vec` holds one empty
    /// element (that would read back as no elements).
    ///
    /// ```
    /// use quillon::formats::{Comma, Space};
    /// use quillon::{BorrowCow, Separated};
    /// use serde::{Deserialize, Serialize};
    /// use std::borrow::Cow;
    ///
    /// #[derive(Serialize, Deserialize, Debug, PartialEq)]
    /// struct Query<'a> {
    ///     #[serde(with = "quillon::As::<Separated<Comma>>")]
    ///     ids: Vec<u32>,
    ///     // Each piece of a string lent by the input is lent in turn.
    ///     #[serde(borrow, with = "quillon::As::<Separated<Space, BorrowCow>>")]
    ///     words: Vec<Cow<'a, str>>,
    /// }
    ///
    /// let query: Query = serde_json::from_str(r#"{"ids":"1,2,3","words":"hello world"}"#).unwrap();
    /// assert_eq!(query.ids, [1, 2, 3]);
    /// assert!(matches!(query.words[1], Cow::Borrowed("world")));
    /// assert_eq!(serde_json::to_string(&query).unwrap(), r#"{"ids":"1,2,3","words":"hello world"}"#);
    ///
    /// let error = serde_json::to_string(&Query { ids: vec![], words: vec!["a b".into()] }).unwrap_err();
    /// assert_eq!(error.to_string(), r#"the element "a b" contains the separator " ""#);
    /// ```
    ///
    /// Other collections work as a `Vec` does: `VecDeque`, `LinkedList`,
    /// `BinaryHeap`, `BTreeSet`, `HashSet`, `Box<[T]>`, arrays `[T; N]` and,
    /// with their features, `IndexSet`, hashbrown's `HashSet` and
    /// `SmallVec`. They are written in their iteration order; a set keeps one
    /// of each element it reads, and an array takes exactly its length.
    /// [`Trimmed`](crate::formats::Trimmed) reads around the spaces of
    /// `"repo, user"`.
    ///
    /// ```
    /// use std::collections::BTreeSet;
    ///
    /// use quillon::formats::{Comma, Trimmed};
    /// use quillon::Separated;
    /// use serde::{Deserialize, Serialize};
    ///
    /// #[derive(Serialize, Deserialize, Debug, PartialEq)]
    /// struct Grant {
    ///     #[serde(with = "quillon::As::<Separated<Trimmed<Comma>>>")]
    ///     scopes: BTreeSet<String>,
    ///     #[serde(with = "quillon::As::<Separated<Comma>>")]
    ///     version: [u16; 3],
    /// }
    ///
    /// let grant: Grant = serde_json::from_str(r#"{"scopes":"user, repo, user","version":"1,2,0"}"#).unwrap();
    /// assert_eq!(grant.scopes, BTreeSet::from(["repo".into(), "user".into()]));
    /// assert_eq!(serde_json::to_string(&grant).unwrap(), r#"{"scopes":"repo,user","version":"1,2,0"}"#);
    ///
    /// let error = serde_json::from_str::<Grant>(r#"{"scopes":"","version":"1,2"}"#).unwrap_err();
    /// assert_eq!(error.to_string(), "invalid length 2, expected an array of length 3 at line 1 column 29");
    /// ```
    pub struct Separated<Sep, A = DisplayFromStr>;

    /// Writes a `bool` as the integer `0` or `1`, and reads it back.
    ///
    /// With the default mode [`Strict`](crate::formats::Strict) any other
    /// integer is an error; with [`Flexible`](crate::formats::Flexible) any
    /// non-zero integer reads as `true`, and in human-readable formats (JSON,
    /// TOML) so do `true` and `false` and strings holding either or an
    /// integer: `"true"`, `"0"`, `"1"`. The value is written as a `u8`, so
    /// binary formats work too; there `Flexible` reads integers only.
    ///
    /// ```
    /// use quillon::formats::Flexible;
    /// use quillon::BoolFromInt;
    /// use serde::{Deserialize, Serialize};
    ///
    /// #[derive(Serialize, Deserialize, Debug, PartialEq)]
    /// struct Flags {
    ///     #[serde(with = "quillon::As::<BoolFromInt>")]
    ///     strict: bool,
    ///     #[serde(with = "quillon::As::<BoolFromInt<Flexible>>")]
    ///     lenient: bool,
    /// }
    ///
    /// let flags: Flags = serde_json::from_str(r#"{"strict":1,"lenient":42}"#).unwrap();
    /// assert_eq!(flags, Flags { strict: true, lenient: true });
    /// assert_eq!(serde_json::to_string(&flags).unwrap(), r#"{"strict":1,"lenient":1}"#);
    ///
    /// let error = serde_json::from_str::<Flags>(r#"{"strict":2,"lenient":0}"#).unwrap_err();
    /// assert_eq!(error.to_string(), "invalid value: integer `2`, expected 0 or 1 at line 1 column 11");
    /// ```
    pub struct BoolFromInt<Mode = Strict>;
}

#[cfg(feature = "json")]
generic_adapter! {
    /// Writes a value as JSON text inside a string, and reads such a string
    /// back, for APIs that embed JSON in JSON (or in any other format).
    ///
    /// The value goes through `A` on its way to and from the JSON text.
    /// Available with the feature `json`.
    ///
    /// ```
    /// use quillon::JsonString;
    /// use serde::{Deserialize, Serialize};
    ///
    /// #[derive(Serialize, Deserialize, Debug, PartialEq)]
    /// struct Point {
    ///     x: i32,
    ///     y: i32,
    /// }
    ///
    /// #[derive(Serialize, Deserialize, Debug, PartialEq)]
    /// struct Event {
    ///     #[serde(with = "quillon::As::<JsonString>")]
    ///     payload: Point,
    /// }
    ///
    /// let event = Event { payload: Point { x: 1, y: -2 } };
    /// let json = serde_json::to_string(&event).unwrap();
    /// assert_eq!(json, r#"{"payload":"{\"x\":1,\"y\":-2}"}"#);
    /// assert_eq!(serde_json::from_str::<Event>(&json).unwrap(), event);
    /// ```
    pub struct JsonString<A = Same>;
}

impl<T, U> SerializeAs<U> for FromInto<T>
where
    U: Clone + Into<T>,
    T: Serialize,
{
    fn serialize_as<S: Serializer>(source: &U, serializer: S) -> Result<S::Ok, S::Error> {
        source.clone().into().serialize(serializer)
    }
}

impl<'de, T, U> DeserializeAs<'de, U> for FromInto<T>
where
    T: Deserialize<'de>,
    U: From<T>,
{
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<U, D::Error> {
        T::deserialize(deserializer).map(U::from)
    }
}

impl<T, U> SerializeAs<U> for TryFromInto<T>
where
    U: Clone + TryInto<T>,
    <U as TryInto<T>>::Error: Display,
    T: Serialize,
{
    fn serialize_as<S: Serializer>(source: &U, serializer: S) -> Result<S::Ok, S::Error> {
        source
            .clone()
            .try_into()
            .map_err(|error| {
                S::Error::custom(format_args!(
                    "cannot convert {} into {}: {error}",
                    Article(&TypeName::<U>::new()),
                    Article(&TypeName::<T>::new()),
                ))
            })?
            .serialize(serializer)
    }
}

impl<'de, T, U> DeserializeAs<'de, U> for TryFromInto<T>
where
    T: Deserialize<'de>,
    U: TryFrom<T>,
    <U as TryFrom<T>>::Error: Display,
{
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<U, D::Error> {
        let seen = Cell::new(None);
        let value = T::deserialize(Noting {
            deserializer,
            seen: &seen,
        })?;
        U::try_from(value).map_err(|error| {
            let expected = ConvertedFrom::<U> {
                how: &ConvertedFromType::<T>(TypeName::new()),
                error: &error,
                target: TypeName::new(),
            };
            match seen.take() {
                Some(seen) => D::Error::invalid_value(seen.unexpected(), &expected),
                None => D::Error::invalid_value(Unexpected::Other("the value read"), &expected),
            }
        })
    }
}

/// The text between the elements of a [`Separated`] string.
///
/// Implement it on an empty type to use a separator other than those in
/// [`formats`](crate::formats). The separator must not be empty.
///
/// ```
/// use quillon::{Separated, Separator};
/// use serde::{Deserialize, Serialize};
///
/// struct Pipe;
///
/// impl Separator for Pipe {
///     const SEPARATOR: &'static str = " | ";
/// }
///
/// #[derive(Serialize, Deserialize, Debug, PartialEq)]
/// struct Route {
///     #[serde(with = "quillon::As::<Separated<Pipe>>")]
///     stops: Vec<String>,
/// }
///
/// let route: Route = serde_json::from_str(r#"{"stops":"a | b"}"#).unwrap();
/// assert_eq!(route.stops, ["a", "b"]);
/// ```
pub trait Separator {
    /// The separator's text.
    const SEPARATOR: &'static str;

    /// Whether reading trims whitespace from both ends of the string and of
    /// each element, and writing refuses an element with whitespace at an
    /// end (it would not read back). `false` unless the separator says
    /// otherwise; [`Trimmed`](crate::formats::Trimmed) turns it on for any
    /// separator.
    ///
    /// ```
    /// use quillon::formats::{Comma, Trimmed};
    /// use quillon::Separator;
    ///
    /// assert!(!Comma::TRIM_WHITESPACE);
    /// assert!(Trimmed::<Comma>::TRIM_WHITESPACE);
    /// ```
    const TRIM_WHITESPACE: bool = false;
}

generic_adapter! {
    /// The separator `Sep`, with whitespace around the elements: reading
    /// trims it (`"repo, user"` is `["repo", "user"]`), writing joins the
    /// elements with `Sep` alone.
    ///
    /// Whitespace is what [`str::trim`] removes. An element that is only
    /// whitespace reads as an empty element, and a string that is only
    /// whitespace as no elements. Writing refuses an element with whitespace
    /// at either end, since it would read back without it.
    ///
    /// ```
    /// use quillon::formats::{Comma, Trimmed};
    /// use quillon::Separated;
    /// use serde::{Deserialize, Serialize};
    ///
    /// #[derive(Serialize, Deserialize, Debug, PartialEq)]
    /// struct Token {
    ///     #[serde(with = "quillon::As::<Separated<Trimmed<Comma>>>")]
    ///     scopes: Vec<String>,
    /// }
    ///
    /// let token: Token = serde_json::from_str(r#"{"scopes":" repo, user ,gist"}"#).unwrap();
    /// assert_eq!(token.scopes, ["repo", "user", "gist"]);
    /// assert_eq!(serde_json::to_string(&token).unwrap(), r#"{"scopes":"repo,user,gist"}"#);
    ///
    /// let error = serde_json::to_string(&Token { scopes: vec!["repo ".into()] }).unwrap_err();
    /// assert_eq!(
    ///     error.to_string(),
    ///     r#"the element "repo " has whitespace at an end, which reading trims away"#
    /// );
    /// ```
    pub struct Trimmed<Sep>;
}

impl<Sep: Separator> Separator for Trimmed<Sep> {
    const SEPARATOR: &'static str = Sep::SEPARATOR;
    const TRIM_WHITESPACE: bool = true;
}

/// The pieces of a [`Separated`] string: none for the empty string, and
/// trimmed where the separator says so.
fn pieces<Sep: Separator>(text: &str) -> impl Iterator<Item = &str> {
    let trim = Sep::TRIM_WHITESPACE;
    let text = if trim { text.trim() } else { text };
    let split = (!text.is_empty()).then(|| text.split(Sep::SEPARATOR));
    split
        .into_iter()
        .flatten()
        .map(move |piece| if trim { piece.trim() } else { piece })
}

const EMPTY_SEPARATOR: &str = "the separator of Separated must not be empty";

impl<T, Sep, A> SerializeAs<Vec<T>> for Separated<Sep, A>
where
    Sep: Separator,
    A: SerializeAs<T>,
{
    fn serialize_as<S: Serializer>(source: &Vec<T>, serializer: S) -> Result<S::Ok, S::Error> {
        let separator = Sep::SEPARATOR;
        if separator.is_empty() {
            return Err(S::Error::custom(EMPTY_SEPARATOR));
        }
        let mut joined = String::new();
        for (index, element) in source.iter().enumerate() {
            let text =
                SerializeAsWrap::<T, A>::new(element)
                    .serialize(StringCollector::<S::Error>(PhantomData))?;
            if text.contains(separator) {
                return Err(S::Error::custom(format!(
                    "the element {text:?} contains the separator {separator:?}"
                )));
            }
            if Sep::TRIM_WHITESPACE && text.trim().len() != text.len() {
                return Err(S::Error::custom(format!(
                    "the element {text:?} has whitespace at an end, which reading trims away"
                )));
            }
            if index > 0 {
                joined.push_str(separator);
            }
            joined.push_str(&text);
        }
        if Sep::TRIM_WHITESPACE && joined.trim().len() != joined.len() {
            return Err(S::Error::custom(format!(
                "an empty element at an end cannot be written: reading trims away the separator {separator:?} next to it"
            )));
        }
        if joined.is_empty() && !source.is_empty() {
            return Err(S::Error::custom(
                "a lone empty element cannot be written: the empty string reads back as no elements",
            ));
        }
        serializer.serialize_str(&joined)
    }
}

impl<'de, T, Sep, A> DeserializeAs<'de, Vec<T>> for Separated<Sep, A>
where
    Sep: Separator,
    A: DeserializeAs<'de, T>,
{
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<Vec<T>, D::Error> {
        deserializer.deserialize_str(SeparatedVisitor::<T, Sep, A>(PhantomData))
    }
}

struct SeparatedVisitor<T, Sep, A>(PhantomData<(T, Sep, A)>);

impl<T, Sep: Separator, A> SeparatedVisitor<T, Sep, A> {
    /// Splits `text` and reads each piece through `read`.
    fn split<'a, E: serde::de::Error>(
        text: &'a str,
        mut read: impl FnMut(&'a str) -> Result<T, E>,
    ) -> Result<Vec<T>, E> {
        if Sep::SEPARATOR.is_empty() {
            return Err(E::custom(EMPTY_SEPARATOR));
        }
        pieces::<Sep>(text)
            .enumerate()
            .map(|(index, piece)| read(piece).map_err(|error| in_element(index, error)))
            .collect()
    }
}

impl<'de, T, Sep, A> Visitor<'de> for SeparatedVisitor<T, Sep, A>
where
    Sep: Separator,
    A: DeserializeAs<'de, T>,
{
    type Value = Vec<T>;

    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(
            formatter,
            "a string of elements separated by {:?}",
            Sep::SEPARATOR
        )
    }

    fn visit_borrowed_str<E: serde::de::Error>(self, text: &'de str) -> Result<Vec<T>, E> {
        Self::split(text, |piece| {
            A::deserialize_as(BorrowedStrDeserializer::<E>::new(piece))
        })
    }

    fn visit_str<E: serde::de::Error>(self, text: &str) -> Result<Vec<T>, E> {
        Self::split(text, |piece| A::deserialize_as(piece.into_deserializer()))
    }

    fn visit_borrowed_bytes<E: serde::de::Error>(self, bytes: &'de [u8]) -> Result<Vec<T>, E> {
        match core::str::from_utf8(bytes) {
            Ok(text) => self.visit_borrowed_str(text),
            Err(_) => Err(E::invalid_value(Unexpected::Bytes(bytes), &self)),
        }
    }

    fn visit_bytes<E: serde::de::Error>(self, bytes: &[u8]) -> Result<Vec<T>, E> {
        match core::str::from_utf8(bytes) {
            Ok(text) => self.visit_str(text),
            Err(_) => Err(E::invalid_value(Unexpected::Bytes(bytes), &self)),
        }
    }
}

/// A serializer that takes a string (or a character) and returns it, and
/// refuses every other kind of value.
struct StringCollector<E>(PhantomData<E>);

/// Refusals of values that have a `Display` form, which the message shows.
macro_rules! refuse_values {
    ($($method:ident($type:ty) => $what:literal;)+) => {$(
        fn $method(self, value: $type) -> Result<String, E> {
            Err(refused(format_args!(concat!($what, " {}"), value)))
        }
    )+};
}

fn refused<E: serde::ser::Error>(what: impl Display) -> E {
    E::custom(format!(
        "an element of Separated must be written as a string, not as {what}"
    ))
}

impl<E: serde::ser::Error> Serializer for StringCollector<E> {
    type Ok = String;
    type Error = E;
    type SerializeSeq = Impossible<String, E>;
    type SerializeTuple = Impossible<String, E>;
    type SerializeTupleStruct = Impossible<String, E>;
    type SerializeTupleVariant = Impossible<String, E>;
    type SerializeMap = Impossible<String, E>;
    type SerializeStruct = Impossible<String, E>;
    type SerializeStructVariant = Impossible<String, E>;

    fn serialize_str(self, value: &str) -> Result<String, E> {
        Ok(value.into())
    }

    fn serialize_char(self, value: char) -> Result<String, E> {
        Ok(value.to_string())
    }

    fn collect_str<T: Display + ?Sized>(self, value: &T) -> Result<String, E> {
        Ok(value.to_string())
    }

    refuse_values! {
        serialize_bool(bool) => "the boolean";
        serialize_i8(i8) => "the integer";
        serialize_i16(i16) => "the integer";
        serialize_i32(i32) => "the integer";
        serialize_i64(i64) => "the integer";
        serialize_i128(i128) => "the integer";
        serialize_u8(u8) => "the integer";
        serialize_u16(u16) => "the integer";
        serialize_u32(u32) => "the integer";
        serialize_u64(u64) => "the integer";
        serialize_u128(u128) => "the integer";
        serialize_f32(f32) => "the float";
        serialize_f64(f64) => "the float";
    }

    fn serialize_bytes(self, value: &[u8]) -> Result<String, E> {
        Err(refused(format_args!("the bytes {value:?}")))
    }

    fn serialize_none(self) -> Result<String, E> {
        Err(refused("None"))
    }

    fn serialize_unit(self) -> Result<String, E> {
        Err(refused("a unit"))
    }

    fn serialize_unit_struct(self, name: &'static str) -> Result<String, E> {
        Err(refused(format_args!("the unit struct {name}")))
    }

    fn serialize_unit_variant(
        self,
        name: &'static str,
        _: u32,
        variant: &'static str,
    ) -> Result<String, E> {
        Err(refused(format_args!("the variant {name}::{variant}")))
    }

    fn serialize_some<T: Serialize + ?Sized>(self, _: &T) -> Result<String, E> {
        Err(refused("an option"))
    }

    fn serialize_newtype_struct<T: Serialize + ?Sized>(
        self,
        _: &'static str,
        value: &T,
    ) -> Result<String, E> {
        value.serialize(self)
    }

    fn serialize_newtype_variant<T: Serialize + ?Sized>(
        self,
        _: &'static str,
        _: u32,
        _: &'static str,
        _: &T,
    ) -> Result<String, E> {
        Err(refused("an enum"))
    }

    fn serialize_seq(self, _: Option<usize>) -> Result<Self::SerializeSeq, E> {
        Err(refused("a sequence"))
    }

    fn serialize_tuple(self, _: usize) -> Result<Self::SerializeTuple, E> {
        Err(refused("a tuple"))
    }

    fn serialize_tuple_struct(
        self,
        _: &'static str,
        _: usize,
    ) -> Result<Self::SerializeTupleStruct, E> {
        Err(refused("a tuple struct"))
    }

    fn serialize_tuple_variant(
        self,
        _: &'static str,
        _: u32,
        _: &'static str,
        _: usize,
    ) -> Result<Self::SerializeTupleVariant, E> {
        Err(refused("an enum"))
    }

    fn serialize_map(self, _: Option<usize>) -> Result<Self::SerializeMap, E> {
        Err(refused("a map"))
    }

    fn serialize_struct(self, _: &'static str, _: usize) -> Result<Self::SerializeStruct, E> {
        Err(refused("a struct"))
    }

    fn serialize_struct_variant(
        self,
        _: &'static str,
        _: u32,
        _: &'static str,
        _: usize,
    ) -> Result<Self::SerializeStructVariant, E> {
        Err(refused("an enum"))
    }
}

impl<Mode> SerializeAs<bool> for BoolFromInt<Mode> {
    fn serialize_as<S: Serializer>(source: &bool, serializer: S) -> Result<S::Ok, S::Error> {
        serializer.serialize_u8(u8::from(*source))
    }
}

impl<'de> DeserializeAs<'de, bool> for BoolFromInt<Strict> {
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<bool, D::Error> {
        deserializer.deserialize_u8(BoolFromIntVisitor { flexible: false })
    }
}

impl<'de> DeserializeAs<'de, bool> for BoolFromInt<Flexible> {
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<bool, D::Error> {
        // Text formats may hold a boolean or a string where the integer is
        // meant; the others are read as the `u8` written, which formats that
        // do not say what they hold (postcard) need.
        if deserializer.is_human_readable() {
            deserializer.deserialize_any(BoolFromIntVisitor { flexible: true })
        } else {
            deserializer.deserialize_u8(BoolFromIntVisitor { flexible: true })
        }
    }
}

struct BoolFromIntVisitor {
    flexible: bool,
}

impl BoolFromIntVisitor {
    fn read<E: serde::de::Error>(
        &self,
        zero: bool,
        one: bool,
        unexpected: Unexpected,
    ) -> Result<bool, E> {
        match (zero, one) {
            (true, _) => Ok(false),
            (_, true) => Ok(true),
            _ if self.flexible => Ok(true),
            _ => Err(E::invalid_value(unexpected, self)),
        }
    }
}

impl Visitor<'_> for BoolFromIntVisitor {
    type Value = bool;

    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str(if self.flexible {
            "an integer, a boolean or a string holding one"
        } else {
            "0 or 1"
        })
    }

    fn visit_bool<E: serde::de::Error>(self, value: bool) -> Result<bool, E> {
        if self.flexible {
            Ok(value)
        } else {
            Err(E::invalid_type(Unexpected::Bool(value), &self))
        }
    }

    fn visit_str<E: serde::de::Error>(self, text: &str) -> Result<bool, E> {
        if !self.flexible {
            return Err(E::invalid_type(Unexpected::Str(text), &self));
        }
        match text {
            "true" => Ok(true),
            "false" => Ok(false),
            _ => match text.parse::<i128>() {
                Ok(value) => Ok(value != 0),
                Err(_) => Err(E::invalid_value(Unexpected::Str(text), &self)),
            },
        }
    }

    fn visit_u64<E: serde::de::Error>(self, value: u64) -> Result<bool, E> {
        self.read(value == 0, value == 1, Unexpected::Unsigned(value))
    }

    fn visit_i64<E: serde::de::Error>(self, value: i64) -> Result<bool, E> {
        self.read(value == 0, value == 1, Unexpected::Signed(value))
    }

    fn visit_u128<E: serde::de::Error>(self, value: u128) -> Result<bool, E> {
        self.read(
            value == 0,
            value == 1,
            Unexpected::Other("a 128-bit integer"),
        )
    }

    fn visit_i128<E: serde::de::Error>(self, value: i128) -> Result<bool, E> {
        self.read(
            value == 0,
            value == 1,
            Unexpected::Other("a 128-bit integer"),
        )
    }
}

#[cfg(feature = "json")]
impl<T, A> SerializeAs<T> for JsonString<A>
where
    T: ?Sized,
    A: SerializeAs<T>,
{
    fn serialize_as<S: Serializer>(source: &T, serializer: S) -> Result<S::Ok, S::Error> {
        let text = serde_json::to_string(&SerializeAsWrap::<T, A>::new(source))
            .map_err(S::Error::custom)?;
        serializer.serialize_str(&text)
    }
}

#[cfg(feature = "json")]
impl<'de, T, A> DeserializeAs<'de, T> for JsonString<A>
where
    A: for<'a> DeserializeAs<'a, T>,
{
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<T, D::Error> {
        deserializer.deserialize_str(JsonStringVisitor::<T, A>(PhantomData))
    }
}

#[cfg(feature = "json")]
struct JsonStringVisitor<T, A>(PhantomData<(T, A)>);

#[cfg(feature = "json")]
impl<T, A> Visitor<'_> for JsonStringVisitor<T, A>
where
    A: for<'a> DeserializeAs<'a, T>,
{
    type Value = T;

    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str("a string holding JSON")
    }

    fn visit_str<E: serde::de::Error>(self, text: &str) -> Result<T, E> {
        serde_json::from_str::<DeserializeAsWrap<T, A>>(text)
            .map(DeserializeAsWrap::into_inner)
            .map_err(|error| E::custom(format!("invalid JSON text in a string: {error}")))
    }
}

//! What the converting adapters' error messages say about the input and the
//! target: `invalid value: string "19.99", expected a u32 parsed from a
//! string: invalid digit found in string`.

use alloc::format;
use alloc::string::String;
use core::any::type_name;
use core::cell::Cell;
use core::fmt::{self, Display};
use core::marker::PhantomData;

use serde::de::{EnumAccess, Error, Expected, MapAccess, SeqAccess, Unexpected, Visitor};
use serde::Deserializer;

/// How much of an input string a message shows.
const SHOWN_CHARS: usize = 40;

/// `text`, cut after [`SHOWN_CHARS`] characters with `...` added.
#[inline]
pub(crate) fn shown(text: &str) -> alloc::borrow::Cow<'_, str> {
    match text.char_indices().nth(SHOWN_CHARS) {
        Some((end, _)) => format!("{}...", &text[..end]).into(),
        None => text.into(),
    }
}

/// A type's name without its paths: `alloc::string::String` as `String`,
/// `core::option::Option<std::net::Ipv4Addr>` as `Option<Ipv4Addr>`.
pub(crate) struct TypeName<T: ?Sized>(PhantomData<T>);

impl<T: ?Sized> TypeName<T> {
    #[inline]
    pub(crate) fn new() -> Self {
        Self(PhantomData)
    }

    /// "a" or "an", by how the name is said: "an i32", "an f64", "a u8".
    #[inline]
    fn article(&self) -> &'static str {
        let name = short_name(type_name::<T>());
        let mut chars = name.chars();
        match (chars.next(), chars.next()) {
            (Some('a' | 'e' | 'i' | 'o' | 'A' | 'E' | 'I' | 'O'), _) => "an",
            (Some('f'), Some(digit)) if digit.is_ascii_digit() => "an",
            _ => "a",
        }
    }
}

/// The first path-free piece of a type name, for choosing the article.
#[inline]
fn short_name(name: &str) -> &str {
    let end = name
        .find(['<', '(', '[', ' ', ',', '>'])
        .unwrap_or(name.len());
    let path = &name[..end];
    match path.rfind("::") {
        Some(at) => &path[at + 2..],
        None => path,
    }
}

impl<T: ?Sized> Display for TypeName<T> {
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        let mut rest = type_name::<T>();
        // Each run of path characters shows its last segment; the rest
        // (generic brackets, commas, references) shows as it is.
        while !rest.is_empty() {
            let path_end = rest
                .find(|c: char| !(c.is_alphanumeric() || c == '_' || c == ':'))
                .unwrap_or(rest.len());
            let (path, after) = rest.split_at(path_end);
            formatter.write_str(match path.rfind("::") {
                Some(at) => &path[at + 2..],
                None => path,
            })?;
            let other_end = after
                .find(|c: char| c.is_alphanumeric() || c == '_' || c == ':')
                .unwrap_or(after.len());
            formatter.write_str(&after[..other_end])?;
            rest = &after[other_end..];
        }
        Ok(())
    }
}

/// A type's name after its article: "a u32", "an i64".
pub(crate) struct Article<'a, T: ?Sized>(pub(crate) &'a TypeName<T>);

impl<T: ?Sized> Display for Article<'_, T> {
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(formatter, "{} {}", self.0.article(), self.0)
    }
}

/// "converted from a u32".
pub(crate) struct ConvertedFromType<T: ?Sized>(pub(crate) TypeName<T>);

impl<T: ?Sized> Display for ConvertedFromType<T> {
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(formatter, "converted from {} {}", self.0.article(), self.0)
    }
}

/// What a converting adapter expected: "a u32 parsed from a string: invalid
/// digit found in string".
pub(crate) struct ConvertedFrom<'a, T: ?Sized> {
    /// Where the value came from: "parsed from a string", "converted from
    /// a u8".
    pub(crate) how: &'a dyn Display,
    /// The conversion's own error.
    pub(crate) error: &'a dyn Display,
    pub(crate) target: TypeName<T>,
}

impl<T: ?Sized> Expected for ConvertedFrom<'_, T> {
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(
            formatter,
            "{} {}: {}",
            Article(&self.target),
            self.how,
            self.error
        )
    }
}

/// The error of a string that did not parse into a `T`.
pub(crate) fn unparsed<T: ?Sized, E: Error>(text: &str, error: &dyn Display) -> E {
    E::invalid_value(
        Unexpected::Str(&shown(text)),
        &ConvertedFrom::<T> {
            how: &"parsed from a string",
            error,
            target: TypeName::new(),
        },
    )
}

/// An element's error in a sequence written as one string, with the
/// element's place (counting from 1).
pub(crate) fn in_element<E: Error>(index: usize, error: E) -> E {
    E::custom(format_args!(
        "element {} of the separated string: {error}",
        index + 1
    ))
}

/// An owned description of a value the format handed over, for an
/// `Unexpected`.
pub(crate) enum Seen {
    Bool(bool),
    Unsigned(u64),
    Signed(i64),
    Float(f64),
    Char(char),
    Str(String),
    Bytes,
    Unit,
    Option,
    NewtypeStruct,
    Seq,
    Map,
    Enum,
    /// A 128-bit integer, with its digits.
    Wide(String),
}

impl Seen {
    #[inline]
    pub(crate) fn unexpected(&self) -> Unexpected<'_> {
        match *self {
            Seen::Bool(value) => Unexpected::Bool(value),
            Seen::Unsigned(value) => Unexpected::Unsigned(value),
            Seen::Signed(value) => Unexpected::Signed(value),
            Seen::Float(value) => Unexpected::Float(value),
            Seen::Char(value) => Unexpected::Char(value),
            Seen::Str(ref value) => Unexpected::Str(value),
            Seen::Bytes => Unexpected::Other("bytes"),
            Seen::Unit => Unexpected::Unit,
            Seen::Option => Unexpected::Option,
            Seen::NewtypeStruct => Unexpected::NewtypeStruct,
            Seen::Seq => Unexpected::Seq,
            Seen::Map => Unexpected::Map,
            Seen::Enum => Unexpected::Enum,
            Seen::Wide(ref digits) => Unexpected::Other(digits),
        }
    }
}

/// A deserializer that notes in `seen` what the format hands over at the top
/// level, and otherwise reads as `D` does, so that an error about the value
/// afterwards can name it.
pub(crate) struct Noting<'s, D> {
    pub(crate) deserializer: D,
    pub(crate) seen: &'s Cell<Option<Seen>>,
}

/// The visitor side of [`Noting`].
struct NotingVisitor<'s, V> {
    visitor: V,
    seen: &'s Cell<Option<Seen>>,
}

macro_rules! noting_requests {
    ($($method:ident($($arg:ident: $type:ty),*);)+) => {$(
        fn $method<V: Visitor<'de>>(self, $($arg: $type,)* visitor: V) -> Result<V::Value, D::Error> {
            let seen = self.seen;
            self.deserializer.$method($($arg,)* NotingVisitor { visitor, seen })
        }
    )+};
}

impl<'de, D: Deserializer<'de>> Deserializer<'de> for Noting<'_, D> {
    type Error = D::Error;

    noting_requests! {
        deserialize_any();
        deserialize_bool();
        deserialize_i8();
        deserialize_i16();
        deserialize_i32();
        deserialize_i64();
        deserialize_i128();
        deserialize_u8();
        deserialize_u16();
        deserialize_u32();
        deserialize_u64();
        deserialize_u128();
        deserialize_f32();
        deserialize_f64();
        deserialize_char();
        deserialize_str();
        deserialize_string();
        deserialize_bytes();
        deserialize_byte_buf();
        deserialize_option();
        deserialize_unit();
        deserialize_unit_struct(name: &'static str);
        deserialize_newtype_struct(name: &'static str);
        deserialize_seq();
        deserialize_tuple(len: usize);
        deserialize_tuple_struct(name: &'static str, len: usize);
        deserialize_map();
        deserialize_struct(name: &'static str, fields: &'static [&'static str]);
        deserialize_enum(name: &'static str, variants: &'static [&'static str]);
        deserialize_identifier();
        deserialize_ignored_any();
    }

    fn is_human_readable(&self) -> bool {
        self.deserializer.is_human_readable()
    }
}

macro_rules! noting_copies {
    ($($method:ident($value:ident: $type:ty) => $seen:expr;)+) => {$(
        fn $method<E: Error>(self, $value: $type) -> Result<V::Value, E> {
            self.seen.set(Some($seen));
            self.visitor.$method($value)
        }
    )+};
}

impl<'de, V: Visitor<'de>> Visitor<'de> for NotingVisitor<'_, V> {
    type Value = V::Value;

    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.visitor.expecting(formatter)
    }

    noting_copies! {
        visit_bool(value: bool) => Seen::Bool(value);
        visit_i8(value: i8) => Seen::Signed(i64::from(value));
        visit_i16(value: i16) => Seen::Signed(i64::from(value));
        visit_i32(value: i32) => Seen::Signed(i64::from(value));
        visit_i64(value: i64) => Seen::Signed(value);
        visit_i128(value: i128) => Seen::Wide(format!("integer `{value}`"));
        visit_u8(value: u8) => Seen::Unsigned(u64::from(value));
        visit_u16(value: u16) => Seen::Unsigned(u64::from(value));
        visit_u32(value: u32) => Seen::Unsigned(u64::from(value));
        visit_u64(value: u64) => Seen::Unsigned(value);
        visit_u128(value: u128) => Seen::Wide(format!("integer `{value}`"));
        visit_f32(value: f32) => Seen::Float(f64::from(value));
        visit_f64(value: f64) => Seen::Float(value);
        visit_char(value: char) => Seen::Char(value);
        visit_str(value: &str) => Seen::Str(shown(value).into_owned());
        visit_borrowed_str(value: &'de str) => Seen::Str(shown(value).into_owned());
        visit_bytes(value: &[u8]) => Seen::Bytes;
        visit_borrowed_bytes(value: &'de [u8]) => Seen::Bytes;
    }

    fn visit_string<E: Error>(self, value: String) -> Result<V::Value, E> {
        self.seen.set(Some(Seen::Str(shown(&value).into_owned())));
        self.visitor.visit_string(value)
    }

    fn visit_byte_buf<E: Error>(self, value: alloc::vec::Vec<u8>) -> Result<V::Value, E> {
        self.seen.set(Some(Seen::Bytes));
        self.visitor.visit_byte_buf(value)
    }

    fn visit_none<E: Error>(self) -> Result<V::Value, E> {
        self.seen.set(Some(Seen::Option));
        self.visitor.visit_none()
    }

    fn visit_unit<E: Error>(self) -> Result<V::Value, E> {
        self.seen.set(Some(Seen::Unit));
        self.visitor.visit_unit()
    }

    fn visit_some<D: Deserializer<'de>>(self, deserializer: D) -> Result<V::Value, D::Error> {
        self.seen.set(Some(Seen::Option));
        self.visitor.visit_some(deserializer)
    }

    fn visit_newtype_struct<D: Deserializer<'de>>(
        self,
        deserializer: D,
    ) -> Result<V::Value, D::Error> {
        self.seen.set(Some(Seen::NewtypeStruct));
        self.visitor.visit_newtype_struct(deserializer)
    }

    fn visit_seq<A: SeqAccess<'de>>(self, seq: A) -> Result<V::Value, A::Error> {
        self.seen.set(Some(Seen::Seq));
        self.visitor.visit_seq(seq)
    }

    fn visit_map<A: MapAccess<'de>>(self, map: A) -> Result<V::Value, A::Error> {
        self.seen.set(Some(Seen::Map));
        self.visitor.visit_map(map)
    }

    fn visit_enum<A: EnumAccess<'de>>(self, data: A) -> Result<V::Value, A::Error> {
        self.seen.set(Some(Seen::Enum));
        self.visitor.visit_enum(data)
    }
}

//! Replaying a held [`Content`] as a deserializer.
//!
//! One replay serves both ways of holding: by reference ([`ContentRefDeserializer`],
//! any number of times, lending what the content owns) and by value
//! ([`ContentDeserializer`], once, moving what it owns into the visitor). The
//! [`Held`] trait is all that differs between the two.

use core::fmt;
use core::marker::PhantomData;

use serde::de::{
    DeserializeSeed, EnumAccess, Error, Expected, MapAccess, SeqAccess, Unexpected, VariantAccess,
    Visitor,
};
use serde::Deserializer;

use super::key;
use super::Content;

/// Replays a borrowed [`Content`], lending what it owns to the visitor.
pub(crate) type ContentRefDeserializer<'a, 'de, E> = Replay<&'a Content<'de>, E>;

/// Replays a [`Content`] once, moving what it owns into the visitor
/// (`visit_string`, `visit_byte_buf`).
pub(crate) type ContentDeserializer<'de, E> = Replay<Content<'de>, E>;

/// A way of holding a [`Content`]: by value or by reference.
pub(crate) trait Held<'de>: Sized {
    /// The elements of a held sequence, held the same way.
    type Elements: ExactSizeIterator<Item = Self>;
    /// The entries of a held map, held the same way.
    type Entries: ExactSizeIterator<Item = (Self, Self)>;

    /// The value, to look at.
    fn content(&self) -> &Content<'de>;

    /// The value taken apart into the parts a visitor reads further.
    fn open(self) -> Opened<'de, Self>;

    /// The value inside a `Some`, or the value itself.
    fn inside_some(self) -> Result<Self, Self>;

    /// The value inside a newtype struct, or the value itself.
    fn inside_newtype(self) -> Result<Self, Self>;

    /// Hands the value to `visitor`, the way `deserialize_any` does.
    fn visit_any<V: Visitor<'de>, E: Error>(
        self,
        human_readable: bool,
        visitor: V,
    ) -> Result<V::Value, E>;
}

/// A held value taken apart.
pub(crate) enum Opened<'de, H: Held<'de>> {
    /// A value without parts.
    Leaf(H),
    Some(H),
    Newtype(H),
    Seq(H::Elements),
    Map(H::Entries),
    /// An enum value: its variant and its payload.
    Enum(H, H),
}

impl<'de, H: Held<'de>> Opened<'de, H> {
    /// What the value is, for serde's `invalid_type` messages.
    fn unexpected(&self) -> Unexpected<'_> {
        match self {
            Opened::Leaf(held) => held.content().unexpected(),
            Opened::Some(_) => Unexpected::Option,
            Opened::Newtype(_) => Unexpected::NewtypeStruct,
            Opened::Seq(_) => Unexpected::Seq,
            Opened::Map(_) => Unexpected::Map,
            Opened::Enum(..) => Unexpected::Enum,
        }
    }
}

/// A `match` on a [`Content`] that hands each value without parts that
/// needs no ownership (numbers, booleans, chars, borrowed strings and bytes,
/// unit, `None`) to the visitor; the arms given handle the rest. Both ways
/// of holding use it, so that the by-value replay can match on the value it
/// owns without moving it through a borrowed replay.
macro_rules! visit_plain_or {
    ($content:expr, $visitor:ident, { $($rest:tt)* }) => {
        match $content {
            Content::Bool(value) => $visitor.visit_bool(value),
            Content::U8(value) => $visitor.visit_u8(value),
            Content::U16(value) => $visitor.visit_u16(value),
            Content::U32(value) => $visitor.visit_u32(value),
            Content::U64(value) => $visitor.visit_u64(value),
            Content::U128(value) => $visitor.visit_u128(value),
            Content::I8(value) => $visitor.visit_i8(value),
            Content::I16(value) => $visitor.visit_i16(value),
            Content::I32(value) => $visitor.visit_i32(value),
            Content::I64(value) => $visitor.visit_i64(value),
            Content::I128(value) => $visitor.visit_i128(value),
            Content::F32(value) => $visitor.visit_f32(value),
            Content::F64(value) => $visitor.visit_f64(value),
            Content::Char(value) => $visitor.visit_char(value),
            Content::Str(value) => $visitor.visit_borrowed_str(value),
            Content::Bytes(value) => $visitor.visit_borrowed_bytes(value),
            Content::None => $visitor.visit_none(),
            Content::Unit => $visitor.visit_unit(),
            $($rest)*
        }
    };
}

/// Hands a held value to `visitor`, lending what it owns.
fn visit_lent<'de, V: Visitor<'de>, E: Error>(
    content: &Content<'de>,
    human_readable: bool,
    visitor: V,
) -> Result<V::Value, E> {
    visit_plain_or!(*content, visitor, {
        Content::String(ref value) => visitor.visit_str(value),
        Content::ByteBuf(ref value) => visitor.visit_bytes(value),
        Content::Some(_)
        | Content::Newtype(_)
        | Content::Seq(_)
        | Content::Map(_)
        | Content::Enum(_) => visit_parts(content.open(), human_readable, visitor),
    })
}

/// Hands a value with parts to `visitor`, its parts replayed the way they
/// are held.
fn visit_parts<'de, H, V, E>(
    opened: Opened<'de, H>,
    human_readable: bool,
    visitor: V,
) -> Result<V::Value, E>
where
    H: Held<'de>,
    V: Visitor<'de>,
    E: Error,
{
    let child = |held| Replay::new(held, human_readable);
    match opened {
        Opened::Leaf(held) => visit_lent(held.content(), human_readable, visitor),
        Opened::Some(inner) => visitor.visit_some(child(inner)),
        Opened::Newtype(inner) => visitor.visit_newtype_struct(child(inner)),
        Opened::Seq(elements) => visit_seq(elements, human_readable, visitor),
        Opened::Map(entries) => visit_map(entries, human_readable, visitor),
        Opened::Enum(variant, payload) => visitor.visit_enum(VariantOf {
            variant: child(variant),
            payload: Some(child(payload)),
        }),
    }
}

type EntryRef<'a, 'de> = &'a (Content<'de>, Content<'de>);

#[inline]
fn entry_parts<'a, 'de>(entry: EntryRef<'a, 'de>) -> (&'a Content<'de>, &'a Content<'de>) {
    (&entry.0, &entry.1)
}

impl<'a, 'de> Held<'de> for &'a Content<'de> {
    type Elements = core::slice::Iter<'a, Content<'de>>;
    type Entries = core::iter::Map<
        core::slice::Iter<'a, (Content<'de>, Content<'de>)>,
        fn(EntryRef<'a, 'de>) -> (&'a Content<'de>, &'a Content<'de>),
    >;

    #[inline]
    fn content(&self) -> &Content<'de> {
        self
    }

    #[inline]
    fn open(self) -> Opened<'de, Self> {
        match *self {
            Content::Some(ref inner) => Opened::Some(inner),
            Content::Newtype(ref inner) => Opened::Newtype(inner),
            Content::Seq(ref elements) => Opened::Seq(elements.iter()),
            Content::Map(ref entries) => Opened::Map(entries.iter().map(entry_parts as fn(_) -> _)),
            Content::Enum(ref pair) => Opened::Enum(&pair.0, &pair.1),
            _ => Opened::Leaf(self),
        }
    }

    #[inline]
    fn inside_some(self) -> Result<Self, Self> {
        match *self {
            Content::Some(ref inner) => Ok(inner),
            _ => Err(self),
        }
    }

    #[inline]
    fn inside_newtype(self) -> Result<Self, Self> {
        match *self {
            Content::Newtype(ref inner) => Ok(inner),
            _ => Err(self),
        }
    }

    fn visit_any<V: Visitor<'de>, E: Error>(
        self,
        human_readable: bool,
        visitor: V,
    ) -> Result<V::Value, E> {
        visit_lent(self, human_readable, visitor)
    }
}

impl<'de> Held<'de> for Content<'de> {
    type Elements = alloc::vec::IntoIter<Content<'de>>;
    type Entries = alloc::vec::IntoIter<(Content<'de>, Content<'de>)>;

    #[inline]
    fn content(&self) -> &Content<'de> {
        self
    }

    #[inline]
    fn open(self) -> Opened<'de, Self> {
        match self {
            Content::Some(inner) => Opened::Some(*inner),
            Content::Newtype(inner) => Opened::Newtype(*inner),
            Content::Seq(elements) => Opened::Seq(elements.into_iter()),
            Content::Map(entries) => Opened::Map(entries.into_iter()),
            Content::Enum(pair) => {
                let (variant, payload) = *pair;
                Opened::Enum(variant, payload)
            }
            leaf => Opened::Leaf(leaf),
        }
    }

    #[inline]
    fn inside_some(self) -> Result<Self, Self> {
        match self {
            Content::Some(inner) => Ok(*inner),
            other => Err(other),
        }
    }

    #[inline]
    fn inside_newtype(self) -> Result<Self, Self> {
        match self {
            Content::Newtype(inner) => Ok(*inner),
            other => Err(other),
        }
    }

    fn visit_any<V: Visitor<'de>, E: Error>(
        self,
        human_readable: bool,
        visitor: V,
    ) -> Result<V::Value, E> {
        visit_plain_or!(self, visitor, {
            Content::String(value) => visitor.visit_string::<E>(value),
            Content::ByteBuf(value) => visitor.visit_byte_buf::<E>(value),
            other => visit_parts(other.open(), human_readable, visitor),
        })
    }
}

/// Replays a held [`Content`] as a deserializer with the error type `E`.
///
/// A replay of a map key reads a string key as a number or a boolean when the
/// key type asks for one, the way serde_json reads its own map keys: a JSON
/// map's keys are always strings, and holding them must not lose what the
/// plain form would have read.
pub(crate) struct Replay<H, E> {
    held: H,
    human_readable: bool,
    is_key: bool,
    marker: PhantomData<E>,
}

impl<H, E> Replay<H, E> {
    pub(crate) fn new(held: H, human_readable: bool) -> Self {
        Self {
            held,
            human_readable,
            is_key: false,
            marker: PhantomData,
        }
    }

    fn key(held: H, human_readable: bool) -> Self {
        Self {
            is_key: true,
            ..Self::new(held, human_readable)
        }
    }

    /// Takes the held value out, and gives a function that puts another
    /// value in its place.
    fn take(self) -> (H, impl FnOnce(H) -> Self) {
        let (human_readable, is_key) = (self.human_readable, self.is_key);
        let rebuild = move |held| Self {
            held,
            human_readable,
            is_key,
            marker: PhantomData,
        };
        (self.held, rebuild)
    }
}

/// The text of a string.
#[inline]
fn text_of<'c>(content: &'c Content<'_>) -> Option<&'c str> {
    match *content {
        Content::String(ref text) => Some(text),
        Content::Str(text) => Some(text),
        _ => None,
    }
}

/// The expectation of a visitor that stopped reading before the end of a
/// sequence or map.
struct ReadOnly {
    count: usize,
    what: &'static str,
}

impl Expected for ReadOnly {
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(formatter, "{} {}", self.count, self.what)
    }
}

/// An error if the visitor left parts of a sequence or map unread.
fn all_read<E: Error>(remaining: usize, count: usize, what: &'static str) -> Result<(), E> {
    match remaining {
        0 => Ok(()),
        remaining => Err(E::invalid_length(
            count + remaining,
            &ReadOnly { count, what },
        )),
    }
}

fn visit_seq<'de, I, H, V, E>(elements: I, human_readable: bool, visitor: V) -> Result<V::Value, E>
where
    I: ExactSizeIterator<Item = H>,
    H: Held<'de>,
    V: Visitor<'de>,
    E: Error,
{
    let mut seq = Elements::<I, E> {
        elements,
        count: 0,
        human_readable,
        marker: PhantomData,
    };
    let value = visitor.visit_seq(&mut seq)?;
    all_read(seq.elements.len(), seq.count, "elements in sequence")?;
    Ok(value)
}

fn visit_map<'de, I, H, V, E>(entries: I, human_readable: bool, visitor: V) -> Result<V::Value, E>
where
    I: ExactSizeIterator<Item = (H, H)>,
    H: Held<'de>,
    V: Visitor<'de>,
    E: Error,
{
    let mut map = Entries::<I, H, E> {
        entries,
        value: None,
        count: 0,
        human_readable,
        marker: PhantomData,
    };
    let value = visitor.visit_map(&mut map)?;
    all_read(map.entries.len(), map.count, "entries in map")?;
    Ok(value)
}

/// The integer and float requests, which a string key answers by parsing.
macro_rules! number_requests {
    ($($method:ident => $parse:ident,)+) => {$(
        fn $method<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
            if self.is_key {
                if let Some(text) = text_of(self.held.content()) {
                    return key::$parse(text, visitor);
                }
            }
            self.deserialize_any(visitor)
        }
    )+};
}

impl<'de, H: Held<'de>, E: Error> Deserializer<'de> for Replay<H, E> {
    type Error = E;

    fn deserialize_any<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
        self.held.visit_any(self.human_readable, visitor)
    }

    number_requests! {
        deserialize_i8 => visit_number,
        deserialize_i16 => visit_number,
        deserialize_i32 => visit_number,
        deserialize_i64 => visit_number,
        deserialize_i128 => visit_i128,
        deserialize_u8 => visit_number,
        deserialize_u16 => visit_number,
        deserialize_u32 => visit_number,
        deserialize_u64 => visit_number,
        deserialize_u128 => visit_u128,
        deserialize_f32 => visit_number,
        deserialize_f64 => visit_number,
        deserialize_bool => visit_bool,
    }

    fn deserialize_option<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
        // Self-describing formats write `None` as their unit (JSON's null).
        if matches!(self.held.content(), Content::None | Content::Unit) {
            return visitor.visit_none();
        }
        let human_readable = self.human_readable;
        let (held, rebuild) = self.take();
        match held.inside_some() {
            Ok(inner) => visitor.visit_some(Replay::new(inner, human_readable)),
            Err(held) => visitor.visit_some(rebuild(held)),
        }
    }

    fn deserialize_newtype_struct<V: Visitor<'de>>(
        self,
        _name: &'static str,
        visitor: V,
    ) -> Result<V::Value, E> {
        let human_readable = self.human_readable;
        let (held, rebuild) = self.take();
        match held.inside_newtype() {
            Ok(inner) => visitor.visit_newtype_struct(Replay::new(inner, human_readable)),
            Err(held) => visitor.visit_newtype_struct(rebuild(held)),
        }
    }

    fn deserialize_enum<V: Visitor<'de>>(
        self,
        _name: &'static str,
        _variants: &'static [&'static str],
        visitor: V,
    ) -> Result<V::Value, E> {
        // A unit variant, by name or by index.
        if matches!(
            self.held.content(),
            Content::Str(_)
                | Content::String(_)
                | Content::U8(_)
                | Content::U16(_)
                | Content::U32(_)
                | Content::U64(_)
        ) {
            return visitor.visit_enum(VariantOf {
                variant: self,
                payload: None,
            });
        }
        let human_readable = self.human_readable;
        let child = |held| Replay::new(held, human_readable);
        match self.held.open() {
            // Any variant as `{variant: payload}`.
            Opened::Map(mut entries) => match (entries.next(), entries.len()) {
                (Some((variant, payload)), 0) => visitor.visit_enum(VariantOf {
                    variant: child(variant),
                    payload: Some(child(payload)),
                }),
                _ => Err(E::invalid_value(
                    Unexpected::Map,
                    &"a map with a single key",
                )),
            },
            Opened::Enum(variant, payload) => visitor.visit_enum(VariantOf {
                variant: child(variant),
                payload: Some(child(payload)),
            }),
            other => Err(E::invalid_type(other.unexpected(), &"a string or a map")),
        }
    }

    fn deserialize_ignored_any<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
        visitor.visit_unit()
    }

    fn is_human_readable(&self) -> bool {
        self.human_readable
    }

    serde::forward_to_deserialize_any! {
        char str string bytes byte_buf unit unit_struct seq tuple tuple_struct map struct
        identifier
    }
}

struct Elements<I, E> {
    elements: I,
    count: usize,
    human_readable: bool,
    marker: PhantomData<E>,
}

impl<'de, I, H, E> SeqAccess<'de> for Elements<I, E>
where
    I: ExactSizeIterator<Item = H>,
    H: Held<'de>,
    E: Error,
{
    type Error = E;

    fn next_element_seed<T: DeserializeSeed<'de>>(
        &mut self,
        seed: T,
    ) -> Result<Option<T::Value>, E> {
        match self.elements.next() {
            Some(element) => {
                self.count += 1;
                seed.deserialize(Replay::new(element, self.human_readable))
                    .map(Some)
            }
            None => Ok(None),
        }
    }

    fn size_hint(&self) -> Option<usize> {
        Some(self.elements.len())
    }
}

struct Entries<I, H, E> {
    entries: I,
    value: Option<H>,
    count: usize,
    human_readable: bool,
    marker: PhantomData<E>,
}

impl<'de, I, H, E> MapAccess<'de> for Entries<I, H, E>
where
    I: ExactSizeIterator<Item = (H, H)>,
    H: Held<'de>,
    E: Error,
{
    type Error = E;

    fn next_key_seed<K: DeserializeSeed<'de>>(&mut self, seed: K) -> Result<Option<K::Value>, E> {
        match self.entries.next() {
            Some((key, value)) => {
                self.count += 1;
                self.value = Some(value);
                seed.deserialize(Replay::key(key, self.human_readable))
                    .map(Some)
            }
            None => Ok(None),
        }
    }

    fn next_value_seed<V: DeserializeSeed<'de>>(&mut self, seed: V) -> Result<V::Value, E> {
        match self.value.take() {
            Some(value) => seed.deserialize(Replay::new(value, self.human_readable)),
            None => Err(E::custom("a map value was read before its key")),
        }
    }

    fn size_hint(&self) -> Option<usize> {
        Some(self.entries.len())
    }
}

/// An enum's variant and, unless it was written as a bare name or index,
/// its payload.
struct VariantOf<H, E> {
    variant: Replay<H, E>,
    payload: Option<Replay<H, E>>,
}

impl<'de, H: Held<'de>, E: Error> EnumAccess<'de> for VariantOf<H, E> {
    type Error = E;
    type Variant = Payload<H, E>;

    fn variant_seed<V: DeserializeSeed<'de>>(
        self,
        seed: V,
    ) -> Result<(V::Value, Self::Variant), E> {
        let variant = seed.deserialize(self.variant)?;
        Ok((variant, Payload(self.payload)))
    }
}

/// The payload of an enum variant, read the way the variant's kind says.
struct Payload<H, E>(Option<Replay<H, E>>);

impl<'de, H: Held<'de>, E: Error> VariantAccess<'de> for Payload<H, E> {
    type Error = E;

    fn unit_variant(self) -> Result<(), E> {
        match self.0 {
            None => Ok(()),
            Some(payload) => match payload.held.content() {
                Content::Unit => Ok(()),
                other => Err(E::invalid_type(other.unexpected(), &"unit variant")),
            },
        }
    }

    fn newtype_variant_seed<T: DeserializeSeed<'de>>(self, seed: T) -> Result<T::Value, E> {
        match self.0 {
            Some(payload) => seed.deserialize(payload),
            None => Err(E::invalid_type(Unexpected::UnitVariant, &"newtype variant")),
        }
    }

    fn tuple_variant<V: Visitor<'de>>(self, _len: usize, visitor: V) -> Result<V::Value, E> {
        let Some(payload) = self.0 else {
            return Err(E::invalid_type(Unexpected::UnitVariant, &"tuple variant"));
        };
        match payload.held.open() {
            Opened::Seq(elements) => visit_seq(elements, payload.human_readable, visitor),
            other => Err(E::invalid_type(other.unexpected(), &"tuple variant")),
        }
    }

    fn struct_variant<V: Visitor<'de>>(
        self,
        _fields: &'static [&'static str],
        visitor: V,
    ) -> Result<V::Value, E> {
        let Some(payload) = self.0 else {
            return Err(E::invalid_type(Unexpected::UnitVariant, &"struct variant"));
        };
        match payload.held.open() {
            Opened::Map(entries) => visit_map(entries, payload.human_readable, visitor),
            Opened::Seq(elements) => visit_seq(elements, payload.human_readable, visitor),
            other => Err(E::invalid_type(other.unexpected(), &"struct variant")),
        }
    }
}

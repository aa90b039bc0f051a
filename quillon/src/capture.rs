//! One value of serde's data model held in memory, so that it can be read
//! more than once.
//!
//! Adapters that must try a value several ways (choices, defaults on error,
//! skipping bad elements) cannot hand the deserializer to a second attempt:
//! the first one has consumed the input, and a failed attempt may have
//! stopped in the middle of it. They first capture the whole value as a
//! [`Content`], through the deserializer's `deserialize_any`, and then replay
//! it to each attempt with a [`ContentRefDeserializer`].
//!
//! Capturing needs a self-describing format: one whose `deserialize_any`
//! says what the next value is (JSON, YAML, TOML and the like, not the binary
//! formats that rely on the type to know what comes next).
//!
//! Strings and bytes that the input lends (`visit_borrowed_str`,
//! `visit_borrowed_bytes`) stay borrowed, so a replay can lend them again;
//! the rest is copied. The replay reports the human-readable flag of the
//! deserializer the value was captured from.

use alloc::boxed::Box;
use alloc::string::String;
use alloc::vec::Vec;
use core::fmt;
use core::marker::PhantomData;

use serde::de::{
    DeserializeSeed, EnumAccess, Error, Expected, MapAccess, SeqAccess, Unexpected, VariantAccess,
    Visitor,
};
use serde::{Deserialize, Deserializer};

use crate::de::cautious_capacity;

#[cfg(test)]
mod tests;

/// A captured value. Each variant is one of the calls a deserializer makes on
/// a visitor.
#[derive(Clone, Debug, PartialEq)]
pub(crate) enum Content<'de> {
    Bool(bool),
    U8(u8),
    U16(u16),
    U32(u32),
    U64(u64),
    U128(u128),
    I8(i8),
    I16(i16),
    I32(i32),
    I64(i64),
    I128(i128),
    F32(f32),
    F64(f64),
    Char(char),
    /// A string the input could not lend.
    String(String),
    /// A string borrowed from the input.
    Str(&'de str),
    /// Bytes the input could not lend.
    ByteBuf(Vec<u8>),
    /// Bytes borrowed from the input.
    Bytes(&'de [u8]),
    None,
    Some(Box<Content<'de>>),
    Unit,
    Newtype(Box<Content<'de>>),
    Seq(Vec<Content<'de>>),
    Map(Vec<(Content<'de>, Content<'de>)>),
    /// An enum value handed over as such (`visit_enum`): the variant and its
    /// payload, which is read the way a newtype variant's is.
    Enum(Box<(Content<'de>, Content<'de>)>),
}

impl<'de> Content<'de> {
    /// What the value is, for serde's `invalid_type` messages.
    pub(crate) fn unexpected(&self) -> Unexpected<'_> {
        match *self {
            Content::Bool(value) => Unexpected::Bool(value),
            Content::U8(value) => Unexpected::Unsigned(u64::from(value)),
            Content::U16(value) => Unexpected::Unsigned(u64::from(value)),
            Content::U32(value) => Unexpected::Unsigned(u64::from(value)),
            Content::U64(value) => Unexpected::Unsigned(value),
            Content::U128(_) => Unexpected::Other("a 128-bit integer"),
            Content::I8(value) => Unexpected::Signed(i64::from(value)),
            Content::I16(value) => Unexpected::Signed(i64::from(value)),
            Content::I32(value) => Unexpected::Signed(i64::from(value)),
            Content::I64(value) => Unexpected::Signed(value),
            Content::I128(_) => Unexpected::Other("a 128-bit integer"),
            Content::F32(value) => Unexpected::Float(f64::from(value)),
            Content::F64(value) => Unexpected::Float(value),
            Content::Char(value) => Unexpected::Char(value),
            Content::String(ref value) => Unexpected::Str(value),
            Content::Str(value) => Unexpected::Str(value),
            Content::ByteBuf(ref value) => Unexpected::Bytes(value),
            Content::Bytes(value) => Unexpected::Bytes(value),
            Content::None | Content::Some(_) => Unexpected::Option,
            Content::Unit => Unexpected::Unit,
            Content::Newtype(_) => Unexpected::NewtypeStruct,
            Content::Seq(_) => Unexpected::Seq,
            Content::Map(_) => Unexpected::Map,
            Content::Enum(_) => Unexpected::Enum,
        }
    }
}

/// A value captured together with the human-readable flag of the
/// deserializer it came from.
pub(crate) struct Captured<'de> {
    content: Content<'de>,
    human_readable: bool,
}

impl<'de> Captured<'de> {
    /// Reads the next value of `deserializer` into memory.
    pub(crate) fn capture<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        let human_readable = deserializer.is_human_readable();
        let content = Content::deserialize(deserializer)?;
        Ok(Self {
            content,
            human_readable,
        })
    }

    /// Whether the value is a sequence.
    pub(crate) fn is_seq(&self) -> bool {
        matches!(self.content, Content::Seq(_))
    }

    /// A deserializer that replays the value; it can be made any number of
    /// times.
    pub(crate) fn deserializer<E: Error>(&self) -> ContentRefDeserializer<'_, 'de, E> {
        ContentRefDeserializer::new(&self.content, self.human_readable)
    }

    /// A deserializer that replays the value once, handing over the strings
    /// and bytes it owns rather than lending them.
    pub(crate) fn into_deserializer<E: Error>(self) -> ContentDeserializer<'de, E> {
        ContentDeserializer::new(self.content, self.human_readable)
    }
}

impl<'de> Deserialize<'de> for Content<'de> {
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        deserializer.deserialize_any(ContentVisitor)
    }
}

struct ContentVisitor;

macro_rules! visit_copy {
    ($($method:ident($type:ty) => $variant:ident,)+) => {$(
        fn $method<E: Error>(self, value: $type) -> Result<Content<'de>, E> {
            Ok(Content::$variant(value))
        }
    )+};
}

impl<'de> Visitor<'de> for ContentVisitor {
    type Value = Content<'de>;

    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str("any value")
    }

    visit_copy! {
        visit_bool(bool) => Bool,
        visit_u8(u8) => U8,
        visit_u16(u16) => U16,
        visit_u32(u32) => U32,
        visit_u64(u64) => U64,
        visit_u128(u128) => U128,
        visit_i8(i8) => I8,
        visit_i16(i16) => I16,
        visit_i32(i32) => I32,
        visit_i64(i64) => I64,
        visit_i128(i128) => I128,
        visit_f32(f32) => F32,
        visit_f64(f64) => F64,
        visit_char(char) => Char,
        visit_borrowed_str(&'de str) => Str,
        visit_string(String) => String,
        visit_borrowed_bytes(&'de [u8]) => Bytes,
        visit_byte_buf(Vec<u8>) => ByteBuf,
    }

    fn visit_str<E: Error>(self, value: &str) -> Result<Content<'de>, E> {
        Ok(Content::String(value.into()))
    }

    fn visit_bytes<E: Error>(self, value: &[u8]) -> Result<Content<'de>, E> {
        Ok(Content::ByteBuf(value.into()))
    }

    fn visit_none<E: Error>(self) -> Result<Content<'de>, E> {
        Ok(Content::None)
    }

    fn visit_some<D: Deserializer<'de>>(self, deserializer: D) -> Result<Content<'de>, D::Error> {
        Content::deserialize(deserializer).map(|inner| Content::Some(Box::new(inner)))
    }

    fn visit_unit<E: Error>(self) -> Result<Content<'de>, E> {
        Ok(Content::Unit)
    }

    fn visit_newtype_struct<D: Deserializer<'de>>(
        self,
        deserializer: D,
    ) -> Result<Content<'de>, D::Error> {
        Content::deserialize(deserializer).map(|inner| Content::Newtype(Box::new(inner)))
    }

    fn visit_seq<A: SeqAccess<'de>>(self, mut seq: A) -> Result<Content<'de>, A::Error> {
        let mut elements = Vec::with_capacity(cautious_capacity::<Content>(seq.size_hint()));
        while let Some(element) = seq.next_element()? {
            elements.push(element);
        }
        Ok(Content::Seq(elements))
    }

    fn visit_map<A: MapAccess<'de>>(self, mut map: A) -> Result<Content<'de>, A::Error> {
        let mut entries =
            Vec::with_capacity(cautious_capacity::<(Content, Content)>(map.size_hint()));
        while let Some(entry) = map.next_entry()? {
            entries.push(entry);
        }
        Ok(Content::Map(entries))
    }

    fn visit_enum<A: EnumAccess<'de>>(self, data: A) -> Result<Content<'de>, A::Error> {
        let (variant, payload) = data.variant::<Content>()?;
        let payload = payload.newtype_variant::<Content>()?;
        Ok(Content::Enum(Box::new((variant, payload))))
    }
}

/// Replays a borrowed [`Content`] as a deserializer with the error type `E`.
/// What the content owns can only be lent to the visitor.
pub(crate) struct ContentRefDeserializer<'a, 'de, E> {
    content: &'a Content<'de>,
    human_readable: bool,
    marker: PhantomData<E>,
}

impl<'a, 'de, E> ContentRefDeserializer<'a, 'de, E> {
    pub(crate) fn new(content: &'a Content<'de>, human_readable: bool) -> Self {
        Self {
            content,
            human_readable,
            marker: PhantomData,
        }
    }

    fn child(&self, content: &'a Content<'de>) -> Self {
        Self::new(content, self.human_readable)
    }
}

impl<E> Clone for ContentRefDeserializer<'_, '_, E> {
    fn clone(&self) -> Self {
        self.child(self.content)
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

fn visit_seq_ref<'a, 'de, V, E>(
    elements: &'a [Content<'de>],
    human_readable: bool,
    visitor: V,
) -> Result<V::Value, E>
where
    V: Visitor<'de>,
    E: Error,
{
    let mut seq = SeqRefAccess::<E> {
        elements: elements.iter(),
        count: 0,
        human_readable,
        marker: PhantomData,
    };
    let value = visitor.visit_seq(&mut seq)?;
    match seq.elements.len() {
        0 => Ok(value),
        remaining => Err(E::invalid_length(
            seq.count + remaining,
            &ReadOnly {
                count: seq.count,
                what: "elements in sequence",
            },
        )),
    }
}

fn visit_map_ref<'a, 'de, V, E>(
    entries: &'a [(Content<'de>, Content<'de>)],
    human_readable: bool,
    visitor: V,
) -> Result<V::Value, E>
where
    V: Visitor<'de>,
    E: Error,
{
    let mut map = MapRefAccess::<E> {
        entries: entries.iter(),
        value: None,
        count: 0,
        human_readable,
        marker: PhantomData,
    };
    let value = visitor.visit_map(&mut map)?;
    match map.entries.len() {
        0 => Ok(value),
        remaining => Err(E::invalid_length(
            map.count + remaining,
            &ReadOnly {
                count: map.count,
                what: "entries in map",
            },
        )),
    }
}

impl<'de, E: Error> Deserializer<'de> for ContentRefDeserializer<'_, 'de, E> {
    type Error = E;

    fn deserialize_any<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
        match *self.content {
            Content::Bool(value) => visitor.visit_bool(value),
            Content::U8(value) => visitor.visit_u8(value),
            Content::U16(value) => visitor.visit_u16(value),
            Content::U32(value) => visitor.visit_u32(value),
            Content::U64(value) => visitor.visit_u64(value),
            Content::U128(value) => visitor.visit_u128(value),
            Content::I8(value) => visitor.visit_i8(value),
            Content::I16(value) => visitor.visit_i16(value),
            Content::I32(value) => visitor.visit_i32(value),
            Content::I64(value) => visitor.visit_i64(value),
            Content::I128(value) => visitor.visit_i128(value),
            Content::F32(value) => visitor.visit_f32(value),
            Content::F64(value) => visitor.visit_f64(value),
            Content::Char(value) => visitor.visit_char(value),
            Content::String(ref value) => visitor.visit_str(value),
            Content::Str(value) => visitor.visit_borrowed_str(value),
            Content::ByteBuf(ref value) => visitor.visit_bytes(value),
            Content::Bytes(value) => visitor.visit_borrowed_bytes(value),
            Content::None => visitor.visit_none(),
            Content::Some(ref inner) => visitor.visit_some(self.child(inner)),
            Content::Unit => visitor.visit_unit(),
            Content::Newtype(ref inner) => visitor.visit_newtype_struct(self.child(inner)),
            Content::Seq(ref elements) => visit_seq_ref(elements, self.human_readable, visitor),
            Content::Map(ref entries) => visit_map_ref(entries, self.human_readable, visitor),
            Content::Enum(ref pair) => visitor.visit_enum(EnumRefAccess {
                variant: self.child(&pair.0),
                payload: Some(self.child(&pair.1)),
            }),
        }
    }

    fn deserialize_option<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
        // Self-describing formats write `None` as their unit (JSON's null).
        match *self.content {
            Content::None | Content::Unit => visitor.visit_none(),
            Content::Some(ref inner) => visitor.visit_some(self.child(inner)),
            _ => visitor.visit_some(self),
        }
    }

    fn deserialize_newtype_struct<V: Visitor<'de>>(
        self,
        _name: &'static str,
        visitor: V,
    ) -> Result<V::Value, E> {
        match *self.content {
            Content::Newtype(ref inner) => visitor.visit_newtype_struct(self.child(inner)),
            _ => visitor.visit_newtype_struct(self),
        }
    }

    fn deserialize_enum<V: Visitor<'de>>(
        self,
        _name: &'static str,
        _variants: &'static [&'static str],
        visitor: V,
    ) -> Result<V::Value, E> {
        match *self.content {
            // A unit variant, by name or by index.
            Content::Str(_)
            | Content::String(_)
            | Content::U8(_)
            | Content::U16(_)
            | Content::U32(_)
            | Content::U64(_) => visitor.visit_enum(EnumRefAccess {
                variant: self.clone(),
                payload: None,
            }),
            // Any variant as `{variant: payload}`.
            Content::Map(ref entries) => match entries.as_slice() {
                [(variant, payload)] => visitor.visit_enum(EnumRefAccess {
                    variant: self.child(variant),
                    payload: Some(self.child(payload)),
                }),
                _ => Err(E::invalid_value(
                    Unexpected::Map,
                    &"a map with a single key",
                )),
            },
            Content::Enum(ref pair) => visitor.visit_enum(EnumRefAccess {
                variant: self.child(&pair.0),
                payload: Some(self.child(&pair.1)),
            }),
            ref other => Err(E::invalid_type(other.unexpected(), &"a string or a map")),
        }
    }

    fn deserialize_ignored_any<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
        visitor.visit_unit()
    }

    fn is_human_readable(&self) -> bool {
        self.human_readable
    }

    serde::forward_to_deserialize_any! {
        bool i8 i16 i32 i64 i128 u8 u16 u32 u64 u128 f32 f64 char str string bytes byte_buf
        unit unit_struct seq tuple tuple_struct map struct identifier
    }
}

struct SeqRefAccess<'a, 'de, E> {
    elements: core::slice::Iter<'a, Content<'de>>,
    count: usize,
    human_readable: bool,
    marker: PhantomData<E>,
}

impl<'de, E: Error> SeqAccess<'de> for SeqRefAccess<'_, 'de, E> {
    type Error = E;

    fn next_element_seed<T: DeserializeSeed<'de>>(
        &mut self,
        seed: T,
    ) -> Result<Option<T::Value>, E> {
        match self.elements.next() {
            Some(element) => {
                self.count += 1;
                seed.deserialize(ContentRefDeserializer::new(element, self.human_readable))
                    .map(Some)
            }
            None => Ok(None),
        }
    }

    fn size_hint(&self) -> Option<usize> {
        Some(self.elements.len())
    }
}

struct MapRefAccess<'a, 'de, E> {
    entries: core::slice::Iter<'a, (Content<'de>, Content<'de>)>,
    value: Option<&'a Content<'de>>,
    count: usize,
    human_readable: bool,
    marker: PhantomData<E>,
}

impl<'de, E: Error> MapAccess<'de> for MapRefAccess<'_, 'de, E> {
    type Error = E;

    fn next_key_seed<K: DeserializeSeed<'de>>(&mut self, seed: K) -> Result<Option<K::Value>, E> {
        match self.entries.next() {
            Some((key, value)) => {
                self.count += 1;
                self.value = Some(value);
                seed.deserialize(ContentRefDeserializer::new(key, self.human_readable))
                    .map(Some)
            }
            None => Ok(None),
        }
    }

    fn next_value_seed<V: DeserializeSeed<'de>>(&mut self, seed: V) -> Result<V::Value, E> {
        match self.value.take() {
            Some(value) => {
                seed.deserialize(ContentRefDeserializer::new(value, self.human_readable))
            }
            None => Err(E::custom("a map value was read before its key")),
        }
    }

    fn size_hint(&self) -> Option<usize> {
        Some(self.entries.len())
    }
}

struct EnumRefAccess<'a, 'de, E> {
    variant: ContentRefDeserializer<'a, 'de, E>,
    payload: Option<ContentRefDeserializer<'a, 'de, E>>,
}

impl<'a, 'de, E: Error> EnumAccess<'de> for EnumRefAccess<'a, 'de, E> {
    type Error = E;
    type Variant = VariantRefAccess<'a, 'de, E>;

    fn variant_seed<V: DeserializeSeed<'de>>(
        self,
        seed: V,
    ) -> Result<(V::Value, Self::Variant), E> {
        let variant = seed.deserialize(self.variant)?;
        Ok((
            variant,
            VariantRefAccess {
                payload: self.payload,
            },
        ))
    }
}

struct VariantRefAccess<'a, 'de, E> {
    payload: Option<ContentRefDeserializer<'a, 'de, E>>,
}

impl<'de, E: Error> VariantAccess<'de> for VariantRefAccess<'_, 'de, E> {
    type Error = E;

    fn unit_variant(self) -> Result<(), E> {
        match self.payload {
            None => Ok(()),
            Some(payload) => match *payload.content {
                Content::Unit => Ok(()),
                ref other => Err(E::invalid_type(other.unexpected(), &"unit variant")),
            },
        }
    }

    fn newtype_variant_seed<T: DeserializeSeed<'de>>(self, seed: T) -> Result<T::Value, E> {
        match self.payload {
            Some(payload) => seed.deserialize(payload),
            None => Err(E::invalid_type(Unexpected::UnitVariant, &"newtype variant")),
        }
    }

    fn tuple_variant<V: Visitor<'de>>(self, _len: usize, visitor: V) -> Result<V::Value, E> {
        match self.payload {
            Some(payload) => match *payload.content {
                Content::Seq(ref elements) => {
                    visit_seq_ref(elements, payload.human_readable, visitor)
                }
                ref other => Err(E::invalid_type(other.unexpected(), &"tuple variant")),
            },
            None => Err(E::invalid_type(Unexpected::UnitVariant, &"tuple variant")),
        }
    }

    fn struct_variant<V: Visitor<'de>>(
        self,
        _fields: &'static [&'static str],
        visitor: V,
    ) -> Result<V::Value, E> {
        match self.payload {
            Some(payload) => match *payload.content {
                Content::Map(ref entries) => {
                    visit_map_ref(entries, payload.human_readable, visitor)
                }
                Content::Seq(ref elements) => {
                    visit_seq_ref(elements, payload.human_readable, visitor)
                }
                ref other => Err(E::invalid_type(other.unexpected(), &"struct variant")),
            },
            None => Err(E::invalid_type(Unexpected::UnitVariant, &"struct variant")),
        }
    }
}

/// Replays a [`Content`] as a deserializer with the error type `E`, moving
/// what it owns into the visitor (`visit_string`, `visit_byte_buf`).
pub(crate) struct ContentDeserializer<'de, E> {
    content: Content<'de>,
    human_readable: bool,
    marker: PhantomData<E>,
}

impl<'de, E> ContentDeserializer<'de, E> {
    pub(crate) fn new(content: Content<'de>, human_readable: bool) -> Self {
        Self {
            content,
            human_readable,
            marker: PhantomData,
        }
    }
}

fn visit_seq_owned<'de, V, E>(
    elements: Vec<Content<'de>>,
    human_readable: bool,
    visitor: V,
) -> Result<V::Value, E>
where
    V: Visitor<'de>,
    E: Error,
{
    let mut seq = SeqAccessOwned::<E> {
        elements: elements.into_iter(),
        count: 0,
        human_readable,
        marker: PhantomData,
    };
    let value = visitor.visit_seq(&mut seq)?;
    match seq.elements.len() {
        0 => Ok(value),
        remaining => Err(E::invalid_length(
            seq.count + remaining,
            &ReadOnly {
                count: seq.count,
                what: "elements in sequence",
            },
        )),
    }
}

fn visit_map_owned<'de, V, E>(
    entries: Vec<(Content<'de>, Content<'de>)>,
    human_readable: bool,
    visitor: V,
) -> Result<V::Value, E>
where
    V: Visitor<'de>,
    E: Error,
{
    let mut map = MapAccessOwned::<E> {
        entries: entries.into_iter(),
        value: None,
        count: 0,
        human_readable,
        marker: PhantomData,
    };
    let value = visitor.visit_map(&mut map)?;
    match map.entries.len() {
        0 => Ok(value),
        remaining => Err(E::invalid_length(
            map.count + remaining,
            &ReadOnly {
                count: map.count,
                what: "entries in map",
            },
        )),
    }
}

impl<'de, E: Error> Deserializer<'de> for ContentDeserializer<'de, E> {
    type Error = E;

    fn deserialize_any<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
        let human_readable = self.human_readable;
        match self.content {
            Content::Bool(value) => visitor.visit_bool(value),
            Content::U8(value) => visitor.visit_u8(value),
            Content::U16(value) => visitor.visit_u16(value),
            Content::U32(value) => visitor.visit_u32(value),
            Content::U64(value) => visitor.visit_u64(value),
            Content::U128(value) => visitor.visit_u128(value),
            Content::I8(value) => visitor.visit_i8(value),
            Content::I16(value) => visitor.visit_i16(value),
            Content::I32(value) => visitor.visit_i32(value),
            Content::I64(value) => visitor.visit_i64(value),
            Content::I128(value) => visitor.visit_i128(value),
            Content::F32(value) => visitor.visit_f32(value),
            Content::F64(value) => visitor.visit_f64(value),
            Content::Char(value) => visitor.visit_char(value),
            Content::String(value) => visitor.visit_string(value),
            Content::Str(value) => visitor.visit_borrowed_str(value),
            Content::ByteBuf(value) => visitor.visit_byte_buf(value),
            Content::Bytes(value) => visitor.visit_borrowed_bytes(value),
            Content::None => visitor.visit_none(),
            Content::Some(inner) => visitor.visit_some(Self::new(*inner, human_readable)),
            Content::Unit => visitor.visit_unit(),
            Content::Newtype(inner) => {
                visitor.visit_newtype_struct(Self::new(*inner, human_readable))
            }
            Content::Seq(elements) => visit_seq_owned(elements, human_readable, visitor),
            Content::Map(entries) => visit_map_owned(entries, human_readable, visitor),
            Content::Enum(pair) => {
                let (variant, payload) = *pair;
                visitor.visit_enum(EnumAccessOwned {
                    variant: Self::new(variant, human_readable),
                    payload: Some(Self::new(payload, human_readable)),
                })
            }
        }
    }

    fn deserialize_option<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
        let human_readable = self.human_readable;
        match self.content {
            Content::None | Content::Unit => visitor.visit_none(),
            Content::Some(inner) => visitor.visit_some(Self::new(*inner, human_readable)),
            content => visitor.visit_some(Self::new(content, human_readable)),
        }
    }

    fn deserialize_newtype_struct<V: Visitor<'de>>(
        self,
        _name: &'static str,
        visitor: V,
    ) -> Result<V::Value, E> {
        let human_readable = self.human_readable;
        match self.content {
            Content::Newtype(inner) => {
                visitor.visit_newtype_struct(Self::new(*inner, human_readable))
            }
            content => visitor.visit_newtype_struct(Self::new(content, human_readable)),
        }
    }

    fn deserialize_enum<V: Visitor<'de>>(
        self,
        _name: &'static str,
        _variants: &'static [&'static str],
        visitor: V,
    ) -> Result<V::Value, E> {
        let human_readable = self.human_readable;
        match self.content {
            content @ (Content::Str(_)
            | Content::String(_)
            | Content::U8(_)
            | Content::U16(_)
            | Content::U32(_)
            | Content::U64(_)) => visitor.visit_enum(EnumAccessOwned {
                variant: Self::new(content, human_readable),
                payload: None,
            }),
            Content::Map(mut entries) if entries.len() == 1 => {
                let (variant, payload) = entries.remove(0);
                visitor.visit_enum(EnumAccessOwned {
                    variant: Self::new(variant, human_readable),
                    payload: Some(Self::new(payload, human_readable)),
                })
            }
            Content::Map(_) => Err(E::invalid_value(
                Unexpected::Map,
                &"a map with a single key",
            )),
            Content::Enum(pair) => {
                let (variant, payload) = *pair;
                visitor.visit_enum(EnumAccessOwned {
                    variant: Self::new(variant, human_readable),
                    payload: Some(Self::new(payload, human_readable)),
                })
            }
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
        bool i8 i16 i32 i64 i128 u8 u16 u32 u64 u128 f32 f64 char str string bytes byte_buf
        unit unit_struct seq tuple tuple_struct map struct identifier
    }
}

struct SeqAccessOwned<'de, E> {
    elements: alloc::vec::IntoIter<Content<'de>>,
    count: usize,
    human_readable: bool,
    marker: PhantomData<E>,
}

impl<'de, E: Error> SeqAccess<'de> for SeqAccessOwned<'de, E> {
    type Error = E;

    fn next_element_seed<T: DeserializeSeed<'de>>(
        &mut self,
        seed: T,
    ) -> Result<Option<T::Value>, E> {
        match self.elements.next() {
            Some(element) => {
                self.count += 1;
                seed.deserialize(ContentDeserializer::new(element, self.human_readable))
                    .map(Some)
            }
            None => Ok(None),
        }
    }

    fn size_hint(&self) -> Option<usize> {
        Some(self.elements.len())
    }
}

struct MapAccessOwned<'de, E> {
    entries: alloc::vec::IntoIter<(Content<'de>, Content<'de>)>,
    value: Option<Content<'de>>,
    count: usize,
    human_readable: bool,
    marker: PhantomData<E>,
}

impl<'de, E: Error> MapAccess<'de> for MapAccessOwned<'de, E> {
    type Error = E;

    fn next_key_seed<K: DeserializeSeed<'de>>(&mut self, seed: K) -> Result<Option<K::Value>, E> {
        match self.entries.next() {
            Some((key, value)) => {
                self.count += 1;
                self.value = Some(value);
                seed.deserialize(ContentDeserializer::new(key, self.human_readable))
                    .map(Some)
            }
            None => Ok(None),
        }
    }

    fn next_value_seed<V: DeserializeSeed<'de>>(&mut self, seed: V) -> Result<V::Value, E> {
        match self.value.take() {
            Some(value) => seed.deserialize(ContentDeserializer::new(value, self.human_readable)),
            None => Err(E::custom("a map value was read before its key")),
        }
    }

    fn size_hint(&self) -> Option<usize> {
        Some(self.entries.len())
    }
}

struct EnumAccessOwned<'de, E> {
    variant: ContentDeserializer<'de, E>,
    payload: Option<ContentDeserializer<'de, E>>,
}

impl<'de, E: Error> EnumAccess<'de> for EnumAccessOwned<'de, E> {
    type Error = E;
    type Variant = VariantAccessOwned<'de, E>;

    fn variant_seed<V: DeserializeSeed<'de>>(
        self,
        seed: V,
    ) -> Result<(V::Value, Self::Variant), E> {
        let variant = seed.deserialize(self.variant)?;
        Ok((
            variant,
            VariantAccessOwned {
                payload: self.payload,
            },
        ))
    }
}

struct VariantAccessOwned<'de, E> {
    payload: Option<ContentDeserializer<'de, E>>,
}

impl<'de, E: Error> VariantAccess<'de> for VariantAccessOwned<'de, E> {
    type Error = E;

    fn unit_variant(self) -> Result<(), E> {
        match self.payload {
            None => Ok(()),
            Some(payload) => match payload.content {
                Content::Unit => Ok(()),
                other => Err(E::invalid_type(other.unexpected(), &"unit variant")),
            },
        }
    }

    fn newtype_variant_seed<T: DeserializeSeed<'de>>(self, seed: T) -> Result<T::Value, E> {
        match self.payload {
            Some(payload) => seed.deserialize(payload),
            None => Err(E::invalid_type(Unexpected::UnitVariant, &"newtype variant")),
        }
    }

    fn tuple_variant<V: Visitor<'de>>(self, _len: usize, visitor: V) -> Result<V::Value, E> {
        match self.payload {
            Some(payload) => match payload.content {
                Content::Seq(elements) => {
                    visit_seq_owned(elements, payload.human_readable, visitor)
                }
                other => Err(E::invalid_type(other.unexpected(), &"tuple variant")),
            },
            None => Err(E::invalid_type(Unexpected::UnitVariant, &"tuple variant")),
        }
    }

    fn struct_variant<V: Visitor<'de>>(
        self,
        _fields: &'static [&'static str],
        visitor: V,
    ) -> Result<V::Value, E> {
        match self.payload {
            Some(payload) => match payload.content {
                Content::Map(entries) => visit_map_owned(entries, payload.human_readable, visitor),
                Content::Seq(elements) => {
                    visit_seq_owned(elements, payload.human_readable, visitor)
                }
                other => Err(E::invalid_type(other.unexpected(), &"struct variant")),
            },
            None => Err(E::invalid_type(Unexpected::UnitVariant, &"struct variant")),
        }
    }
}

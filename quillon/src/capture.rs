//! One value of serde's data model held in memory, so that it can be read
//! more than once.
//!
//! Adapters that must try a value several ways (choices, defaults on error,
//! skipping bad elements) cannot hand the deserializer to a second attempt:
//! the first one has consumed the input, and a failed attempt may have
//! stopped in the middle of it. They first capture the whole value as a
//! [`Content`], through the deserializer's `deserialize_any`, and then replay
//! it to each attempt (see [`replay`]).
//!
//! Capturing needs a self-describing format: one whose `deserialize_any`
//! says what the next value is (JSON, YAML, TOML, CBOR and the like, not the
//! binary formats that rely on the type to know what comes next).
//!
//! Strings and bytes that the input lends (`visit_borrowed_str`,
//! `visit_borrowed_bytes`) stay borrowed, so a replay can lend them again;
//! the rest is copied. The replay reports the human-readable flag of the
//! deserializer the value was captured from, and reads a string map key as a
//! number or a boolean when asked for one (see [`key`]).

use alloc::boxed::Box;
use alloc::string::{String, ToString};
use alloc::vec::Vec;
use core::cell::Cell;
use core::fmt;

use serde::de::{
    DeserializeSeed, EnumAccess, Error, MapAccess, SeqAccess, Unexpected, VariantAccess, Visitor,
};
use serde::{Deserialize, Deserializer};

use crate::de::cautious_capacity;

mod key;
mod replay;
#[cfg(test)]
mod tests;

pub(crate) use replay::{ContentDeserializer, ContentRefDeserializer};

/// A captured value. Each variant is one of the calls a deserializer makes on
/// a visitor.
// The unit tests compare and copy captures; the library does neither.
#[cfg_attr(test, derive(Clone, Debug, PartialEq))]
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
    #[cfg(test)]
    pub(crate) fn capture<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        let human_readable = deserializer.is_human_readable();
        let content = Content::deserialize(deserializer)?;
        Ok(Self {
            content,
            human_readable,
        })
    }

    /// Reads the next value of `deserializer` into memory for the adapter
    /// named `adapter`; see [`Content::hold`] for the error it gives when the
    /// format cannot say what the value is.
    pub(crate) fn hold<D: Deserializer<'de>>(
        adapter: &'static str,
        deserializer: D,
    ) -> Result<Self, D::Error> {
        let human_readable = deserializer.is_human_readable();
        let content = Content::hold(adapter, deserializer)?;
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
        deserializer.deserialize_any(ContentVisitor { reached: None })
    }
}

impl<'de> Content<'de> {
    /// Reads the next value of `deserializer` for the adapter named
    /// `adapter`.
    ///
    /// A format that is not self-describing refuses `deserialize_any`
    /// before it hands over anything; the error then names the adapter and
    /// says what it needs. Human-readable formats (JSON, YAML, TOML) are
    /// self-describing, so there an error before the first value is about
    /// the input and passes through as it is, with its position.
    pub(crate) fn hold<D: Deserializer<'de>>(
        adapter: &'static str,
        deserializer: D,
    ) -> Result<Self, D::Error> {
        let human_readable = deserializer.is_human_readable();
        let reached = Cell::new(false);
        let visitor = ContentVisitor {
            reached: Some(&reached),
        };
        deserializer.deserialize_any(visitor).map_err(|error| {
            if reached.get() || human_readable || !keeps_messages::<D::Error>() {
                error
            } else {
                D::Error::custom(NeedsSelfDescribing { adapter, error })
            }
        })
    }
}

/// Whether the error type shows the message it is made with. Some formats'
/// errors drop it (postcard's say "Serde Deserialization Error"); there the
/// format's own error says more than one made from a message.
fn keeps_messages<E: Error>() -> bool {
    const PROBE: &str = "quillon: message probe";
    E::custom(PROBE).to_string().contains(PROBE)
}

/// The error of a holding adapter whose format handed over no value to hold.
struct NeedsSelfDescribing<E> {
    adapter: &'static str,
    error: E,
}

impl<E: fmt::Display> fmt::Display for NeedsSelfDescribing<E> {
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(
            formatter,
            "{} needs a self-describing format, one that can tell what the next value is: {}",
            self.adapter, self.error
        )
    }
}

/// A seed that holds one element for the adapter it names, as
/// [`Content::hold`] does.
pub(crate) struct HoldFor(pub(crate) &'static str);

impl<'de> DeserializeSeed<'de> for HoldFor {
    type Value = Content<'de>;

    fn deserialize<D>(self, deserializer: D) -> Result<Content<'de>, D::Error>
    where
        D: Deserializer<'de>,
    {
        Content::hold(self.0, deserializer)
    }
}

/// Reads a value into a [`Content`]; notes in `reached`, if given, that the
/// format handed over a value.
struct ContentVisitor<'r> {
    reached: Option<&'r Cell<bool>>,
}

impl ContentVisitor<'_> {
    #[inline]
    fn reach(&self) {
        if let Some(reached) = self.reached {
            reached.set(true);
        }
    }
}

macro_rules! visit_copy {
    ($($method:ident($type:ty) => $variant:ident,)+) => {$(
        fn $method<E: Error>(self, value: $type) -> Result<Content<'de>, E> {
            self.reach();
            Ok(Content::$variant(value))
        }
    )+};
}

impl<'de> Visitor<'de> for ContentVisitor<'_> {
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
        self.reach();
        Ok(Content::String(value.into()))
    }

    fn visit_bytes<E: Error>(self, value: &[u8]) -> Result<Content<'de>, E> {
        self.reach();
        Ok(Content::ByteBuf(value.into()))
    }

    fn visit_none<E: Error>(self) -> Result<Content<'de>, E> {
        self.reach();
        Ok(Content::None)
    }

    fn visit_some<D: Deserializer<'de>>(self, deserializer: D) -> Result<Content<'de>, D::Error> {
        self.reach();
        Content::deserialize(deserializer).map(|inner| Content::Some(Box::new(inner)))
    }

    fn visit_unit<E: Error>(self) -> Result<Content<'de>, E> {
        self.reach();
        Ok(Content::Unit)
    }

    fn visit_newtype_struct<D: Deserializer<'de>>(
        self,
        deserializer: D,
    ) -> Result<Content<'de>, D::Error> {
        self.reach();
        Content::deserialize(deserializer).map(|inner| Content::Newtype(Box::new(inner)))
    }

    fn visit_seq<A: SeqAccess<'de>>(self, mut seq: A) -> Result<Content<'de>, A::Error> {
        self.reach();
        let mut elements = Vec::with_capacity(cautious_capacity::<Content>(seq.size_hint()));
        while let Some(element) = seq.next_element()? {
            elements.push(element);
        }
        Ok(Content::Seq(elements))
    }

    fn visit_map<A: MapAccess<'de>>(self, mut map: A) -> Result<Content<'de>, A::Error> {
        self.reach();
        let mut entries =
            Vec::with_capacity(cautious_capacity::<(Content, Content)>(map.size_hint()));
        while let Some(entry) = map.next_entry()? {
            entries.push(entry);
        }
        Ok(Content::Map(entries))
    }

    fn visit_enum<A: EnumAccess<'de>>(self, data: A) -> Result<Content<'de>, A::Error> {
        self.reach();
        let (variant, payload) = data.variant::<Content>()?;
        let payload = payload.newtype_variant::<Content>()?;
        Ok(Content::Enum(Box::new((variant, payload))))
    }
}

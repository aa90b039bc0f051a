//! Byte buffers written as serde bytes, hexadecimal text or base64 text.
//!
//! Every adapter here converts the same four buffer types: `Vec<u8>`,
//! `Box<[u8]>`, `Cow<'_, [u8]>` and `[u8; N]`. Reading always produces owned
//! bytes (a `Cow` comes back `Owned`; [`BorrowCow`](crate::BorrowCow) borrows);
//! an array takes exactly `N` bytes and reports any other count with serde's
//! `invalid_length`.

use alloc::borrow::Cow;
use alloc::boxed::Box;
use alloc::vec::Vec;
use core::fmt;

use serde::de::{Error, Expected, SeqAccess, Unexpected, Visitor};
use serde::{Deserializer, Serializer};

use crate::{DeserializeAs, SerializeAs};

/// A byte buffer the adapters here convert.
trait ByteBuffer: Sized {
    fn bytes(&self) -> &[u8];
    fn from_vec<E: Error>(bytes: Vec<u8>) -> Result<Self, E>;
}

impl ByteBuffer for Vec<u8> {
    #[inline]
    fn bytes(&self) -> &[u8] {
        self
    }
    fn from_vec<E: Error>(bytes: Vec<u8>) -> Result<Self, E> {
        Ok(bytes)
    }
}

impl ByteBuffer for Box<[u8]> {
    #[inline]
    fn bytes(&self) -> &[u8] {
        self
    }
    fn from_vec<E: Error>(bytes: Vec<u8>) -> Result<Self, E> {
        Ok(bytes.into_boxed_slice())
    }
}

impl ByteBuffer for Cow<'_, [u8]> {
    #[inline]
    fn bytes(&self) -> &[u8] {
        self
    }
    fn from_vec<E: Error>(bytes: Vec<u8>) -> Result<Self, E> {
        Ok(Cow::Owned(bytes))
    }
}

impl<const N: usize> ByteBuffer for [u8; N] {
    #[inline]
    fn bytes(&self) -> &[u8] {
        self
    }
    fn from_vec<E: Error>(bytes: Vec<u8>) -> Result<Self, E> {
        let length = bytes.len();
        bytes
            .try_into()
            .map_err(|_| E::invalid_length(length, &ByteCount(N)))
    }
}

struct ByteCount(usize);

impl Expected for ByteCount {
    #[inline]
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self.0 {
            1 => formatter.write_str("1 byte"),
            count => write!(formatter, "{count} bytes"),
        }
    }
}

/// Implements both adapter traits for every buffer type through an adapter's
/// `serialize_buffer` and `deserialize_buffer`.
macro_rules! buffer_impls {
    ([$($generics:tt)*] $adapter:ty) => {
        buffer_impls!(@one [$($generics)*] $adapter, Vec<u8>);
        buffer_impls!(@one [$($generics)*] $adapter, Box<[u8]>);
        buffer_impls!(@one ['a, $($generics)*] $adapter, Cow<'a, [u8]>);
        buffer_impls!(@one [const N: usize, $($generics)*] $adapter, [u8; N]);
    };
    (@one [$($generics:tt)*] $adapter:ty, $target:ty) => {
        impl<$($generics)*> SerializeAs<$target> for $adapter {
            fn serialize_as<S: Serializer>(source: &$target, serializer: S) -> Result<S::Ok, S::Error> {
                <$adapter>::serialize_buffer(ByteBuffer::bytes(source), serializer)
            }
        }

        impl<'de, $($generics)*> DeserializeAs<'de, $target> for $adapter {
            fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<$target, D::Error> {
                let bytes = <$adapter>::deserialize_buffer(deserializer)?;
                <$target as ByteBuffer>::from_vec(bytes)
            }
        }
    };
}

/// Writes bytes with serde's `serialize_bytes`, and reads bytes, a byte
/// string or a sequence of numbers.
///
/// Without an adapter serde writes a `Vec<u8>` as a sequence of numbers, which
/// binary formats store one element at a time; `Bytes` hands the whole buffer
/// to the format instead. JSON has no bytes, so serde_json writes them as an
/// array of numbers either way; reading JSON text, serde_json also hands a
/// string to a reader of bytes as its bytes, which other formats and
/// `serde_json::Value` do not (use [`BytesOrString`] to accept text
/// everywhere). Works in binary data formats; needs no feature.
///
/// ```
/// use quillon::Bytes;
/// use serde::{Deserialize, Serialize};
///
/// #[derive(Serialize, Deserialize, Debug, PartialEq)]
/// struct Packet {
///     #[serde(with = "quillon::As::<Bytes>")]
///     payload: Vec<u8>,
///     #[serde(with = "quillon::As::<Bytes>")]
///     checksum: [u8; 2],
/// }
///
/// let packet = Packet { payload: vec![1, 2, 3], checksum: [0xab, 0xcd] };
/// let json = serde_json::to_string(&packet).unwrap();
/// assert_eq!(json, r#"{"payload":[1,2,3],"checksum":[171,205]}"#);
/// assert_eq!(serde_json::from_str::<Packet>(&json).unwrap(), packet);
///
/// let error = serde_json::from_str::<Packet>(r#"{"payload":[],"checksum":[1]}"#).unwrap_err();
/// assert!(error.to_string().starts_with("invalid length 1, expected 2 bytes"));
/// ```
pub struct Bytes;

crate::own_adapter::generic_adapter! {
    /// Reads a string as its UTF-8 bytes, as well as bytes or a sequence of
    /// numbers, and writes bytes the way [`Bytes`] does.
    ///
    /// For input that may carry text where bytes are meant, such as a field a
    /// sender fills with a string. Needs no feature. With the default mode
    /// [`Strict`](crate::formats::Strict) it asks the format for bytes, as
    /// [`Bytes`] does: text formats (JSON, TOML) hand a string over as well,
    /// and binary formats of every kind read, postcard and bincode included, but
    /// a binary format with a text type of its own (CBOR, MessagePack) refuses to
    /// hand its text to a reader of bytes. With
    /// [`Flexible`](crate::formats::Flexible) it asks a binary format what it
    /// holds instead, so CBOR's and MessagePack's text reads too; formats that
    /// cannot say what they hold (postcard, bincode) then cannot read it at all
    /// (`IfHumanReadable<BytesOrString<Flexible>, Bytes>` serves a type written
    /// both as CBOR and as postcard).
    ///
    /// ```
    /// use quillon::BytesOrString;
    /// use serde::Deserialize;
    ///
    /// #[derive(Deserialize, Debug, PartialEq)]
    /// struct Message {
    ///     #[serde(with = "quillon::As::<BytesOrString>")]
    ///     body: Vec<u8>,
    /// }
    ///
    /// let text = serde_json::json!({ "body": "hi" });
    /// assert_eq!(serde_json::from_value::<Message>(text).unwrap().body, b"hi");
    /// let numbers = serde_json::json!({ "body": [104, 105] });
    /// assert_eq!(serde_json::from_value::<Message>(numbers).unwrap().body, b"hi");
    ///
    /// // CBOR keeps text and bytes apart; its text reads with the Flexible mode.
    /// #[derive(Deserialize, Debug, PartialEq)]
    /// struct Received {
    ///     #[serde(with = "quillon::As::<BytesOrString<quillon::formats::Flexible>>")]
    ///     body: Vec<u8>,
    /// }
    /// let mut cbor = Vec::new();
    /// ciborium::into_writer(&serde_json::json!({ "body": "hi" }), &mut cbor).unwrap();
    /// assert!(ciborium::from_reader::<Message, _>(cbor.as_slice()).is_err());
    /// assert_eq!(ciborium::from_reader::<Received, _>(cbor.as_slice()).unwrap().body, b"hi");
    /// ```
    pub struct BytesOrString<Mode = crate::formats::Strict>;
}

/// Adapter types carry no data; these impls match what derives would write.
macro_rules! unit_adapter_impls {
    ($($name:ident)+) => {$(
        impl Clone for $name {
            #[inline]
            fn clone(&self) -> Self {
                *self
            }
        }

        impl Copy for $name {}

        impl Default for $name {
            #[inline]
            fn default() -> Self {
                $name
            }
        }

        impl fmt::Debug for $name {
            #[inline]
            fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
                formatter.write_str(stringify!($name))
            }
        }
    )+};
}

unit_adapter_impls!(Bytes);

impl Bytes {
    fn serialize_buffer<S: Serializer>(bytes: &[u8], serializer: S) -> Result<S::Ok, S::Error> {
        serializer.serialize_bytes(bytes)
    }

    fn deserialize_buffer<'de, D: Deserializer<'de>>(deserializer: D) -> Result<Vec<u8>, D::Error> {
        deserializer.deserialize_byte_buf(BytesVisitor { accept_text: false })
    }
}

impl<Mode: crate::formats::ReadMode> BytesOrString<Mode> {
    fn serialize_buffer<S: Serializer>(bytes: &[u8], serializer: S) -> Result<S::Ok, S::Error> {
        serializer.serialize_bytes(bytes)
    }

    fn deserialize_buffer<'de, D: Deserializer<'de>>(deserializer: D) -> Result<Vec<u8>, D::Error> {
        let visitor = BytesVisitor { accept_text: true };
        // Text formats hand a string to a reader of bytes; a binary format
        // with a text type of its own (CBOR) refuses to unless asked what it
        // holds, which formats that do not say (postcard) cannot answer.
        if Mode::FLEXIBLE && !deserializer.is_human_readable() {
            deserializer.deserialize_any(visitor)
        } else {
            deserializer.deserialize_byte_buf(visitor)
        }
    }
}

buffer_impls!([] Bytes);
buffer_impls!([Mode: crate::formats::ReadMode] BytesOrString<Mode>);

struct BytesVisitor {
    accept_text: bool,
}

impl<'de> Visitor<'de> for BytesVisitor {
    type Value = Vec<u8>;

    #[inline]
    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        if self.accept_text {
            formatter.write_str("a string, bytes or a sequence of bytes")
        } else {
            formatter.write_str("bytes or a sequence of bytes")
        }
    }

    fn visit_bytes<E: Error>(self, bytes: &[u8]) -> Result<Vec<u8>, E> {
        Ok(bytes.to_vec())
    }

    fn visit_byte_buf<E: Error>(self, bytes: Vec<u8>) -> Result<Vec<u8>, E> {
        Ok(bytes)
    }

    fn visit_str<E: Error>(self, text: &str) -> Result<Vec<u8>, E> {
        if self.accept_text {
            Ok(text.as_bytes().to_vec())
        } else {
            Err(E::invalid_type(Unexpected::Str(text), &self))
        }
    }

    fn visit_string<E: Error>(self, text: alloc::string::String) -> Result<Vec<u8>, E> {
        if self.accept_text {
            Ok(text.into_bytes())
        } else {
            Err(E::invalid_type(Unexpected::Str(&text), &self))
        }
    }

    fn visit_seq<A: SeqAccess<'de>>(self, mut seq: A) -> Result<Vec<u8>, A::Error> {
        const MAX_PREALLOCATED: usize = 1024 * 1024;
        let mut bytes = Vec::with_capacity(seq.size_hint().unwrap_or(0).min(MAX_PREALLOCATED));
        while let Some(byte) = seq.next_element::<u8>()? {
            bytes.push(byte);
        }
        Ok(bytes)
    }
}

#[cfg(any(feature = "hex", feature = "base64"))]
/// Reads a string for the text codecs, handing it to `decode`.
struct TextVisitor<F> {
    expected: fn(&mut fmt::Formatter<'_>) -> fmt::Result,
    decode: F,
}

#[cfg(any(feature = "hex", feature = "base64"))]
impl<F, R> Visitor<'_> for TextVisitor<F>
where
    F: FnOnce(&str) -> Result<Vec<u8>, R>,
    R: fmt::Display,
{
    type Value = Vec<u8>;

    #[inline]
    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        (self.expected)(formatter)
    }

    fn visit_str<E: Error>(self, text: &str) -> Result<Vec<u8>, E> {
        let expected = self.expected;
        (self.decode)(text).map_err(|reason| {
            E::invalid_value(Unexpected::Str(text), &WithReason { expected, reason })
        })
    }
}

#[cfg(any(feature = "hex", feature = "base64"))]
/// What a codec expected, and what was wrong with the input.
struct WithReason<R> {
    expected: fn(&mut fmt::Formatter<'_>) -> fmt::Result,
    reason: R,
}

#[cfg(any(feature = "hex", feature = "base64"))]
impl<R: fmt::Display> Expected for WithReason<R> {
    #[inline]
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        (self.expected)(formatter)?;
        write!(formatter, " ({})", self.reason)
    }
}

#[cfg(feature = "hex")]
mod hex_text {
    use super::*;
    use crate::formats::{ReadMode, Strict};
    use crate::own_adapter::generic_adapter;

    generic_adapter! {
        /// Writes bytes as lowercase hexadecimal text, and reads hexadecimal text
        /// in either case.
        ///
        /// With the default mode [`Strict`](crate::formats::Strict) reading takes
        /// the digits alone; with [`Flexible`](crate::formats::Flexible) it also
        /// takes them after a `0x` or `0X` prefix. Needs the `hex` feature. Works
        /// in binary data formats, where the text is a string.
        ///
        /// ```
        /// use quillon::Hex;
        /// use serde::{Deserialize, Serialize};
        ///
        /// #[derive(Serialize, Deserialize, Debug, PartialEq)]
        /// struct Commit {
        ///     #[serde(with = "quillon::As::<Hex>")]
        ///     id: [u8; 4],
        ///     #[serde(with = "quillon::As::<Vec<Hex>>")]
        ///     parents: Vec<Vec<u8>>,
        /// }
        ///
        /// let commit = Commit { id: [0xde, 0xad, 0xbe, 0xef], parents: vec![vec![0x0f]] };
        /// let json = serde_json::to_string(&commit).unwrap();
        /// assert_eq!(json, r#"{"id":"deadbeef","parents":["0f"]}"#);
        /// assert_eq!(serde_json::from_str::<Commit>(&json).unwrap(), commit);
        /// // Either case reads.
        /// let upper = r#"{"id":"DEADBEEF","parents":[]}"#;
        /// assert_eq!(serde_json::from_str::<Commit>(upper).unwrap().id, commit.id);
        ///
        /// let error = serde_json::from_str::<Commit>(r#"{"id":"dead-eef","parents":[]}"#).unwrap_err();
        /// assert!(error.to_string().starts_with(
        ///     r#"invalid value: string "dead-eef", expected hexadecimal text (invalid character '-' at position 4)"#
        /// ));
        ///
        /// // Flexible also reads a 0x prefix.
        /// use quillon::formats::Flexible;
        /// let mut de = serde_json::Deserializer::from_str(r#""0xCAFE""#);
        /// let bytes: Vec<u8> = quillon::As::<Hex<Flexible>>::deserialize(&mut de).unwrap();
        /// assert_eq!(bytes, [0xca, 0xfe]);
        /// ```
        pub struct Hex<Mode = Strict>;

        /// Writes bytes as uppercase hexadecimal text, and reads hexadecimal text
        /// in either case.
        ///
        /// Needs the `hex` feature. See [`Hex`] for the lowercase form and the
        /// modes.
        ///
        /// ```
        /// use quillon::{As, HexUpper};
        ///
        /// let mut out = Vec::new();
        /// As::<HexUpper>::serialize(&vec![0xab, 0x01], &mut serde_json::Serializer::new(&mut out))
        ///     .unwrap();
        /// assert_eq!(out, br#""AB01""#);
        /// ```
        pub struct HexUpper<Mode = Strict>;
    }

    #[inline]
    fn expected_hex(formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str("hexadecimal text")
    }

    #[inline]
    fn expected_prefixed_hex(formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str("hexadecimal text, with or without 0x")
    }

    /// Why hexadecimal text did not decode; positions count from the start
    /// of the text, before `skipped` characters of prefix were taken off.
    struct HexReason {
        error: hex::FromHexError,
        skipped: usize,
    }

    impl fmt::Display for HexReason {
        #[inline]
        fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
            match self.error {
                hex::FromHexError::InvalidHexCharacter { c, index } => write!(
                    formatter,
                    "invalid character {c:?} at position {}",
                    index + self.skipped
                ),
                hex::FromHexError::OddLength => formatter.write_str("odd number of digits"),
                hex::FromHexError::InvalidStringLength => formatter.write_str("wrong length"),
            }
        }
    }

    fn deserialize_hex<'de, M: ReadMode, D: Deserializer<'de>>(
        deserializer: D,
    ) -> Result<Vec<u8>, D::Error> {
        let decode = |text: &str| {
            let digits = match text.as_bytes() {
                [b'0', b'x' | b'X', ..] if M::FLEXIBLE => &text[2..],
                _ => text,
            };
            hex::decode(digits).map_err(|error| HexReason {
                error,
                skipped: text.len() - digits.len(),
            })
        };
        deserializer.deserialize_str(TextVisitor {
            expected: if M::FLEXIBLE {
                expected_prefixed_hex
            } else {
                expected_hex
            },
            decode,
        })
    }

    impl<M: ReadMode> Hex<M> {
        fn serialize_buffer<S: Serializer>(bytes: &[u8], serializer: S) -> Result<S::Ok, S::Error> {
            serializer.serialize_str(&hex::encode(bytes))
        }

        fn deserialize_buffer<'de, D: Deserializer<'de>>(
            deserializer: D,
        ) -> Result<Vec<u8>, D::Error> {
            deserialize_hex::<M, D>(deserializer)
        }
    }

    impl<M: ReadMode> HexUpper<M> {
        fn serialize_buffer<S: Serializer>(bytes: &[u8], serializer: S) -> Result<S::Ok, S::Error> {
            serializer.serialize_str(&hex::encode_upper(bytes))
        }

        fn deserialize_buffer<'de, D: Deserializer<'de>>(
            deserializer: D,
        ) -> Result<Vec<u8>, D::Error> {
            deserialize_hex::<M, D>(deserializer)
        }
    }

    buffer_impls!([M: ReadMode] Hex<M>);
    buffer_impls!([M: ReadMode] HexUpper<M>);
}

#[cfg(feature = "hex")]
pub use hex_text::{Hex, HexUpper};

#[cfg(feature = "base64")]
mod base64_text {
    use base64::engine::general_purpose::{GeneralPurpose, GeneralPurposeConfig};
    use base64::engine::general_purpose::{STANDARD, STANDARD_NO_PAD, URL_SAFE, URL_SAFE_NO_PAD};
    use base64::engine::DecodePaddingMode;
    use base64::{alphabet, DecodeError, Engine as _};
    use core::marker::PhantomData;

    use super::*;
    use crate::formats::{Alphabet, Padded, Padding, ReadMode, Standard, Strict};

    /// Writes bytes as base64 text, and reads exactly that form back.
    ///
    /// The alphabet is [`Standard`](crate::formats::Standard) (`+` and `/`,
    /// the default) or [`UrlSafe`](crate::formats::UrlSafe) (`-` and `_`);
    /// the padding is [`Padded`](crate::formats::Padded) (the default) or
    /// [`Unpadded`](crate::formats::Unpadded). With the default mode
    /// [`Strict`](crate::formats::Strict) reading rejects text in any other
    /// form: the other alphabet, missing or extra padding, and non-zero bits
    /// after the last byte. With [`Flexible`](crate::formats::Flexible) it
    /// also takes text with or without padding, and ignores ASCII whitespace
    /// (spaces, tabs, line breaks) anywhere in it, as in text wrapped to a
    /// line length; writing is the same in both modes. Needs the `base64`
    /// feature. Works in binary data formats, where the text is a string.
    ///
    /// ```
    /// use quillon::formats::{UrlSafe, Unpadded};
    /// use quillon::Base64;
    /// use serde::{Deserialize, Serialize};
    ///
    /// #[derive(Serialize, Deserialize, Debug, PartialEq)]
    /// struct Key {
    ///     #[serde(with = "quillon::As::<Base64>")]
    ///     public: Vec<u8>,
    ///     #[serde(with = "quillon::As::<Option<Base64<UrlSafe, Unpadded>>>")]
    ///     token: Option<[u8; 4]>,
    /// }
    ///
    /// let key = Key { public: vec![0xfb, 0xff], token: Some([0xfb, 0xff, 0xbf, 0x00]) };
    /// let json = serde_json::to_string(&key).unwrap();
    /// assert_eq!(json, r#"{"public":"+/8=","token":"-_-_AA"}"#);
    /// assert_eq!(serde_json::from_str::<Key>(&json).unwrap(), key);
    ///
    /// let error = serde_json::from_str::<Key>(r#"{"public":"+/8","token":null}"#).unwrap_err();
    /// assert!(error.to_string().starts_with(
    ///     r#"invalid value: string "+/8", expected padded base64 text in the standard alphabet"#
    /// ));
    ///
    /// // Text wrapped into lines, as some APIs send file contents.
    /// use quillon::formats::{Flexible, Padded, Standard};
    /// #[derive(Deserialize)]
    /// struct Contents {
    ///     #[serde(with = "quillon::As::<Base64<Standard, Padded, Flexible>>")]
    ///     content: Vec<u8>,
    /// }
    /// let contents: Contents =
    ///     serde_json::from_str(r#"{"content":"aGVsbG8g\nd29ybGQ=\n"}"#).unwrap();
    /// assert_eq!(contents.content, b"hello world");
    /// ```
    pub struct Base64<A: Alphabet = Standard, P: Padding = Padded, M: ReadMode = Strict>(
        PhantomData<(A, P, M)>,
    );

    impl<A: Alphabet, P: Padding, M: ReadMode> Clone for Base64<A, P, M> {
        #[inline]
        fn clone(&self) -> Self {
            *self
        }
    }

    impl<A: Alphabet, P: Padding, M: ReadMode> Copy for Base64<A, P, M> {}

    impl<A: Alphabet, P: Padding, M: ReadMode> Default for Base64<A, P, M> {
        #[inline]
        fn default() -> Self {
            Self(PhantomData)
        }
    }

    impl<A: Alphabet, P: Padding, M: ReadMode> fmt::Debug for Base64<A, P, M> {
        #[inline]
        fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
            formatter.write_str("Base64")
        }
    }

    struct Base64Reason(DecodeError);

    impl fmt::Display for Base64Reason {
        #[inline]
        fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
            match self.0 {
                DecodeError::InvalidByte(index, byte) => {
                    write!(
                        formatter,
                        "invalid character {:?} at position {index}",
                        char::from(byte)
                    )
                }
                DecodeError::InvalidLength(_) => formatter.write_str("invalid length"),
                DecodeError::InvalidLastSymbol(index, byte) => write!(
                    formatter,
                    "the last character {:?} at position {index} carries bits beyond the data",
                    char::from(byte)
                ),
                DecodeError::InvalidPadding => formatter.write_str("wrong padding"),
            }
        }
    }

    /// `error` from decoding `text` with its whitespace taken out, with the
    /// positions counted in `text` itself.
    fn in_original(error: DecodeError, text: &str) -> DecodeError {
        let position = |index: usize| {
            text.bytes()
                .enumerate()
                .filter(|(_, byte)| !byte.is_ascii_whitespace())
                .nth(index)
                .map_or(index, |(position, _)| position)
        };
        match error {
            DecodeError::InvalidByte(index, byte) => {
                DecodeError::InvalidByte(position(index), byte)
            }
            DecodeError::InvalidLastSymbol(index, byte) => {
                DecodeError::InvalidLastSymbol(position(index), byte)
            }
            other => other,
        }
    }

    /// Decoding that takes text with or without padding.
    const EITHER_PADDING: GeneralPurposeConfig =
        GeneralPurposeConfig::new().with_decode_padding_mode(DecodePaddingMode::Indifferent);
    static STANDARD_EITHER_PADDING: GeneralPurpose =
        GeneralPurpose::new(&alphabet::STANDARD, EITHER_PADDING);
    static URL_SAFE_EITHER_PADDING: GeneralPurpose =
        GeneralPurpose::new(&alphabet::URL_SAFE, EITHER_PADDING);

    impl<A: Alphabet, P: Padding, M: ReadMode> Base64<A, P, M> {
        #[inline]
        fn engine() -> &'static GeneralPurpose {
            match (A::URL_SAFE, P::PADDED) {
                (false, true) => &STANDARD,
                (false, false) => &STANDARD_NO_PAD,
                (true, true) => &URL_SAFE,
                (true, false) => &URL_SAFE_NO_PAD,
            }
        }

        #[inline]
        fn expected(formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
            if M::FLEXIBLE {
                return write!(formatter, "base64 text in the {} alphabet", A::NAME);
            }
            let padding = if P::PADDED { "padded" } else { "unpadded" };
            write!(
                formatter,
                "{padding} base64 text in the {} alphabet",
                A::NAME
            )
        }

        fn decode(text: &str) -> Result<Vec<u8>, Base64Reason> {
            if !M::FLEXIBLE {
                return Self::engine().decode(text).map_err(Base64Reason);
            }
            let engine = if A::URL_SAFE {
                &URL_SAFE_EITHER_PADDING
            } else {
                &STANDARD_EITHER_PADDING
            };
            if !text.bytes().any(|byte| byte.is_ascii_whitespace()) {
                return engine.decode(text).map_err(Base64Reason);
            }
            let compact: Vec<u8> = text
                .bytes()
                .filter(|byte| !byte.is_ascii_whitespace())
                .collect();
            engine
                .decode(compact)
                .map_err(|error| Base64Reason(in_original(error, text)))
        }

        fn serialize_buffer<S: Serializer>(bytes: &[u8], serializer: S) -> Result<S::Ok, S::Error> {
            serializer.serialize_str(&Self::engine().encode(bytes))
        }

        fn deserialize_buffer<'de, D: Deserializer<'de>>(
            deserializer: D,
        ) -> Result<Vec<u8>, D::Error> {
            deserializer.deserialize_str(TextVisitor {
                expected: Self::expected,
                decode: Self::decode,
            })
        }
    }

    buffer_impls!([A: Alphabet, P: Padding, M: ReadMode] Base64<A, P, M>);
}

#[cfg(feature = "base64")]
pub use base64_text::Base64;

//! A prefix on the keys of a flattened struct or map: `with_prefix!`.

/// Declares a module for `#[serde(flatten, with = "...")]` that puts a
/// prefix on the keys of the field's struct or map, so that one type can be
/// flattened into another more than once.
///
/// `with_prefix!(pub prefix_home, "home_");` declares a module `prefix_home`
/// (with the given visibility) with the `serialize` and `deserialize`
/// functions that serde's `with` calls. Writing adds `home_` before every key
/// of the value; reading takes the keys that start with `home_`, without it,
/// and leaves the others to the rest of the struct. Doc comments and
/// attributes written before the visibility go onto the module.
///
/// The field's type is a struct, a map with string keys, or an `Option` of
/// either: an `Option` reads as `None` when no key has the prefix, and
/// `None` writes no keys. Other values (numbers, sequences, enums) are an
/// error. Flattening needs a self-describing format with named fields, such
/// as JSON, TOML or CBOR. Needs the `prefix` feature.
///
/// ```
/// use serde::{Deserialize, Serialize};
///
/// #[derive(Serialize, Deserialize, Debug, PartialEq)]
/// struct Address {
///     street: String,
///     city: String,
/// }
///
/// quillon::with_prefix!(prefix_home, "home_");
/// quillon::with_prefix!(
///     /// The keys of the work address.
///     prefix_work, "work_"
/// );
///
/// #[derive(Serialize, Deserialize, Debug, PartialEq)]
/// struct Person {
///     name: String,
///     #[serde(flatten, with = "prefix_home")]
///     home: Address,
///     #[serde(flatten, with = "prefix_work")]
///     work: Option<Address>,
/// }
///
/// let person = Person {
///     name: "Ann".into(),
///     home: Address { street: "1 Elm St".into(), city: "Oslo".into() },
///     work: Some(Address { street: "2 Oak Rd".into(), city: "Bergen".into() }),
/// };
/// let json = serde_json::to_string(&person).unwrap();
/// assert_eq!(
///     json,
///     r#"{"name":"Ann","home_street":"1 Elm St","home_city":"Oslo","work_street":"2 Oak Rd","work_city":"Bergen"}"#
/// );
/// assert_eq!(serde_json::from_str::<Person>(&json).unwrap(), person);
///
/// let at_home: Person =
///     serde_json::from_str(r#"{"name":"Bo","home_street":"3 Ash Ln","home_city":"Rome"}"#).unwrap();
/// assert_eq!(at_home.work, None);
/// ```
#[macro_export]
macro_rules! with_prefix {
    ($(#[$meta:meta])+ $vis:vis $name:ident, $prefix:literal $(,)?) => {
        $(#[$meta])+
        $vis mod $name {
            $crate::with_prefix!(@functions $prefix);
        }
    };
    ($vis:vis $name:ident, $prefix:literal $(,)?) => {
        #[doc = concat!("Puts `", $prefix, "` before the keys of a flattened struct or map.")]
        $vis mod $name {
            $crate::with_prefix!(@functions $prefix);
        }
    };
    (@functions $prefix:literal) => {
        /// Writes the value's fields or entries with the prefix on their keys.
        #[inline]
        pub fn serialize<T, S>(
            value: &T,
            serializer: S,
        ) -> $crate::__private__::Result<S::Ok, S::Error>
        where
            T: $crate::serde::Serialize + ?Sized,
            S: $crate::serde::Serializer,
        {
            $crate::__private_prefix::serialize(value, serializer, $prefix)
        }

        /// Reads the value from the keys that have the prefix, without it.
        #[inline]
        pub fn deserialize<'de, T, D>(deserializer: D) -> $crate::__private__::Result<T, D::Error>
        where
            T: $crate::serde::Deserialize<'de>,
            D: $crate::serde::Deserializer<'de>,
        {
            $crate::__private_prefix::deserialize(deserializer, $prefix)
        }
    };
}

/// What the expansion of `with_prefix!` calls. Not a public interface.
pub mod support {
    use alloc::string::{String, ToString};
    use core::fmt::{self, Display};

    use serde::de::value::{MapAccessDeserializer, StringDeserializer};
    use serde::de::{DeserializeSeed, IgnoredAny, MapAccess, Visitor};
    use serde::ser::{Impossible, SerializeMap, SerializeStruct};
    use serde::{Deserialize, Deserializer, Serialize, Serializer};

    /// Writes `value` with `prefix` before each of its keys.
    ///
    /// ```
    /// let mut out = Vec::new();
    /// let map = std::collections::BTreeMap::from([("a", 1)]);
    /// quillon::__private_prefix::serialize(&map, &mut serde_json::Serializer::new(&mut out), "x_")
    ///     .unwrap();
    /// assert_eq!(out, br#"{"x_a":1}"#);
    /// ```
    #[inline]
    pub fn serialize<T, S>(
        value: &T,
        serializer: S,
        prefix: &'static str,
    ) -> Result<S::Ok, S::Error>
    where
        T: Serialize + ?Sized,
        S: Serializer,
    {
        value.serialize(Prefixer {
            inner: serializer,
            prefix,
        })
    }

    /// Reads a `T` from the keys that start with `prefix`, without it.
    ///
    /// ```
    /// use std::collections::BTreeMap;
    ///
    /// let mut de = serde_json::Deserializer::from_str(r#"{"x_a":1,"b":2}"#);
    /// let map: BTreeMap<String, u8> = quillon::__private_prefix::deserialize(&mut de, "x_").unwrap();
    /// assert_eq!(map, BTreeMap::from([("a".to_owned(), 1)]));
    /// ```
    #[inline]
    pub fn deserialize<'de, T, D>(deserializer: D, prefix: &'static str) -> Result<T, D::Error>
    where
        T: Deserialize<'de>,
        D: Deserializer<'de>,
    {
        T::deserialize(Unprefixer {
            inner: deserializer,
            prefix,
        })
    }

    /// A key with the prefix before it.
    struct Prefixed<'a> {
        prefix: &'static str,
        key: &'a str,
    }

    impl Display for Prefixed<'_> {
        #[inline]
        fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
            formatter.write_str(self.prefix)?;
            formatter.write_str(self.key)
        }
    }

    impl Serialize for Prefixed<'_> {
        #[inline]
        fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
            serializer.collect_str(self)
        }
    }

    /// Refuses, with `$refuse`'s message, the kinds of values a serializer
    /// here does not take.
    macro_rules! refuse {
        ($refuse:ident: $($method:ident($($argument:ident: $type:ty),*) -> $result:ty, $what:literal;)+) => {$(
            fn $method(self, $($argument: $type),*) -> Result<$result, Self::Error> {
                $(let _ = $argument;)*
                Err($refuse($what))
            }
        )+};
    }

    #[inline]
    fn refused_value<E: serde::ser::Error>(what: &str) -> E {
        E::custom(format_args!(
            "with_prefix! puts a prefix on the keys of a struct or a map, not of {what}"
        ))
    }

    #[inline]
    fn refused_key<E: serde::ser::Error>(what: &str) -> E {
        E::custom(format_args!(
            "with_prefix! needs keys that are strings, not {what}"
        ))
    }

    /// Writes a struct or a map through `inner` with prefixed keys.
    struct Prefixer<S> {
        inner: S,
        prefix: &'static str,
    }

    impl<S: Serializer> Serializer for Prefixer<S> {
        type Ok = S::Ok;
        type Error = S::Error;
        type SerializeSeq = Impossible<S::Ok, S::Error>;
        type SerializeTuple = Impossible<S::Ok, S::Error>;
        type SerializeTupleStruct = Impossible<S::Ok, S::Error>;
        type SerializeTupleVariant = Impossible<S::Ok, S::Error>;
        type SerializeMap = PrefixedMap<S::SerializeMap>;
        type SerializeStruct = PrefixedMap<S::SerializeMap>;
        type SerializeStructVariant = Impossible<S::Ok, S::Error>;

        #[inline]
        fn serialize_none(self) -> Result<S::Ok, S::Error> {
            self.inner.serialize_none()
        }

        #[inline]
        fn serialize_some<T: Serialize + ?Sized>(self, value: &T) -> Result<S::Ok, S::Error> {
            value.serialize(self)
        }

        #[inline]
        fn serialize_unit(self) -> Result<S::Ok, S::Error> {
            self.inner.serialize_unit()
        }

        #[inline]
        fn serialize_unit_struct(self, name: &'static str) -> Result<S::Ok, S::Error> {
            self.inner.serialize_unit_struct(name)
        }

        #[inline]
        fn serialize_newtype_struct<T: Serialize + ?Sized>(
            self,
            _: &'static str,
            value: &T,
        ) -> Result<S::Ok, S::Error> {
            value.serialize(self)
        }

        #[inline]
        fn serialize_map(self, length: Option<usize>) -> Result<Self::SerializeMap, S::Error> {
            Ok(PrefixedMap {
                inner: self.inner.serialize_map(length)?,
                prefix: self.prefix,
            })
        }

        #[inline]
        fn serialize_struct(
            self,
            _: &'static str,
            length: usize,
        ) -> Result<Self::SerializeStruct, S::Error> {
            self.serialize_map(Some(length))
        }

        #[inline]
        fn is_human_readable(&self) -> bool {
            self.inner.is_human_readable()
        }

        refuse! { refused_value:
            serialize_bool(value: bool) -> S::Ok, "a boolean";
            serialize_i8(value: i8) -> S::Ok, "an integer";
            serialize_i16(value: i16) -> S::Ok, "an integer";
            serialize_i32(value: i32) -> S::Ok, "an integer";
            serialize_i64(value: i64) -> S::Ok, "an integer";
            serialize_i128(value: i128) -> S::Ok, "an integer";
            serialize_u8(value: u8) -> S::Ok, "an integer";
            serialize_u16(value: u16) -> S::Ok, "an integer";
            serialize_u32(value: u32) -> S::Ok, "an integer";
            serialize_u64(value: u64) -> S::Ok, "an integer";
            serialize_u128(value: u128) -> S::Ok, "an integer";
            serialize_f32(value: f32) -> S::Ok, "a float";
            serialize_f64(value: f64) -> S::Ok, "a float";
            serialize_char(value: char) -> S::Ok, "a character";
            serialize_str(value: &str) -> S::Ok, "a string";
            serialize_bytes(value: &[u8]) -> S::Ok, "bytes";
            serialize_unit_variant(name: &'static str, index: u32, variant: &'static str)
                -> S::Ok, "an enum";
            serialize_seq(length: Option<usize>) -> Self::SerializeSeq, "a sequence";
            serialize_tuple(length: usize) -> Self::SerializeTuple, "a tuple";
            serialize_tuple_struct(name: &'static str, length: usize)
                -> Self::SerializeTupleStruct, "a tuple struct";
            serialize_tuple_variant(name: &'static str, index: u32, variant: &'static str, length: usize)
                -> Self::SerializeTupleVariant, "an enum";
            serialize_struct_variant(name: &'static str, index: u32, variant: &'static str, length: usize)
                -> Self::SerializeStructVariant, "an enum";
        }

        #[inline]
        fn serialize_newtype_variant<T: Serialize + ?Sized>(
            self,
            _: &'static str,
            _: u32,
            _: &'static str,
            _: &T,
        ) -> Result<S::Ok, S::Error> {
            Err(refused_value("an enum"))
        }
    }

    /// The entries of a struct or a map, written with prefixed keys.
    struct PrefixedMap<M> {
        inner: M,
        prefix: &'static str,
    }

    impl<M: SerializeMap> SerializeStruct for PrefixedMap<M> {
        type Ok = M::Ok;
        type Error = M::Error;

        #[inline]
        fn serialize_field<T: Serialize + ?Sized>(
            &mut self,
            key: &'static str,
            value: &T,
        ) -> Result<(), M::Error> {
            let key = Prefixed {
                prefix: self.prefix,
                key,
            };
            self.inner.serialize_entry(&key, value)
        }

        #[inline]
        fn end(self) -> Result<M::Ok, M::Error> {
            self.inner.end()
        }
    }

    impl<M: SerializeMap> SerializeMap for PrefixedMap<M> {
        type Ok = M::Ok;
        type Error = M::Error;

        #[inline]
        fn serialize_key<T: Serialize + ?Sized>(&mut self, key: &T) -> Result<(), M::Error> {
            self.inner.serialize_key(&PrefixedKey {
                key,
                prefix: self.prefix,
            })
        }

        #[inline]
        fn serialize_value<T: Serialize + ?Sized>(&mut self, value: &T) -> Result<(), M::Error> {
            self.inner.serialize_value(value)
        }

        #[inline]
        fn end(self) -> Result<M::Ok, M::Error> {
            self.inner.end()
        }
    }

    /// A map's key, written with the prefix before it.
    struct PrefixedKey<'a, T: ?Sized> {
        key: &'a T,
        prefix: &'static str,
    }

    impl<T: Serialize + ?Sized> Serialize for PrefixedKey<'_, T> {
        #[inline]
        fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
            self.key.serialize(KeyPrefixer {
                inner: serializer,
                prefix: self.prefix,
            })
        }
    }

    /// Writes a string key through `inner` with the prefix before it.
    struct KeyPrefixer<S> {
        inner: S,
        prefix: &'static str,
    }

    impl<S: Serializer> Serializer for KeyPrefixer<S> {
        type Ok = S::Ok;
        type Error = S::Error;
        type SerializeSeq = Impossible<S::Ok, S::Error>;
        type SerializeTuple = Impossible<S::Ok, S::Error>;
        type SerializeTupleStruct = Impossible<S::Ok, S::Error>;
        type SerializeTupleVariant = Impossible<S::Ok, S::Error>;
        type SerializeMap = Impossible<S::Ok, S::Error>;
        type SerializeStruct = Impossible<S::Ok, S::Error>;
        type SerializeStructVariant = Impossible<S::Ok, S::Error>;

        #[inline]
        fn serialize_str(self, key: &str) -> Result<S::Ok, S::Error> {
            self.inner.collect_str(&Prefixed {
                prefix: self.prefix,
                key,
            })
        }

        #[inline]
        fn serialize_char(self, key: char) -> Result<S::Ok, S::Error> {
            self.serialize_str(key.encode_utf8(&mut [0; 4]))
        }

        #[inline]
        fn serialize_newtype_struct<T: Serialize + ?Sized>(
            self,
            _: &'static str,
            key: &T,
        ) -> Result<S::Ok, S::Error> {
            key.serialize(self)
        }

        #[inline]
        fn collect_str<T: Display + ?Sized>(self, key: &T) -> Result<S::Ok, S::Error> {
            self.serialize_str(&key.to_string())
        }

        #[inline]
        fn is_human_readable(&self) -> bool {
            self.inner.is_human_readable()
        }

        refuse! { refused_key:
            serialize_bool(value: bool) -> S::Ok, "booleans";
            serialize_i8(value: i8) -> S::Ok, "integers";
            serialize_i16(value: i16) -> S::Ok, "integers";
            serialize_i32(value: i32) -> S::Ok, "integers";
            serialize_i64(value: i64) -> S::Ok, "integers";
            serialize_i128(value: i128) -> S::Ok, "integers";
            serialize_u8(value: u8) -> S::Ok, "integers";
            serialize_u16(value: u16) -> S::Ok, "integers";
            serialize_u32(value: u32) -> S::Ok, "integers";
            serialize_u64(value: u64) -> S::Ok, "integers";
            serialize_u128(value: u128) -> S::Ok, "integers";
            serialize_f32(value: f32) -> S::Ok, "floats";
            serialize_f64(value: f64) -> S::Ok, "floats";
            serialize_bytes(value: &[u8]) -> S::Ok, "bytes";
            serialize_none() -> S::Ok, "options";
            serialize_unit() -> S::Ok, "units";
            serialize_unit_struct(name: &'static str) -> S::Ok, "units";
            serialize_unit_variant(name: &'static str, index: u32, variant: &'static str)
                -> S::Ok, "enums";
            serialize_seq(length: Option<usize>) -> Self::SerializeSeq, "sequences";
            serialize_tuple(length: usize) -> Self::SerializeTuple, "tuples";
            serialize_tuple_struct(name: &'static str, length: usize)
                -> Self::SerializeTupleStruct, "tuples";
            serialize_tuple_variant(name: &'static str, index: u32, variant: &'static str, length: usize)
                -> Self::SerializeTupleVariant, "enums";
            serialize_map(length: Option<usize>) -> Self::SerializeMap, "maps";
            serialize_struct(name: &'static str, length: usize) -> Self::SerializeStruct, "structs";
            serialize_struct_variant(name: &'static str, index: u32, variant: &'static str, length: usize)
                -> Self::SerializeStructVariant, "enums";
        }

        #[inline]
        fn serialize_some<T: Serialize + ?Sized>(self, _: &T) -> Result<S::Ok, S::Error> {
            Err(refused_key("options"))
        }

        #[inline]
        fn serialize_newtype_variant<T: Serialize + ?Sized>(
            self,
            _: &'static str,
            _: u32,
            _: &'static str,
            _: &T,
        ) -> Result<S::Ok, S::Error> {
            Err(refused_key("enums"))
        }
    }

    /// Reads a struct, a map or an `Option` of either from the entries of
    /// `inner` whose keys have the prefix.
    struct Unprefixer<D> {
        inner: D,
        prefix: &'static str,
    }

    impl<'de, D: Deserializer<'de>> Deserializer<'de> for Unprefixer<D> {
        type Error = D::Error;

        #[inline]
        fn deserialize_any<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, D::Error> {
            self.inner.deserialize_map(UnprefixVisitor {
                visitor,
                prefix: self.prefix,
                optional: false,
            })
        }

        #[inline]
        fn deserialize_option<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, D::Error> {
            self.inner.deserialize_map(UnprefixVisitor {
                visitor,
                prefix: self.prefix,
                optional: true,
            })
        }

        #[inline]
        fn deserialize_newtype_struct<V: Visitor<'de>>(
            self,
            _: &'static str,
            visitor: V,
        ) -> Result<V::Value, D::Error> {
            visitor.visit_newtype_struct(self)
        }

        #[inline]
        fn is_human_readable(&self) -> bool {
            self.inner.is_human_readable()
        }

        serde::forward_to_deserialize_any! {
            bool i8 i16 i32 i64 i128 u8 u16 u32 u64 u128 f32 f64 char str string
            bytes byte_buf unit unit_struct seq tuple tuple_struct map struct enum
            identifier ignored_any
        }
    }

    struct UnprefixVisitor<V> {
        visitor: V,
        prefix: &'static str,
        /// Whether the visitor reads an `Option`: `None` when no key has the
        /// prefix.
        optional: bool,
    }

    impl<'de, V: Visitor<'de>> Visitor<'de> for UnprefixVisitor<V> {
        type Value = V::Value;

        #[inline]
        fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
            formatter.write_str("a map with prefixed keys")
        }

        #[inline]
        fn visit_map<A: MapAccess<'de>>(self, map: A) -> Result<V::Value, A::Error> {
            let mut entries = UnprefixedEntries {
                map,
                prefix: self.prefix,
                pending: None,
            };
            if !self.optional {
                return self.visitor.visit_map(entries);
            }
            match entries.next_prefixed_key()? {
                None => self.visitor.visit_none(),
                Some(key) => {
                    entries.pending = Some(key);
                    self.visitor.visit_some(MapAccessDeserializer::new(entries))
                }
            }
        }
    }

    /// The entries of `map` whose keys have the prefix, without it.
    struct UnprefixedEntries<A> {
        map: A,
        prefix: &'static str,
        /// A key already taken from `map`, to be handed out first.
        pending: Option<String>,
    }

    impl<'de, A: MapAccess<'de>> UnprefixedEntries<A> {
        /// The next key with the prefix, without it; the entries before it
        /// are skipped.
        #[inline]
        fn next_prefixed_key(&mut self) -> Result<Option<String>, A::Error> {
            while let Some(key) = self.map.next_key::<KeyText>()? {
                match key.0 {
                    Some(mut text) if text.starts_with(self.prefix) => {
                        text.drain(..self.prefix.len());
                        return Ok(Some(text));
                    }
                    _ => {
                        self.map.next_value::<IgnoredAny>()?;
                    }
                }
            }
            Ok(None)
        }
    }

    impl<'de, A: MapAccess<'de>> MapAccess<'de> for UnprefixedEntries<A> {
        type Error = A::Error;

        #[inline]
        fn next_key_seed<K: DeserializeSeed<'de>>(
            &mut self,
            seed: K,
        ) -> Result<Option<K::Value>, A::Error> {
            let key = match self.pending.take() {
                Some(key) => Some(key),
                None => self.next_prefixed_key()?,
            };
            match key {
                Some(key) => seed
                    .deserialize(StringDeserializer::<A::Error>::new(key))
                    .map(Some),
                None => Ok(None),
            }
        }

        #[inline]
        fn next_value_seed<T: DeserializeSeed<'de>>(
            &mut self,
            seed: T,
        ) -> Result<T::Value, A::Error> {
            self.map.next_value_seed(seed)
        }
    }

    /// A map key: its text if it is a string, `None` for any other key.
    struct KeyText(Option<String>);

    impl<'de> Deserialize<'de> for KeyText {
        #[inline]
        fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
            deserializer.deserialize_any(KeyTextVisitor)
        }
    }

    struct KeyTextVisitor;

    /// Keys of other kinds, which cannot have the prefix.
    macro_rules! other_keys {
        ($($method:ident($type:ty);)+) => {$(
            fn $method<E: serde::de::Error>(self, _: $type) -> Result<KeyText, E> {
                Ok(KeyText(None))
            }
        )+};
    }

    impl Visitor<'_> for KeyTextVisitor {
        type Value = KeyText;

        #[inline]
        fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
            formatter.write_str("a map key")
        }

        #[inline]
        fn visit_str<E: serde::de::Error>(self, text: &str) -> Result<KeyText, E> {
            Ok(KeyText(Some(text.into())))
        }

        #[inline]
        fn visit_string<E: serde::de::Error>(self, text: String) -> Result<KeyText, E> {
            Ok(KeyText(Some(text)))
        }

        #[inline]
        fn visit_char<E: serde::de::Error>(self, key: char) -> Result<KeyText, E> {
            Ok(KeyText(Some(key.to_string())))
        }

        #[inline]
        fn visit_bytes<E: serde::de::Error>(self, bytes: &[u8]) -> Result<KeyText, E> {
            Ok(KeyText(core::str::from_utf8(bytes).ok().map(String::from)))
        }

        #[inline]
        fn visit_unit<E: serde::de::Error>(self) -> Result<KeyText, E> {
            Ok(KeyText(None))
        }

        #[inline]
        fn visit_none<E: serde::de::Error>(self) -> Result<KeyText, E> {
            Ok(KeyText(None))
        }

        other_keys! {
            visit_bool(bool);
            visit_i64(i64);
            visit_i128(i128);
            visit_u64(u64);
            visit_u128(u128);
            visit_f64(f64);
        }
    }
}

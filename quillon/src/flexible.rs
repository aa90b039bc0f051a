//! Readers for input that is not always written the same way: the
//! [`Flexible`] time form and [`NumberOrString`].

use core::fmt::{self, Display};
use core::marker::PhantomData;
use core::str::FromStr;

use alloc::string::String;
use serde::de::{IntoDeserializer, Unexpected, Visitor};
use serde::{Deserialize, Deserializer, Serialize, Serializer};

use crate::formats::{Flexible, PreferNumber, PreferString};
use crate::own_adapter::generic_adapter;
use crate::time::{TimeForm, TimeValue, Unit};
use crate::{DeserializeAs, SerializeAs};

/// Writes a whole number of units as an integer and anything else as a float;
/// reads whatever the format holds through the form that reads it, so that
/// every value reads exactly as that form would read it.
impl TimeForm for Flexible {
    #[inline]
    fn serialize_time<T: TimeValue, S: Serializer>(
        value: &T,
        unit: Unit,
        serializer: S,
    ) -> Result<S::Ok, S::Error> {
        match value.to_nanos() {
            Ok(nanos) if nanos % unit.nanos != 0 => {
                <f64 as TimeForm>::serialize_time(value, unit, serializer)
            }
            Ok(nanos) if nanos < 0 => <i64 as TimeForm>::serialize_time(value, unit, serializer),
            // Also reports why a value has no count of nanoseconds.
            _ => <u64 as TimeForm>::serialize_time(value, unit, serializer),
        }
    }

    #[inline]
    fn deserialize_time<'de, T: TimeValue, D: Deserializer<'de>>(
        deserializer: D,
        unit: Unit,
    ) -> Result<T, D::Error> {
        deserializer.deserialize_any(FlexibleTimeVisitor {
            unit,
            marker: PhantomData,
        })
    }
}

struct FlexibleTimeVisitor<T> {
    unit: Unit,
    marker: PhantomData<T>,
}

impl<T: TimeValue> Visitor<'_> for FlexibleTimeVisitor<T> {
    type Value = T;

    #[inline]
    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str("a number as an integer, a float or a decimal string")
    }

    #[inline]
    fn visit_u64<E: serde::de::Error>(self, value: u64) -> Result<T, E> {
        <u64 as TimeForm>::deserialize_time(
            IntoDeserializer::<E>::into_deserializer(value),
            self.unit,
        )
    }

    #[inline]
    fn visit_i64<E: serde::de::Error>(self, value: i64) -> Result<T, E> {
        <i64 as TimeForm>::deserialize_time(
            IntoDeserializer::<E>::into_deserializer(value),
            self.unit,
        )
    }

    #[inline]
    fn visit_u128<E: serde::de::Error>(self, value: u128) -> Result<T, E> {
        match u64::try_from(value) {
            Ok(value) => self.visit_u64(value),
            Err(_) => Err(E::invalid_value(
                Unexpected::Other("a 128-bit integer"),
                &self,
            )),
        }
    }

    #[inline]
    fn visit_i128<E: serde::de::Error>(self, value: i128) -> Result<T, E> {
        match i64::try_from(value) {
            Ok(value) => self.visit_i64(value),
            Err(_) => Err(E::invalid_value(
                Unexpected::Other("a 128-bit integer"),
                &self,
            )),
        }
    }

    #[inline]
    fn visit_f64<E: serde::de::Error>(self, value: f64) -> Result<T, E> {
        <f64 as TimeForm>::deserialize_time(
            IntoDeserializer::<E>::into_deserializer(value),
            self.unit,
        )
    }

    #[inline]
    fn visit_str<E: serde::de::Error>(self, text: &str) -> Result<T, E> {
        <String as TimeForm>::deserialize_time(
            IntoDeserializer::<E>::into_deserializer(text),
            self.unit,
        )
    }
}

generic_adapter! {
    /// Reads a number written either as a number or as a string holding one,
    /// and writes it as a number (the default, [`PreferNumber`]) or as a
    /// string ([`PreferString`]).
    ///
    /// For APIs that send `"amount": 12` in one reply and `"amount": "12"` in
    /// the next. A number is read through the type's own `Deserialize`, so
    /// serde's range checks apply (`300` is not a `u8`, `1.5` is not an
    /// integer); a string through its `FromStr`, so `"12"` reads into any type
    /// that parses. The value is written through `Serialize` with
    /// `PreferNumber`, through `Display` with `PreferString`.
    ///
    /// Reading asks the format what it holds, so it works in every
    /// self-describing format, text or binary: JSON, CBOR, MessagePack, TOML.
    /// postcard and other formats that do not say what they hold cannot tell
    /// a number from a string; there, write and read the plain form
    /// ([`Same`](crate::Same) or [`DisplayFromStr`](crate::DisplayFromStr)).
    /// In JSON, an integer beyond 64 bits reaches the adapter as a float; send
    /// such numbers as strings.
    ///
    /// ```
    /// use quillon::formats::PreferString;
    /// use quillon::NumberOrString;
    /// use serde::{Deserialize, Serialize};
    ///
    /// #[derive(Serialize, Deserialize, Debug, PartialEq)]
    /// struct Charge {
    ///     #[serde(with = "quillon::As::<NumberOrString>")]
    ///     amount: u64,
    ///     #[serde(with = "quillon::As::<Vec<NumberOrString<PreferString>>>")]
    ///     rates: Vec<f64>,
    /// }
    ///
    /// let charge: Charge = serde_json::from_str(r#"{"amount":"1250","rates":[0.5,"1.25"]}"#).unwrap();
    /// assert_eq!(charge, Charge { amount: 1250, rates: vec![0.5, 1.25] });
    /// assert_eq!(serde_json::to_string(&charge).unwrap(), r#"{"amount":1250,"rates":["0.5","1.25"]}"#);
    ///
    /// let error = serde_json::from_str::<Charge>(r#"{"amount":"12.50","rates":[]}"#).unwrap_err();
    /// assert!(error.to_string().starts_with(
    ///     r#"invalid value: string "12.50", expected a u64 as a number or a string: invalid digit found in string"#
    /// ));
    /// ```
    pub struct NumberOrString<Form = PreferNumber>;
}

impl<T: Serialize + ?Sized> SerializeAs<T> for NumberOrString<PreferNumber> {
    #[inline]
    fn serialize_as<S: Serializer>(source: &T, serializer: S) -> Result<S::Ok, S::Error> {
        source.serialize(serializer)
    }
}

impl<T: Display + ?Sized> SerializeAs<T> for NumberOrString<PreferString> {
    #[inline]
    fn serialize_as<S: Serializer>(source: &T, serializer: S) -> Result<S::Ok, S::Error> {
        serializer.collect_str(source)
    }
}

impl<'de, T, Form> DeserializeAs<'de, T> for NumberOrString<Form>
where
    T: Deserialize<'de> + FromStr,
    T::Err: Display,
{
    #[inline]
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<T, D::Error> {
        deserializer.deserialize_any(NumberOrStringVisitor(PhantomData))
    }
}

struct NumberOrStringVisitor<T>(PhantomData<T>);

/// What `NumberOrString` reads, with the parser's reason when a string did
/// not parse.
struct ExpectedNumber<T, R> {
    reason: Option<R>,
    marker: PhantomData<T>,
}

impl<T, R: Display> serde::de::Expected for ExpectedNumber<T, R> {
    #[inline]
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(
            formatter,
            "a {} as a number or a string",
            core::any::type_name::<T>()
        )?;
        match &self.reason {
            Some(reason) => write!(formatter, ": {reason}"),
            None => Ok(()),
        }
    }
}

/// Hands a number to the type's own `Deserialize`.
macro_rules! visit_numbers {
    ($($method:ident($type:ty);)+) => {$(
        fn $method<E: serde::de::Error>(self, value: $type) -> Result<T, E> {
            T::deserialize(IntoDeserializer::<E>::into_deserializer(value))
        }
    )+};
}

impl<'de, T> Visitor<'de> for NumberOrStringVisitor<T>
where
    T: Deserialize<'de> + FromStr,
    T::Err: Display,
{
    type Value = T;

    #[inline]
    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        serde::de::Expected::fmt(
            &ExpectedNumber::<T, &str> {
                reason: None,
                marker: PhantomData,
            },
            formatter,
        )
    }

    visit_numbers! {
        visit_i8(i8);
        visit_i16(i16);
        visit_i32(i32);
        visit_i64(i64);
        visit_i128(i128);
        visit_u8(u8);
        visit_u16(u16);
        visit_u32(u32);
        visit_u64(u64);
        visit_u128(u128);
        visit_f32(f32);
        visit_f64(f64);
    }

    #[inline]
    fn visit_str<E: serde::de::Error>(self, text: &str) -> Result<T, E> {
        text.parse().map_err(|reason| {
            E::invalid_value(
                Unexpected::Str(text),
                &ExpectedNumber::<T, _> {
                    reason: Some(reason),
                    marker: PhantomData,
                },
            )
        })
    }
}

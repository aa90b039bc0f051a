//! `DeserializeFromStr` and `SerializeDisplay` on real types: values travel
//! as the strings that `Display` writes and `FromStr` reads.

#![deny(warnings, rust_2018_idioms, unused_qualifications)]

use std::fmt;
use std::marker::PhantomData;
use std::str::FromStr;

use quillon::{DeserializeFromStr, SerializeDisplay};
use serde::de::value::{BytesDeserializer, Error as ValueError, StrDeserializer};
use serde::{Deserialize, Serialize};

/// A colour written `#rrggbb`.
#[derive(Debug, PartialEq, DeserializeFromStr, SerializeDisplay)]
struct Rgb(u8, u8, u8);

#[derive(Debug, PartialEq)]
struct BadColour(String);

impl fmt::Display for BadColour {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "`{}` is not a #rrggbb colour", self.0)
    }
}

impl FromStr for Rgb {
    type Err = BadColour;

    fn from_str(s: &str) -> Result<Self, Self::Err> {
        let bad = || BadColour(s.to_owned());
        let hex = s
            .strip_prefix('#')
            .filter(|h| h.len() == 6)
            .ok_or_else(bad)?;
        let byte = |i: usize| {
            u8::from_str_radix(hex.get(i..i + 2).ok_or_else(bad)?, 16).map_err(|_| bad())
        };
        Ok(Rgb(byte(0)?, byte(2)?, byte(4)?))
    }
}

impl fmt::Display for Rgb {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "#{:02x}{:02x}{:02x}", self.0, self.1, self.2)
    }
}

#[derive(Debug, PartialEq, Serialize, Deserialize)]
struct Palette {
    main: Rgb,
    others: Vec<Rgb>,
}

#[test]
fn values_round_trip_as_strings() {
    let palette = Palette {
        main: Rgb(255, 128, 0),
        others: vec![Rgb(0, 0, 0), Rgb(1, 2, 3)],
    };
    let json = serde_json::to_string(&palette).unwrap();
    assert_eq!(
        json,
        r##"{"main":"#ff8000","others":["#000000","#010203"]}"##
    );
    assert_eq!(serde_json::from_str::<Palette>(&json).unwrap(), palette);
}

#[test]
fn a_rejected_string_reports_the_parse_error_text() {
    let error = Rgb::deserialize(StrDeserializer::<ValueError>::new("teal")).unwrap_err();
    assert_eq!(error.to_string(), "`teal` is not a #rrggbb colour");

    let error = serde_json::from_str::<Rgb>(r##""#12""##).unwrap_err();
    assert_eq!(
        error.to_string(),
        "`#12` is not a #rrggbb colour at line 1 column 5"
    );
}

#[test]
fn other_input_is_an_invalid_type_expecting_a_string() {
    let error = serde_json::from_str::<Rgb>("5").unwrap_err();
    assert_eq!(
        error.to_string(),
        "invalid type: integer `5`, expected a string at line 1 column 1"
    );
    let error = serde_json::from_str::<Rgb>("[1, 2, 3]").unwrap_err();
    assert!(
        error
            .to_string()
            .starts_with("invalid type: sequence, expected a string"),
        "{error}"
    );
}

#[test]
fn bytes_are_read_as_utf8() {
    // BytesDeserializer hands its input to `visit_bytes` whatever is asked.
    let colour = Rgb::deserialize(BytesDeserializer::<ValueError>::new(b"#0a0b0c")).unwrap();
    assert_eq!(colour, Rgb(10, 11, 12));

    let error = Rgb::deserialize(BytesDeserializer::<ValueError>::new(b"te\xffal")).unwrap_err();
    // The text of the `Utf8Error` for this input.
    assert_eq!(
        error.to_string(),
        "invalid utf-8 sequence of 1 bytes from index 2"
    );

    // Valid UTF-8 that does not parse fails like the same string.
    let error = Rgb::deserialize(BytesDeserializer::<ValueError>::new(b"teal")).unwrap_err();
    assert_eq!(error.to_string(), "`teal` is not a #rrggbb colour");
}

/// Fields are not read: an enum works like a struct.
#[derive(Debug, PartialEq, DeserializeFromStr, SerializeDisplay)]
enum Level {
    Low,
    High,
}

impl FromStr for Level {
    type Err = String;

    fn from_str(s: &str) -> Result<Self, Self::Err> {
        match s {
            "low" => Ok(Level::Low),
            "high" => Ok(Level::High),
            _ => Err(format!("unknown level {s:?}")),
        }
    }
}

impl fmt::Display for Level {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(match self {
            Level::Low => "low",
            Level::High => "high",
        })
    }
}

#[test]
fn enums_round_trip() {
    assert_eq!(
        serde_json::to_string(&[Level::High, Level::Low]).unwrap(),
        r#"["high","low"]"#
    );
    assert_eq!(
        serde_json::from_str::<Level>(r#""low""#).unwrap(),
        Level::Low
    );
    let error = serde_json::from_str::<Level>(r#""mid""#).unwrap_err();
    assert_eq!(
        error.to_string(),
        r#"unknown level "mid" at line 1 column 5"#
    );
}

/// A lifetime, a bounded parameter with a default, and a where clause with a
/// trailing comma. The impls carry no bound on `T` of their own: they hold
/// wherever the `Display` and `FromStr` impls below do.
#[derive(Debug, PartialEq, DeserializeFromStr, SerializeDisplay)]
struct Tagged<'a, T: Clone = u8>
where
    T: fmt::Debug,
{
    value: T,
    marker: PhantomData<&'a ()>,
}

impl<'a, T: Clone + fmt::Debug + FromStr> FromStr for Tagged<'a, T> {
    type Err = String;

    fn from_str(s: &str) -> Result<Self, Self::Err> {
        let value = s.strip_prefix("tag:").ok_or("missing tag:")?;
        let value = value.parse().map_err(|_| format!("bad value {value:?}"))?;
        Ok(Tagged {
            value,
            marker: PhantomData,
        })
    }
}

impl<'a, T: Clone + fmt::Debug + fmt::Display> fmt::Display for Tagged<'a, T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "tag:{}", self.value)
    }
}

/// Serialises to JSON and reads the JSON back.
fn round_trip<T>(value: &T) -> T
where
    T: Serialize + for<'de> Deserialize<'de>,
{
    let json = serde_json::to_string(value).unwrap();
    serde_json::from_str(&json).unwrap()
}

#[test]
fn generic_types_with_lifetimes_and_defaults() {
    let default: Tagged<'static> = Tagged {
        value: 7,
        marker: PhantomData,
    };
    assert_eq!(serde_json::to_string(&default).unwrap(), r#""tag:7""#);
    assert_eq!(round_trip(&default), default);

    let text: Tagged<'_, String> = Tagged {
        value: "x".to_owned(),
        marker: PhantomData,
    };
    assert_eq!(round_trip(&text), text);

    let error = serde_json::from_str::<Tagged<'static>>(r#""tag:300""#).unwrap_err();
    assert_eq!(error.to_string(), r#"bad value "300" at line 1 column 9"#);
}

/// A const parameter: exactly `N` bytes in hex.
#[derive(Debug, PartialEq, DeserializeFromStr, SerializeDisplay)]
struct Digest<const N: usize>([u8; N]);

impl<const N: usize> FromStr for Digest<N> {
    type Err = String;

    fn from_str(s: &str) -> Result<Self, Self::Err> {
        if s.len() != 2 * N || !s.is_ascii() {
            return Err(format!("expected {} hex digits", 2 * N));
        }
        let mut bytes = [0; N];
        for (i, byte) in bytes.iter_mut().enumerate() {
            *byte = u8::from_str_radix(&s[2 * i..2 * i + 2], 16).map_err(|e| e.to_string())?;
        }
        Ok(Digest(bytes))
    }
}

impl<const N: usize> fmt::Display for Digest<N> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.0.iter().try_for_each(|b| write!(f, "{b:02x}"))
    }
}

#[test]
fn const_generic_types() {
    let digest = Digest([0xde, 0xad, 0xbe, 0xef]);
    assert_eq!(serde_json::to_string(&digest).unwrap(), r#""deadbeef""#);
    assert_eq!(round_trip(&digest), digest);
    let error = serde_json::from_str::<Digest<2>>(r#""deadbeef""#).unwrap_err();
    assert_eq!(
        error.to_string(),
        "expected 4 hex digits at line 1 column 10"
    );
}

/// The runtime library reached through a re-export instead of `::quillon`.
mod reexport {
    pub mod runtime {
        pub use quillon as lib;
    }
}

#[derive(Debug, PartialEq, DeserializeFromStr, SerializeDisplay)]
#[quillon(crate = "crate::reexport::runtime::lib")]
struct Quoted(u32);

#[derive(Debug, PartialEq, DeserializeFromStr, SerializeDisplay)]
#[quillon()]
#[quillon(crate = self::reexport::runtime::lib)]
struct Unquoted(u32);

macro_rules! impl_number_text {
    ($($ty:ident),*) => {$(
        impl FromStr for $ty {
            type Err = std::num::ParseIntError;

            fn from_str(s: &str) -> Result<Self, Self::Err> {
                s.parse().map($ty)
            }
        }

        impl fmt::Display for $ty {
            fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
                write!(f, "{}", self.0)
            }
        }
    )*};
}

impl_number_text!(Quoted, Unquoted);

#[test]
fn runtime_path_from_the_crate_option() {
    assert_eq!(serde_json::to_string(&Quoted(12)).unwrap(), r#""12""#);
    assert_eq!(round_trip(&Quoted(12)), Quoted(12));
    assert_eq!(round_trip(&Unquoted(3)), Unquoted(3));
    let error = serde_json::from_str::<Unquoted>(r#""x""#).unwrap_err();
    assert_eq!(
        error.to_string(),
        "invalid digit found in string at line 1 column 3"
    );
}

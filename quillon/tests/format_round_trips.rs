//! Every adapter family round-trips, by property test, through serde_json,
//! postcard (binary, not self-describing), CBOR (binary, self-describing)
//! and TOML (text); where a format cannot carry a family, a test says so.
//!
//! What the formats cannot carry, and so what the values here avoid:
//! * postcard cannot read the adapters that hold a value (`PickFirst`,
//!   `DefaultOnError`, `OneOrMany`, `SkipInvalid`): they need
//!   `deserialize_any` ([`postcard_cannot_read_the_holding_adapters`]).
//! * TOML has no null, so a `None` field is left out when written, and the
//!   fields that may be `None` carry `#[serde(default)]` to read back
//!   ([`toml_has_no_null`]). A TOML document is a table, so each family is a
//!   struct, and a table cannot repeat a key, so the pairs that
//!   `PairsAsMap` writes have distinct keys here.
//! * ciborium reads only from a reader, into types that borrow nothing, so
//!   the `BorrowCow` family goes through the other three formats only.

use std::borrow::Cow;
use std::collections::BTreeMap;
use std::fmt::Debug;
use std::time::{Duration, SystemTime, UNIX_EPOCH};

use proptest::prelude::*;
use quillon::formats::{Comma, PreferOne};
use quillon::{
    As, BoolFromInt, BorrowCow, Bytes, BytesOrString, DefaultOnError, DefaultOnNull,
    DisplayFromStr, FirstKeyWins, FromInto, IfHumanReadable, MapAsPairs, Micros, Millis, Nanos,
    NoneAsEmptyString, OneOrMany, PairsAsMap, PickFirst, Same, Seconds, Separated, SkipInvalid,
    TryFromInto, UniqueKeys,
};
use serde::de::DeserializeOwned;
use serde::{Deserialize, Serialize};

/// Which formats a family is checked through besides JSON and CBOR, which
/// carry every family.
#[derive(Clone, Copy)]
struct Also {
    postcard: bool,
    toml: bool,
}

const EVERY_FORMAT: Also = Also {
    postcard: true,
    toml: true,
};

/// Writes `value` in each format and reads it back.
fn round_trips<T>(value: &T, also: Also) -> Result<(), TestCaseError>
where
    T: Serialize + DeserializeOwned + PartialEq + Debug,
{
    let json = serde_json::to_string(value).unwrap();
    prop_assert_eq!(
        &serde_json::from_str::<T>(&json).unwrap(),
        value,
        "JSON {}",
        json
    );

    let mut cbor = Vec::new();
    ciborium::into_writer(value, &mut cbor).unwrap();
    prop_assert_eq!(
        &ciborium::from_reader::<T, _>(cbor.as_slice()).unwrap(),
        value,
        "CBOR"
    );

    if also.postcard {
        let bytes = postcard::to_allocvec(value).unwrap();
        prop_assert_eq!(
            &postcard::from_bytes::<T>(&bytes).unwrap(),
            value,
            "postcard"
        );
    }
    if also.toml {
        let text = toml::to_string(value).unwrap();
        prop_assert_eq!(&toml::from_str::<T>(&text).unwrap(), value, "TOML {}", text);
    }
    Ok(())
}

/// Short strings, with the characters formats escape.
fn text() -> impl Strategy<Value = String> {
    "[a-z \"\\\\\n\u{e9}]{0,6}"
}

#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Strings {
    #[serde(with = "As::<DisplayFromStr>")]
    number: u64,
    #[serde(with = "As::<DisplayFromStr>")]
    real: f64,
    #[serde(with = "As::<NoneAsEmptyString>", default)]
    maybe: Option<u32>,
    #[serde(with = "As::<Vec<DisplayFromStr>>")]
    list: Vec<i16>,
    #[serde(with = "As::<BTreeMap<DisplayFromStr, DisplayFromStr>>")]
    by_id: BTreeMap<u32, i8>,
    #[serde(with = "As::<Option<DisplayFromStr>>", default)]
    optional: Option<bool>,
}

fn strings() -> impl Strategy<Value = Strings> {
    (
        any::<u64>(),
        any::<f64>().prop_filter("finite", |real| real.is_finite()),
        any::<Option<u32>>(),
        prop::collection::vec(any::<i16>(), 0..4),
        prop::collection::btree_map(any::<u32>(), any::<i8>(), 0..4),
        any::<Option<bool>>(),
    )
        .prop_map(|(number, real, maybe, list, by_id, optional)| Strings {
            number,
            real,
            maybe,
            list,
            by_id,
            optional,
        })
}

#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Times {
    #[serde(with = "As::<Seconds>")]
    whole: Duration,
    #[serde(with = "As::<Millis<i64>>")]
    at: SystemTime,
    #[serde(with = "As::<Micros<f64>>")]
    real: Duration,
    #[serde(with = "As::<Nanos<String>>")]
    text: SystemTime,
    #[serde(with = "As::<Vec<Seconds<String>>>")]
    steps: Vec<Duration>,
}

fn point(nanos: i64) -> SystemTime {
    let offset = Duration::from_nanos(nanos.unsigned_abs());
    if nanos < 0 {
        UNIX_EPOCH - offset
    } else {
        UNIX_EPOCH + offset
    }
}

fn times() -> impl Strategy<Value = Times> {
    (
        any::<u64>(),
        any::<i32>(),
        0u64..1 << 52,
        any::<i64>(),
        prop::collection::vec((any::<u32>(), 0u32..1_000_000_000), 0..3),
    )
        .prop_map(|(whole, millis, real, text, steps)| Times {
            whole: Duration::from_secs(whole),
            at: point(i64::from(millis) * 1_000_000),
            real: Duration::from_nanos(real),
            text: point(text),
            steps: steps
                .into_iter()
                .map(|(seconds, nanos)| Duration::new(seconds.into(), nanos))
                .collect(),
        })
}

#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Buffers {
    #[serde(with = "As::<Bytes>")]
    raw: Vec<u8>,
    #[serde(with = "As::<BytesOrString>")]
    either: Vec<u8>,
    #[serde(with = "As::<Option<Bytes>>", default)]
    maybe: Option<Vec<u8>>,
    #[serde(with = "As::<Bytes>")]
    fixed: [u8; 4],
}

fn bytes() -> impl Strategy<Value = Vec<u8>> {
    prop::collection::vec(any::<u8>(), 0..8)
}

fn buffers() -> impl Strategy<Value = Buffers> {
    (
        bytes(),
        bytes(),
        prop::option::of(bytes()),
        any::<[u8; 4]>(),
    )
        .prop_map(|(raw, either, maybe, fixed)| Buffers {
            raw,
            either,
            maybe,
            fixed,
        })
}

#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Choices {
    #[serde(with = "As::<PickFirst<(Same, DisplayFromStr)>>")]
    number: u32,
    #[serde(with = "As::<DefaultOnError>")]
    limits: BTreeMap<u32, u32>,
    #[serde(with = "As::<OneOrMany<Same, PreferOne>>")]
    to: Vec<String>,
    #[serde(with = "As::<SkipInvalid>")]
    scores: Vec<u8>,
    #[serde(with = "As::<OneOrMany<DisplayFromStr>>")]
    ids: Vec<u16>,
}

fn choices() -> impl Strategy<Value = Choices> {
    (
        any::<u32>(),
        prop::collection::btree_map(any::<u32>(), any::<u32>(), 0..4),
        prop::collection::vec(text(), 0..3),
        prop::collection::vec(any::<u8>(), 0..4),
        prop::collection::vec(any::<u16>(), 0..3),
    )
        .prop_map(|(number, limits, to, scores, ids)| Choices {
            number,
            limits,
            to,
            scores,
            ids,
        })
}

/// `DefaultOnNull` reads as `Option` does, so postcard carries it.
#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Nulls {
    #[serde(with = "As::<DefaultOnNull>")]
    name: String,
    #[serde(with = "As::<DefaultOnNull<DisplayFromStr>>")]
    count: u16,
}

#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Collections {
    #[serde(with = "As::<MapAsPairs>")]
    cells: BTreeMap<(u8, u8), String>,
    #[serde(with = "As::<PairsAsMap>")]
    ordered: Vec<(String, u16)>,
    #[serde(with = "As::<UniqueKeys>")]
    env: BTreeMap<String, String>,
    #[serde(with = "As::<FirstKeyWins<Same, DisplayFromStr>>")]
    params: BTreeMap<String, u32>,
}

fn collections() -> impl Strategy<Value = Collections> {
    (
        prop::collection::btree_map(any::<(u8, u8)>(), text(), 0..3),
        // Keys that come once: TOML refuses a repeated key.
        prop::collection::btree_map(text(), any::<u16>(), 0..3),
        prop::collection::btree_map(text(), text(), 0..3),
        prop::collection::btree_map(text(), any::<u32>(), 0..3),
    )
        .prop_map(|(cells, ordered, env, params)| Collections {
            cells,
            ordered: ordered.into_iter().collect(),
            env,
            params,
        })
}

/// A value written as its inner number.
#[derive(Clone, Debug, PartialEq)]
struct Celsius(i16);

impl From<i16> for Celsius {
    fn from(degrees: i16) -> Self {
        Celsius(degrees)
    }
}

impl From<Celsius> for i16 {
    fn from(Celsius(degrees): Celsius) -> Self {
        degrees
    }
}

#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Conversions {
    #[serde(with = "As::<FromInto<i16>>")]
    widened: Celsius,
    #[serde(with = "As::<TryFromInto<u8>>")]
    narrowed: u32,
    #[serde(with = "As::<Separated<Comma>>")]
    ids: Vec<u32>,
    #[serde(with = "As::<BoolFromInt>")]
    flag: bool,
    #[serde(with = "As::<IfHumanReadable<DisplayFromStr>>")]
    count: u64,
}

fn conversions() -> impl Strategy<Value = Conversions> {
    (
        any::<i16>(),
        0u32..=255,
        prop::collection::vec(any::<u32>(), 0..4),
        any::<bool>(),
        any::<u64>(),
    )
        .prop_map(|(widened, narrowed, ids, flag, count)| Conversions {
            widened: Celsius(widened),
            narrowed,
            ids,
            flag,
            count,
        })
}

#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Containers {
    #[serde(with = "As::<Option<Vec<DisplayFromStr>>>", default)]
    maybe: Option<Vec<u8>>,
    #[serde(with = "As::<[DisplayFromStr; 2]>")]
    pair: [i32; 2],
    #[serde(with = "As::<(DisplayFromStr, Same)>")]
    tuple: (u16, String),
    #[serde(with = "As::<Box<DisplayFromStr>>")]
    boxed: Box<u8>,
    #[serde(with = "As::<BTreeMap<Same, Vec<DisplayFromStr>>>")]
    nested: BTreeMap<String, Vec<u32>>,
}

fn containers() -> impl Strategy<Value = Containers> {
    (
        prop::option::of(prop::collection::vec(any::<u8>(), 0..3)),
        any::<[i32; 2]>(),
        (any::<u16>(), text()),
        any::<u8>(),
        prop::collection::btree_map(text(), prop::collection::vec(any::<u32>(), 0..3), 0..3),
    )
        .prop_map(|(maybe, pair, tuple, boxed, nested)| Containers {
            maybe,
            pair,
            tuple,
            boxed: Box::new(boxed),
            nested,
        })
}

proptest! {
    #[test]
    fn string_conversions_round_trip(value in strings()) {
        round_trips(&value, EVERY_FORMAT)?;
    }

    #[test]
    fn time_forms_round_trip(value in times()) {
        round_trips(&value, EVERY_FORMAT)?;
    }

    #[test]
    fn byte_forms_round_trip(value in buffers()) {
        round_trips(&value, EVERY_FORMAT)?;
    }

    #[test]
    fn choices_round_trip_through_self_describing_formats(value in choices()) {
        round_trips(&value, Also { postcard: false, toml: true })?;
    }

    #[test]
    fn default_on_null_round_trips(name in text(), count in any::<u16>()) {
        round_trips(&Nulls { name, count }, EVERY_FORMAT)?;
    }

    #[test]
    fn collection_forms_round_trip(value in collections()) {
        round_trips(&value, EVERY_FORMAT)?;
    }

    #[test]
    fn conversions_round_trip(value in conversions()) {
        round_trips(&value, EVERY_FORMAT)?;
    }

    #[test]
    fn containers_round_trip(value in containers()) {
        round_trips(&value, EVERY_FORMAT)?;
    }
}

#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Lent<'a> {
    #[serde(borrow, with = "As::<BorrowCow>")]
    name: Cow<'a, str>,
    #[serde(borrow, with = "As::<Vec<BorrowCow>>")]
    tags: Vec<Cow<'a, str>>,
}

proptest! {
    #[test]
    fn borrow_cow_round_trips_borrowed_or_not(name in text(), tags in prop::collection::vec(text(), 0..3)) {
        // Each format lends what it can; the values agree either way.
        let value = Lent { name: name.into(), tags: tags.into_iter().map(Cow::from).collect() };
        let json = serde_json::to_string(&value).unwrap();
        prop_assert_eq!(&serde_json::from_str::<Lent>(&json).unwrap(), &value);
        let bytes = postcard::to_allocvec(&value).unwrap();
        let read: Lent = postcard::from_bytes(&bytes).unwrap();
        prop_assert!(matches!(read.name, Cow::Borrowed(_)));
        prop_assert_eq!(&read, &value);
        // ciborium reads only from a reader, which lends nothing, and its
        // `from_reader` wants a type that borrows nothing: it cannot read
        // `Lent` at all, which says nothing about the adapter.
        let text = toml::to_string(&value).unwrap();
        prop_assert_eq!(&toml::from_str::<Lent>(&text).unwrap(), &value);
    }
}

#[test]
fn postcard_cannot_read_the_holding_adapters() {
    let value = Choices {
        number: 1,
        limits: BTreeMap::from([(2, 3)]),
        to: vec!["a".into()],
        scores: vec![4],
        ids: vec![5],
    };
    let bytes = postcard::to_allocvec(&value).unwrap();
    let error = postcard::from_bytes::<Choices>(&bytes).unwrap_err();
    assert_eq!(
        error.to_string(),
        "This is a feature that PostCard will never implement"
    );
}

#[test]
fn toml_has_no_null() {
    // A None field is left out, and reads back through `#[serde(default)]`.
    let strings = Strings {
        number: 1,
        real: 0.5,
        maybe: None,
        list: vec![],
        by_id: BTreeMap::new(),
        optional: None,
    };
    let text = toml::to_string(&strings).unwrap();
    assert!(!text.contains("optional"), "{text}");
    assert_eq!(toml::from_str::<Strings>(&text).unwrap(), strings);
}

#[cfg(any(
    feature = "hex",
    feature = "base64",
    feature = "json",
    feature = "chrono",
    feature = "time"
))]
mod with_features {
    use super::*;

    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct Texts {
        #[cfg(feature = "hex")]
        #[serde(with = "As::<quillon::Hex>")]
        hex: Vec<u8>,
        #[cfg(feature = "base64")]
        #[serde(with = "As::<quillon::Base64>")]
        base64: Vec<u8>,
        #[cfg(feature = "json")]
        #[serde(with = "As::<quillon::JsonString>")]
        embedded: BTreeMap<String, Vec<u32>>,
    }

    #[cfg(feature = "chrono")]
    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct ChronoTimes {
        #[serde(with = "As::<Seconds<i64>>")]
        whole: chrono::DateTime<chrono::Utc>,
        #[serde(with = "As::<Nanos<String>>")]
        exact: chrono::NaiveDateTime,
    }

    #[cfg(feature = "time")]
    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct TimeCrateTimes {
        #[serde(with = "As::<Millis<i64>>")]
        at: time::OffsetDateTime,
        #[serde(with = "As::<Micros<String>>")]
        local: time::PrimitiveDateTime,
    }

    proptest! {
        #[cfg(feature = "chrono")]
        #[test]
        fn chrono_times_round_trip(seconds in -10_000_000_000i64..10_000_000_000, nanos in 0u32..1_000_000_000) {
            let whole = chrono::DateTime::from_timestamp(seconds, 0).unwrap();
            let exact = chrono::DateTime::from_timestamp(seconds, nanos).unwrap().naive_utc();
            round_trips(&ChronoTimes { whole, exact }, EVERY_FORMAT)?;
        }

        #[cfg(feature = "time")]
        #[test]
        fn time_crate_times_round_trip(millis in -10_000_000_000_000i64..10_000_000_000_000, micros in 0i64..1_000_000) {
            let at = time::OffsetDateTime::from_unix_timestamp_nanos(i128::from(millis) * 1_000_000).unwrap();
            let moment = time::OffsetDateTime::from_unix_timestamp_nanos(
                i128::from(millis) * 1_000_000 + i128::from(micros) * 1_000,
            )
            .unwrap();
            let local = time::PrimitiveDateTime::new(moment.date(), moment.time());
            round_trips(&TimeCrateTimes { at, local }, EVERY_FORMAT)?;
        }
    }

    proptest! {
        #[test]
        fn text_encodings_round_trip(
            hex in bytes(),
            base64 in bytes(),
            embedded in prop::collection::btree_map(text(), prop::collection::vec(any::<u32>(), 0..3), 0..3),
        ) {
            let _ = (&hex, &base64, &embedded);
            let value = Texts {
                #[cfg(feature = "hex")]
                hex,
                #[cfg(feature = "base64")]
                base64,
                #[cfg(feature = "json")]
                embedded,
            };
            round_trips(&value, EVERY_FORMAT)?;
        }
    }
}

//! Field shapes that API clients need: AbsentOrNull for PATCH bodies,
//! with_prefix! (feature `prefix`) for flattening a type twice, and
//! adapter_from_module! for existing `with` modules inside containers.

mod through_formats;

use std::collections::BTreeMap;
use std::fmt::Debug;
use std::marker::PhantomData;

use chrono::{DateTime, Utc};
use quillon::{serde_as, skip_serializing_none, AbsentOrNull, DisplayFromStr};
use serde::de::DeserializeOwned;
use serde::{Deserialize, Serialize};
use through_formats::{postcard_round_trip_as as postcard_round_trip, In, Out};

/// Writes `value` as JSON, compares the text, and reads it back from text
/// and from a `serde_json::Value`.
#[track_caller]
fn json_round_trip<T>(value: &T, json: &str)
where
    T: Serialize + DeserializeOwned + PartialEq + Debug,
{
    assert_eq!(serde_json::to_string(value).unwrap(), json);
    assert_eq!(&serde_json::from_str::<T>(json).unwrap(), value, "{json}");
    let tree: serde_json::Value = serde_json::from_str(json).unwrap();
    assert_eq!(&serde_json::from_value::<T>(tree).unwrap(), value, "{json}");
}

/// Writes `value` as CBOR, a binary self-describing format, and reads it back.
#[track_caller]
fn cbor_round_trip<T>(value: &T)
where
    T: Serialize + DeserializeOwned + PartialEq + Debug,
{
    let mut bytes = Vec::new();
    ciborium::into_writer(value, &mut bytes).unwrap();
    assert_eq!(
        &ciborium::from_reader::<T, _>(bytes.as_slice()).unwrap(),
        value
    );
}

#[serde_as]
#[skip_serializing_none]
#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct UserPatch {
    #[serde(default)]
    #[serde_as(as = "AbsentOrNull")]
    nickname: Option<Option<String>>,
    #[serde(default)]
    #[serde_as(as = "AbsentOrNull<DisplayFromStr>")]
    age: Option<Option<u8>>,
    #[serde(default, with = "quillon::As::<AbsentOrNull<Vec<DisplayFromStr>>>")]
    scores: Option<Option<Vec<u32>>>,
}

#[test]
fn absent_or_null_tells_the_three_states_apart() {
    let cases = [
        (
            UserPatch {
                nickname: None,
                age: None,
                scores: None,
            },
            "{}",
        ),
        (
            UserPatch {
                nickname: Some(None),
                age: Some(None),
                scores: Some(None),
            },
            r#"{"nickname":null,"age":null,"scores":null}"#,
        ),
        (
            UserPatch {
                nickname: Some(Some("ann".into())),
                age: Some(Some(42)),
                scores: Some(Some(vec![1, 2])),
            },
            r#"{"nickname":"ann","age":"42","scores":["1","2"]}"#,
        ),
        (
            UserPatch {
                nickname: Some(Some(String::new())),
                age: None,
                scores: Some(Some(vec![])),
            },
            r#"{"nickname":"","scores":[]}"#,
        ),
    ];
    for (patch, json) in cases {
        json_round_trip(&patch, json);
        cbor_round_trip(&patch);
    }
    // The value still goes through the inner adapter, errors included.
    let error = serde_json::from_str::<UserPatch>(r#"{"age":"old"}"#).unwrap_err();
    assert!(
        error.to_string().contains("invalid digit found in string"),
        "{error}"
    );
    let error = serde_json::from_str::<UserPatch>(r#"{"age":42}"#).unwrap_err();
    assert!(
        error.to_string().starts_with("invalid type: integer `42`"),
        "{error}"
    );
}

#[test]
fn absent_or_null_refuses_to_write_an_absent_field_as_null() {
    #[derive(Serialize)]
    struct Forgot {
        #[serde(with = "quillon::As::<AbsentOrNull>")]
        nickname: Option<Option<String>>,
    }
    let error = serde_json::to_string(&Forgot { nickname: None }).unwrap_err();
    assert_eq!(
        error.to_string(),
        "an absent AbsentOrNull field must be left out: \
         add #[serde(skip_serializing_if = \"Option::is_none\")]"
    );
    assert_eq!(
        serde_json::to_string(&Forgot {
            nickname: Some(None)
        })
        .unwrap(),
        r#"{"nickname":null}"#
    );
}

#[test]
fn absent_or_null_round_trips_null_and_values_through_postcard() {
    type Patch = AbsentOrNull<DisplayFromStr>;
    postcard_round_trip::<Patch, Option<Option<u16>>>(&Some(None));
    postcard_round_trip::<Patch, Option<Option<u16>>>(&Some(Some(7)));
    postcard_round_trip::<Vec<Patch>, Vec<Option<Option<u16>>>>(&vec![Some(None), Some(Some(1))]);
    let bytes = postcard::to_allocvec(&Out::<Option<Option<u16>>, Patch>(&None, PhantomData));
    assert!(bytes.is_err());
    let read: In<Option<Option<u16>>, Patch> = serde_json::from_str("null").unwrap();
    assert_eq!(read.0, Some(None));
}

/// with_prefix!, which needs the `prefix` feature.
#[cfg(feature = "prefix")]
mod prefixed {
    use super::*;

    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct Address {
        street: String,
        city: String,
    }

    quillon::with_prefix!(prefix_home, "home_");
    quillon::with_prefix!(pub(crate) prefix_work, "work_");
    quillon::with_prefix!(prefix_tag, "tag_");

    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct Person {
        name: String,
        #[serde(flatten, with = "prefix_home")]
        home: Address,
        #[serde(flatten, with = "prefix_work")]
        work: Option<Address>,
        #[serde(flatten, with = "prefix_tag")]
        tags: BTreeMap<String, u32>,
    }

    fn address(street: &str, city: &str) -> Address {
        Address {
            street: street.into(),
            city: city.into(),
        }
    }

    #[test]
    fn with_prefix_puts_a_prefix_on_the_keys_of_flattened_structs_and_maps() {
        let person = Person {
            name: "Ann".into(),
            home: address("1 Elm St", "Oslo"),
            work: Some(address("2 Oak Rd", "Bergen")),
            tags: BTreeMap::from([("a".into(), 1), ("b".into(), 2)]),
        };
        json_round_trip(
            &person,
            r#"{"name":"Ann","home_street":"1 Elm St","home_city":"Oslo","work_street":"2 Oak Rd","work_city":"Bergen","tag_a":1,"tag_b":2}"#,
        );
        cbor_round_trip(&person);

        // No key with the prefix: the Option is None, the map empty.
        let alone = Person {
            name: "Bo".into(),
            home: address("3 Ash Ln", "Rome"),
            work: None,
            tags: BTreeMap::new(),
        };
        json_round_trip(
            &alone,
            r#"{"name":"Bo","home_street":"3 Ash Ln","home_city":"Rome"}"#,
        );
        cbor_round_trip(&alone);

        // Keys in any order, unknown keys ignored.
        let shuffled: Person = serde_json::from_str(
        r#"{"home_city":"Rome","other":[1],"tag_x":5,"name":"Bo","home_street":"3 Ash Ln","homecity":"?"}"#,
    )
    .unwrap();
        assert_eq!(shuffled.home, alone.home);
        assert_eq!(shuffled.tags, BTreeMap::from([("x".into(), 5)]));

        // Part of a prefixed struct is an error for that struct, not a None.
        let error = serde_json::from_str::<Person>(
            r#"{"name":"Bo","home_street":"a","home_city":"b","work_city":"c"}"#,
        )
        .unwrap_err();
        assert!(
            error.to_string().starts_with("missing field `street`"),
            "{error}"
        );
        let error =
            serde_json::from_str::<Person>(r#"{"name":"Bo","home_street":"a"}"#).unwrap_err();
        assert!(
            error.to_string().starts_with("missing field `city`"),
            "{error}"
        );
    }

    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct Place {
        #[serde(flatten, with = "prefix_geo")]
        position: Geo,
        label: String,
    }

    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct Geo {
        lat: f64,
        lon: f64,
    }

    quillon::with_prefix!(
        /// Keys of a position.
        prefix_geo, "geo_"
    );
    quillon::with_prefix!(prefix_from, "from_");

    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct Trip {
        #[serde(flatten, with = "prefix_from")]
        from: Place,
    }

    #[test]
    fn prefixes_nest() {
        let trip = Trip {
            from: Place {
                position: Geo {
                    lat: 1.5,
                    lon: -2.0,
                },
                label: "dock".into(),
            },
        };
        json_round_trip(
            &trip,
            r#"{"from_geo_lat":1.5,"from_geo_lon":-2.0,"from_label":"dock"}"#,
        );
        cbor_round_trip(&trip);
    }

    #[test]
    fn with_prefix_refuses_values_without_keys() {
        let to_json = |value: &dyn erased::Value| value.to_json();
        assert_eq!(
            to_json(&5u32),
            "with_prefix! puts a prefix on the keys of a struct or a map, not of an integer"
        );
        assert_eq!(
            to_json(&vec![1]),
            "with_prefix! puts a prefix on the keys of a struct or a map, not of a sequence"
        );
        assert_eq!(
            to_json(&BTreeMap::from([(1u8, 2u8)])),
            "with_prefix! needs keys that are strings, not integers"
        );
        let mut de = serde_json::Deserializer::from_str("[1]");
        let error =
            quillon::__private_prefix::deserialize::<Vec<u8>, _>(&mut de, "x_").unwrap_err();
        assert!(
            error
                .to_string()
                .starts_with("invalid type: sequence, expected a map with prefixed keys"),
            "{error}"
        );
    }

    /// Calls `with_prefix!`'s writer on values of several types.
    mod erased {
        pub trait Value {
            fn to_json(&self) -> String;
        }

        impl<T: serde::Serialize> Value for T {
            fn to_json(&self) -> String {
                let mut out = Vec::new();
                let mut serializer = serde_json::Serializer::new(&mut out);
                quillon::__private_prefix::serialize(self, &mut serializer, "x_")
                    .unwrap_err()
                    .to_string()
            }
        }
    }
}

quillon::adapter_from_module!(TsSeconds, DateTime<Utc>, chrono::serde::ts_seconds);
quillon::adapter_from_module!(
    /// Milliseconds since the epoch, through chrono's module.
    pub TsMillis, DateTime<Utc>, ::chrono::serde::ts_milliseconds
);
quillon::adapter_from_module!(Doubled, u8, self::doubled);

mod doubled {
    use serde::{de::Error, Deserialize, Deserializer, Serializer};

    pub fn serialize<S: Serializer>(value: &u8, serializer: S) -> Result<S::Ok, S::Error> {
        serializer.serialize_u16(u16::from(*value) * 2)
    }

    pub fn deserialize<'de, D: Deserializer<'de>>(deserializer: D) -> Result<u8, D::Error> {
        let doubled = u16::deserialize(deserializer)?;
        if doubled % 2 != 0 {
            return Err(D::Error::custom(format_args!("{doubled} is odd")));
        }
        u8::try_from(doubled / 2).map_err(D::Error::custom)
    }
}

#[serde_as]
#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Log {
    #[serde_as(as = "Vec<TsSeconds>")]
    seen: Vec<DateTime<Utc>>,
    #[serde_as(as = "Option<TsMillis>")]
    last: Option<DateTime<Utc>>,
    #[serde_as(as = "BTreeMap<_, Doubled>")]
    counts: BTreeMap<String, u8>,
}

#[test]
fn adapters_from_modules_work_inside_containers_and_formats() {
    let at = |seconds| DateTime::from_timestamp(seconds, 0).unwrap();
    let log = Log {
        seen: vec![at(0), at(1_700_000_000)],
        last: Some(at(1_700_000_001)),
        counts: BTreeMap::from([("a".into(), 2), ("b".into(), 255)]),
    };
    json_round_trip(
        &log,
        r#"{"seen":[0,1700000000],"last":1700000001000,"counts":{"a":4,"b":510}}"#,
    );
    cbor_round_trip(&log);
    let bytes = postcard::to_allocvec(&log).unwrap();
    assert_eq!(postcard::from_bytes::<Log>(&bytes).unwrap(), log);
    json_round_trip(
        &Log {
            seen: vec![],
            last: None,
            counts: BTreeMap::new(),
        },
        r#"{"seen":[],"last":null,"counts":{}}"#,
    );

    // The module's own errors come through.
    let error =
        serde_json::from_str::<Log>(r#"{"seen":[],"last":null,"counts":{"a":3}}"#).unwrap_err();
    assert!(error.to_string().starts_with("3 is odd"), "{error}");
    assert_eq!(format!("{:?}", Doubled), "Doubled");
}

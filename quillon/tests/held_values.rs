//! The adapters that hold a value to try it more than once (`DefaultOnError`,
//! `SkipInvalid`, `PickFirst`, `OneOrMany`) read what the plain form reads.

mod through_formats;

use std::collections::BTreeMap;

use quillon::{As, DefaultOnError, DisplayFromStr, OneOrMany, PickFirst, Same, SkipInvalid};
use serde::de::value::{Error as ValueError, I128Deserializer, U128Deserializer};
use serde::{Deserialize, Serialize};
use through_formats::read_as;

#[test]
fn held_string_keys_read_into_every_key_type_serde_json_reads() {
    fn check<K>(json: &str)
    where
        K: for<'de> Deserialize<'de> + Ord + std::fmt::Debug,
    {
        let plain: BTreeMap<K, u8> = serde_json::from_str(json).unwrap();
        assert!(!plain.is_empty(), "{json}");
        let held = read_as::<DefaultOnError, BTreeMap<K, u8>>(json).unwrap();
        assert_eq!(held, plain, "DefaultOnError over {json}");
        let picked = read_as::<PickFirst<(Same, Same)>, BTreeMap<K, u8>>(json).unwrap();
        assert_eq!(picked, plain, "PickFirst over {json}");
        let many = read_as::<OneOrMany, Vec<BTreeMap<K, u8>>>(json).unwrap();
        assert_eq!(many, [plain], "OneOrMany over {json}");
    }
    check::<u32>(r#"{"1":2}"#);
    check::<u8>(r#"{"0":1,"255":2}"#);
    check::<i64>(r#"{"-9223372036854775808":1,"9223372036854775807":2}"#);
    check::<u64>(r#"{"18446744073709551615":1}"#);
    check::<u128>(r#"{"340282366920938463463374607431768211455":1}"#);
    check::<i128>(r#"{"-170141183460469231731687303715884105728":1}"#);
    check::<bool>(r#"{"true":1,"false":0}"#);
    check::<char>(r#"{"x":1,"\u00e9":2}"#);
    check::<Option<u16>>(r#"{"7":1}"#);

    // Floats have no Ord: read the entries in order.
    let json = r#"{"1.5":1,"-2e3":2,"0":3}"#;
    let plain = read_as::<quillon::PairsAsMap, Vec<(f64, u8)>>(json).unwrap();
    assert_eq!(plain, [(1.5, 1), (-2e3, 2), (0.0, 3)]);
    let held = read_as::<DefaultOnError<quillon::PairsAsMap>, Vec<(f64, u8)>>(json).unwrap();
    assert_eq!(held, plain);
}

#[test]
fn held_keys_that_serde_json_refuses_are_refused() {
    // What the plain form refuses, the holder refuses too (and DefaultOnError
    // gives the default for it).
    for json in [
        r#"{"1.5":1}"#,
        r#"{"-1":1}"#,
        r#"{"256":1}"#,
        r#"{"01":1}"#,
        r#"{"1 ":1}"#,
        r#"{"x":1}"#,
        r#"{"":1}"#,
        r#"{"18446744073709551616":1}"#,
    ] {
        assert!(
            serde_json::from_str::<BTreeMap<u8, u8>>(json).is_err(),
            "{json}"
        );
        assert!(
            read_as::<PickFirst<(Same, Same)>, BTreeMap<u8, u8>>(json).is_err(),
            "{json}"
        );
        assert_eq!(
            read_as::<DefaultOnError, BTreeMap<u8, u8>>(json).unwrap(),
            BTreeMap::new()
        );
    }
    for json in [r#"{"True":1}"#, r#"{"1":1}"#] {
        assert!(
            serde_json::from_str::<BTreeMap<bool, u8>>(json).is_err(),
            "{json}"
        );
        assert!(
            read_as::<OneOrMany, Vec<BTreeMap<bool, u8>>>(json).is_err(),
            "{json}"
        );
    }
    // A string value is not a key: it stays a string.
    assert!(read_as::<PickFirst<(Same, Same)>, BTreeMap<String, u8>>(r#"{"a":"1"}"#).is_err());
    let message = read_as::<OneOrMany, Vec<BTreeMap<u8, u8>>>(r#"{"x":1}"#).unwrap_err();
    assert_eq!(message, r#"invalid type: string "x", expected u8"#);
}

#[derive(Serialize, Deserialize, Debug, PartialEq, Default)]
struct Account {
    limits: BTreeMap<u32, u32>,
    flags: BTreeMap<bool, String>,
}

#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Held {
    #[serde(with = "As::<DefaultOnError>")]
    limits: BTreeMap<u32, u32>,
    #[serde(with = "As::<DefaultOnError>")]
    account: Account,
    #[serde(with = "As::<SkipInvalid>")]
    each: Vec<BTreeMap<u32, u32>>,
    #[serde(with = "As::<PickFirst<(Same, BTreeMap<DisplayFromStr, Same>)>>")]
    picked: BTreeMap<u8, u8>,
    #[serde(with = "As::<OneOrMany>")]
    many: Vec<BTreeMap<i8, u8>>,
}

#[test]
fn holding_adapters_keep_maps_with_integer_and_boolean_keys() {
    let json = r#"{"limits":{"1":2},"account":{"limits":{"3":4},"flags":{"true":"on"}},"each":[{"1":2},{"3":4}],"picked":{"5":6},"many":{"-7":8}}"#;
    let written = json.replace(r#"{"-7":8}"#, r#"[{"-7":8}]"#);
    let held: Held = serde_json::from_str(json).unwrap();
    assert_eq!(
        held,
        Held {
            limits: BTreeMap::from([(1, 2)]),
            account: Account {
                limits: BTreeMap::from([(3, 4)]),
                flags: BTreeMap::from([(true, "on".to_owned())]),
            },
            each: vec![BTreeMap::from([(1, 2)]), BTreeMap::from([(3, 4)])],
            picked: BTreeMap::from([(5, 6)]),
            many: vec![BTreeMap::from([(-7, 8)])],
        }
    );
    assert_eq!(serde_json::to_string(&held).unwrap(), written);
    // From a reader, where every key is an owned string.
    let from_reader: Held = serde_json::from_reader(json.as_bytes()).unwrap();
    assert_eq!(from_reader, held);
    let from_value: Held =
        serde_json::from_value(serde_json::from_str::<serde_json::Value>(json).unwrap()).unwrap();
    assert_eq!(from_value, held);
}

#[test]
fn held_128_bit_integers_stay_exact() {
    let big = u128::MAX - 1;
    let read: u128 =
        As::<DefaultOnError>::deserialize(U128Deserializer::<ValueError>::new(big)).unwrap();
    assert_eq!(read, big);
    let small = i128::MIN + 1;
    let read: i128 = As::<PickFirst<(DisplayFromStr, Same)>>::deserialize(I128Deserializer::<
        ValueError,
    >::new(small))
    .unwrap();
    assert_eq!(read, small);
    let read: Vec<u128> =
        As::<OneOrMany>::deserialize(U128Deserializer::<ValueError>::new(big)).unwrap();
    assert_eq!(read, [big]);
}

/// A format that, like the binary ones that are not self-describing, knows
/// what comes next only from the type: it refuses `deserialize_any`. Its
/// errors keep their messages, as bincode's do.
struct TypeDriven {
    remaining: usize,
}

impl<'de> serde::Deserializer<'de> for TypeDriven {
    type Error = ValueError;

    fn deserialize_any<V: serde::de::Visitor<'de>>(self, _: V) -> Result<V::Value, ValueError> {
        Err(serde::de::Error::custom("deserialize_any is not supported"))
    }

    fn deserialize_seq<V: serde::de::Visitor<'de>>(
        self,
        visitor: V,
    ) -> Result<V::Value, ValueError> {
        visitor.visit_seq(self)
    }

    fn is_human_readable(&self) -> bool {
        false
    }

    serde::forward_to_deserialize_any! {
        bool i8 i16 i32 i64 i128 u8 u16 u32 u64 u128 f32 f64 char str string bytes byte_buf
        option unit unit_struct newtype_struct tuple tuple_struct map struct enum identifier
        ignored_any
    }
}

impl<'de> serde::de::SeqAccess<'de> for TypeDriven {
    type Error = ValueError;

    fn next_element_seed<T: serde::de::DeserializeSeed<'de>>(
        &mut self,
        seed: T,
    ) -> Result<Option<T::Value>, ValueError> {
        if self.remaining == 0 {
            return Ok(None);
        }
        self.remaining -= 1;
        seed.deserialize(TypeDriven { remaining: 0 }).map(Some)
    }
}

#[test]
fn holding_needs_a_self_describing_format_and_says_so() {
    let format = || TypeDriven { remaining: 1 };
    let cases = [
        (
            "DefaultOnError",
            As::<DefaultOnError>::deserialize::<_, u32>(format()).unwrap_err(),
        ),
        (
            "PickFirst",
            As::<PickFirst<(Same, DisplayFromStr)>>::deserialize::<_, u32>(format()).unwrap_err(),
        ),
        (
            "OneOrMany",
            As::<OneOrMany>::deserialize::<_, Vec<u32>>(format()).unwrap_err(),
        ),
        (
            "SkipInvalid",
            As::<SkipInvalid>::deserialize::<_, Vec<u32>>(format()).unwrap_err(),
        ),
    ];
    for (adapter, error) in cases {
        assert_eq!(
            error.to_string(),
            format!(
                "{adapter} needs a self-describing format, one that can tell what the next \
                 value is: deserialize_any is not supported"
            )
        );
    }
}

#[test]
fn postcard_errors_pass_through_as_they_are() {
    // postcard's errors drop the text they are made with, so its own error
    // says more than a message naming the adapter would.
    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct OnlyDefault(#[serde(with = "As::<DefaultOnError>")] u32);
    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct OnlyPick(#[serde(with = "As::<PickFirst<(Same, DisplayFromStr)>>")] u32);
    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct OnlyMany(#[serde(with = "As::<OneOrMany>")] Vec<u32>);
    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct OnlySkip(#[serde(with = "As::<SkipInvalid>")] Vec<u32>);

    fn message_of<T: for<'de> Deserialize<'de> + std::fmt::Debug>(bytes: &[u8]) -> String {
        postcard::from_bytes::<T>(bytes).unwrap_err().to_string()
    }
    for message in [
        message_of::<OnlyDefault>(&[5]),
        message_of::<OnlyPick>(&[5]),
        message_of::<OnlyMany>(&[1, 5]),
        message_of::<OnlySkip>(&[1, 5]),
    ] {
        assert_eq!(
            message,
            "This is a feature that PostCard will never implement"
        );
    }
}

#[test]
fn serde_json_numbers_beyond_64_bits_reach_the_holder_as_floats() {
    // Documented on each holding adapter: serde_json's `deserialize_any`
    // gives such a number as an f64, which no 128-bit integer accepts.
    let json = "18446744073709551616";
    assert_eq!(serde_json::from_str::<u128>(json).unwrap(), 1 << 64);
    assert_eq!(read_as::<DefaultOnError, u128>(json).unwrap(), 0);
    assert_eq!(
        read_as::<PickFirst<(Same, Same)>, u128>(json).unwrap_err(),
        "the value fits none of the 2 alternatives: \
         (1) invalid type: floating point `1.8446744073709552e+19`, expected u128; \
         (2) invalid type: floating point `1.8446744073709552e+19`, expected u128"
    );
}

#[test]
fn cbor_hands_over_128_bit_integers_exactly() {
    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct Wide {
        #[serde(with = "As::<DefaultOnError>")]
        big: u128,
        #[serde(with = "As::<PickFirst<(Same, DisplayFromStr)>>")]
        small: i128,
    }
    let wide = Wide {
        big: u128::MAX,
        small: i128::MIN,
    };
    let mut bytes = Vec::new();
    ciborium::into_writer(&wide, &mut bytes).unwrap();
    assert_eq!(
        ciborium::from_reader::<Wide, _>(bytes.as_slice()).unwrap(),
        wide
    );
}

#[test]
fn held_keys_parse_exactly_where_serde_json_parses_its_keys() {
    let keys = [
        "0",
        "1",
        "-0",
        "-1",
        "01",
        "-01",
        "+1",
        " 1",
        "\t\n\r1",
        "1 ",
        "1e2",
        "1E+2",
        "1e-2",
        "1.0",
        "1.",
        ".5",
        "-.5",
        "1.5e",
        "-",
        "",
        "x",
        "1x",
        "255",
        "256",
        "-128",
        "-129",
        "1e400",
        "-1e400",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775808",
        "-9223372036854775809",
        "18446744073709551615",
        "18446744073709551616",
        "340282366920938463463374607431768211455",
        "340282366920938463463374607431768211456",
        "-170141183460469231731687303715884105728",
        "true",
        "false",
        "True",
        "tru",
        "true ",
        " true",
        "null",
    ];
    fn agree<K>(key: &str)
    where
        K: for<'de> Deserialize<'de> + Ord + std::fmt::Debug,
    {
        let json = serde_json::to_string(&BTreeMap::from([(key, 1u8)])).unwrap();
        let plain = serde_json::from_str::<BTreeMap<K, u8>>(&json).ok();
        let held = read_as::<PickFirst<(Same, Same)>, BTreeMap<K, u8>>(&json).ok();
        assert_eq!(held, plain, "{} key {json}", std::any::type_name::<K>());
    }
    fn agree_floats(key: &str) {
        let json = serde_json::to_string(&BTreeMap::from([(key, 1u8)])).unwrap();
        let plain = read_as::<quillon::PairsAsMap, Vec<(f64, u8)>>(&json).ok();
        let held = read_as::<DefaultOnError<quillon::PairsAsMap>, Vec<(f64, u8)>>(&json).ok();
        // DefaultOnError gives the empty list where the plain form fails.
        assert_eq!(held, Some(plain.unwrap_or_default()), "f64 key {json}");
    }
    for key in keys {
        agree::<u8>(key);
        agree::<i8>(key);
        agree::<u64>(key);
        agree::<i64>(key);
        agree::<u128>(key);
        agree::<i128>(key);
        agree::<bool>(key);
        agree::<char>(key);
        agree::<String>(key);
        agree_floats(key);
    }
}

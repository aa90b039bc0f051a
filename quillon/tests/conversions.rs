//! FromInto, TryFromInto, Separated, BoolFromInt, JsonString and
//! IfHumanReadable.

mod through_formats;

use std::borrow::Cow;

use quillon::formats::{Comma, Flexible, Semicolon, Space, Strict};
use quillon::{
    serde_as, BoolFromInt, BorrowCow, DisplayFromStr, FromInto, IfHumanReadable, OneOrMany,
    PickFirst, Same, Separated, Separator, SkipInvalid, TryFromInto,
};
use serde::{Deserialize, Serialize};
use through_formats::{
    adapter_error_of, error_of, postcard_round_trip, read_as, round_trip, write_as,
};

#[derive(Clone, Debug, PartialEq)]
struct Celsius(i16);

impl From<Celsius> for i16 {
    fn from(value: Celsius) -> i16 {
        value.0
    }
}

impl From<i16> for Celsius {
    fn from(value: i16) -> Self {
        Celsius(value)
    }
}

/// A percentage: only 0 to 100 are valid.
#[derive(Clone, Copy, Debug, PartialEq)]
struct Percent(u8);

impl TryFrom<u8> for Percent {
    type Error = String;
    fn try_from(value: u8) -> Result<Self, String> {
        if value <= 100 {
            Ok(Percent(value))
        } else {
            Err(format!("{value} is more than 100 percent"))
        }
    }
}

impl TryFrom<Percent> for u8 {
    type Error = String;
    fn try_from(value: Percent) -> Result<u8, String> {
        // A `Percent` can be built directly with an invalid value.
        Percent::try_from(value.0).map(|valid| valid.0)
    }
}

#[serde_as]
#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Converted {
    #[serde_as(as = "FromInto<i16>")]
    temperature: Celsius,
    #[serde_as(as = "Vec<FromInto<i16>>")]
    history: Vec<Celsius>,
    #[serde_as(as = "TryFromInto<u8>")]
    humidity: Percent,
}

#[test]
fn from_into_and_try_from_into_convert_through_another_type() {
    let value = Converted {
        temperature: Celsius(-5),
        history: vec![Celsius(1), Celsius(2)],
        humidity: Percent(40),
    };
    round_trip(
        &value,
        r#"{"temperature":-5,"history":[1,2],"humidity":40}"#,
    );
    postcard_round_trip(&value);

    let cases = [
        (
            r#"{"temperature":-5,"history":[],"humidity":101}"#,
            "invalid value: integer `101`, expected a Percent converted from a u8: \
             101 is more than 100 percent",
        ),
        (
            r#"{"temperature":40000,"history":[],"humidity":1}"#,
            "invalid value: integer `40000`, expected i16",
        ),
        (
            r#"{"temperature":1,"history":[],"humidity":-1}"#,
            "invalid value: integer `-1`, expected u8",
        ),
    ];
    for (json, message) in cases {
        assert_eq!(error_of::<Converted>(json), message, "{json}");
    }
    // A conversion that fails while writing is a serialization error.
    let bad = Converted {
        humidity: Percent(200),
        ..value
    };
    assert_eq!(
        serde_json::to_string(&bad).unwrap_err().to_string(),
        "cannot convert a Percent into a u8: 200 is more than 100 percent"
    );
    assert_eq!(
        write_as::<TryFromInto<i8>, u32>(&300).unwrap_err(),
        "cannot convert a u32 into an i8: out of range integral type conversion attempted"
    );
}

#[serde_as]
#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Lists {
    #[serde_as(as = "Separated<Comma>")]
    ids: Vec<u32>,
    #[serde_as(as = "Separated<Semicolon, _>")]
    names: Vec<String>,
    #[serde_as(as = "Separated<Space>")]
    flags: Vec<bool>,
    #[serde_as(as = "Option<Separated<Comma>>")]
    maybe: Option<Vec<i8>>,
}

#[test]
fn separated_joins_and_splits_exactly() {
    let value = Lists {
        ids: vec![1, 20, 300],
        names: vec!["a b".into(), "".into(), "c".into()],
        flags: vec![true],
        maybe: Some(vec![]),
    };
    round_trip(
        &value,
        r#"{"ids":"1,20,300","names":"a b;;c","flags":"true","maybe":""}"#,
    );
    postcard_round_trip(&value);
    let empty = Lists {
        ids: vec![],
        names: vec!["".into(), "".into()],
        flags: vec![],
        maybe: None,
    };
    round_trip(&empty, r#"{"ids":"","names":";","flags":"","maybe":null}"#);

    let base = r#""names":"","flags":"","maybe":null"#;
    let cases = [
        (
            format!(r#"{{"ids":"1,x",{base}}}"#),
            r#"element 2 of the separated string: invalid value: string "x", expected a u32 parsed from a string: invalid digit found in string"#,
        ),
        (
            format!(r#"{{"ids":"1,,2",{base}}}"#),
            r#"element 2 of the separated string: invalid value: string "", expected a u32 parsed from a string: cannot parse integer from empty string"#,
        ),
        (
            format!(r#"{{"ids":" 1",{base}}}"#),
            r#"element 1 of the separated string: invalid value: string " 1", expected a u32 parsed from a string: invalid digit found in string"#,
        ),
        (
            format!(r#"{{"ids":[1],{base}}}"#),
            r#"invalid type: sequence, expected a string of elements separated by ",""#,
        ),
    ];
    for (json, message) in cases {
        assert_eq!(error_of::<Lists>(&json), message, "{json}");
    }
}

#[test]
fn separated_refuses_to_write_what_would_read_back_differently() {
    type Names = Separated<Semicolon, Same>;
    let cases: [(Vec<String>, &str); 3] = [
        (
            vec!["a;b".into()],
            r#"the element "a;b" contains the separator ";""#,
        ),
        (
            vec!["".into()],
            "a lone empty element cannot be written: the empty string reads back as no elements",
        ),
        (vec!["x".into(), "".into()], ""),
    ];
    for (value, message) in cases {
        match write_as::<Names, _>(&value) {
            Ok(json) => {
                assert!(message.is_empty(), "{value:?} wrote {json}");
                assert_eq!(read_as::<Names, Vec<String>>(&json).unwrap(), value);
            }
            Err(error) => assert_eq!(error, message, "{value:?}"),
        }
    }
    // An element adapter that does not write a string cannot be joined.
    let refused = [
        (
            write_as::<Separated<Comma, Same>, Vec<u8>>(&vec![1]),
            "the integer 1",
        ),
        (
            write_as::<Separated<Comma, Same>, Vec<f64>>(&vec![0.5]),
            "the float 0.5",
        ),
        (
            write_as::<Separated<Comma, Same>, Vec<Option<String>>>(&vec![None]),
            "None",
        ),
        (
            write_as::<Separated<Comma, Same>, Vec<Vec<String>>>(&vec![vec![]]),
            "a sequence",
        ),
    ];
    for (result, what) in refused {
        assert_eq!(
            result.unwrap_err(),
            format!("an element of Separated must be written as a string, not as {what}")
        );
    }
}

#[test]
fn separated_lends_pieces_of_borrowed_strings() {
    #[derive(Deserialize)]
    struct Words<'a> {
        #[serde(borrow, with = "quillon::As::<Separated<Space, BorrowCow>>")]
        words: Vec<Cow<'a, str>>,
    }
    let words: Words = serde_json::from_str(r#"{"words":"lent pieces"}"#).unwrap();
    assert!(matches!(
        words.words[..],
        [Cow::Borrowed("lent"), Cow::Borrowed("pieces")]
    ));
    // An escape means the string was copied, so the pieces are too.
    let words: Words = serde_json::from_str(r#"{"words":"co\u0070ied x"}"#).unwrap();
    assert!(matches!(&words.words[0], Cow::Owned(word) if word == "copied"));

    struct Arrow;
    impl Separator for Arrow {
        const SEPARATOR: &'static str = "->";
    }
    assert_eq!(
        read_as::<Separated<Arrow>, Vec<char>>(r#""a->b->c""#).unwrap(),
        ['a', 'b', 'c']
    );
    assert_eq!(
        write_as::<Separated<Arrow>, Vec<char>>(&vec!['x', '-']).unwrap(),
        r#""x->-""#
    );
    struct Nothing;
    impl Separator for Nothing {
        const SEPARATOR: &'static str = "";
    }
    assert_eq!(
        adapter_error_of::<Separated<Nothing>, Vec<u8>>(r#""12""#),
        "the separator of Separated must not be empty"
    );
}

#[serde_as]
#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Flags {
    #[serde_as(as = "BoolFromInt")]
    strict: bool,
    #[serde_as(as = "BoolFromInt<Flexible>")]
    flexible: bool,
    #[serde_as(as = "Vec<BoolFromInt<Strict>>")]
    list: Vec<bool>,
}

#[test]
fn bool_from_int_reads_zero_and_one_or_with_flexible_any_integer() {
    let value = Flags {
        strict: true,
        flexible: false,
        list: vec![false, true],
    };
    round_trip(&value, r#"{"strict":1,"flexible":0,"list":[0,1]}"#);
    postcard_round_trip(&value);

    type StrictAs = BoolFromInt<Strict>;
    type FlexibleAs = BoolFromInt<Flexible>;
    for (json, flexible) in [
        ("0", false),
        ("1", true),
        ("2", true),
        ("-1", true),
        ("18446744073709551615", true),
    ] {
        assert_eq!(read_as::<FlexibleAs, bool>(json), Ok(flexible), "{json}");
    }
    let cases = [
        ("2", "invalid value: integer `2`, expected 0 or 1"),
        ("-1", "invalid value: integer `-1`, expected 0 or 1"),
        ("true", "invalid type: boolean `true`, expected 0 or 1"),
        (r#""1""#, "invalid type: string \"1\", expected 0 or 1"),
        ("1.0", "invalid type: floating point `1.0`, expected 0 or 1"),
    ];
    for (json, message) in cases {
        assert_eq!(adapter_error_of::<StrictAs, bool>(json), message, "{json}");
    }
    assert_eq!(
        adapter_error_of::<FlexibleAs, bool>("null"),
        "invalid type: null, expected an integer, a boolean or a string holding one"
    );
}

#[serde_as]
#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Readable {
    #[serde_as(as = "IfHumanReadable<DisplayFromStr>")]
    id: u64,
    #[serde_as(as = "IfHumanReadable<Separated<Comma>, _>")]
    tags: Vec<u8>,
}

#[test]
fn if_human_readable_picks_the_adapter_by_format() {
    let value = Readable {
        id: u64::MAX,
        tags: vec![1, 2],
    };
    round_trip(&value, r#"{"id":"18446744073709551615","tags":"1,2"}"#);
    // postcard is not human-readable: the plain forms, a varint and a
    // length-prefixed sequence.
    let bytes = postcard::to_allocvec(&value).unwrap();
    assert_eq!(
        bytes,
        [0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01, 2, 1, 2]
    );
    postcard_round_trip(&value);

    // Values replayed from memory keep the flag of the format they came from.
    type Replayed = PickFirst<(IfHumanReadable<DisplayFromStr, Same>, Same)>;
    assert_eq!(read_as::<Replayed, u8>(r#""7""#), Ok(7));
    assert_eq!(
        read_as::<SkipInvalid<IfHumanReadable<DisplayFromStr>>, Vec<u8>>(r#"["1",2,"3"]"#),
        Ok(vec![1, 3])
    );
    assert_eq!(
        read_as::<OneOrMany<IfHumanReadable<DisplayFromStr>>, Vec<u8>>(r#""4""#),
        Ok(vec![4])
    );
}

#[cfg(feature = "json")]
mod json_string {
    use std::collections::BTreeMap;

    use super::through_formats::{postcard_round_trip, round_trip};
    use quillon::{serde_as, DisplayFromStr, JsonString};
    use serde::{Deserialize, Serialize};

    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct Point {
        x: i32,
        y: i32,
    }

    #[serde_as]
    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct Event {
        #[serde_as(as = "JsonString")]
        payload: Point,
        #[serde_as(as = "JsonString<BTreeMap<DisplayFromStr, _>>")]
        counts: BTreeMap<u8, bool>,
        #[serde_as(as = "Option<JsonString>")]
        extra: Option<Vec<String>>,
    }

    #[test]
    fn json_string_embeds_json_text_in_a_string() {
        let value = Event {
            payload: Point { x: 1, y: -2 },
            counts: BTreeMap::from([(3, true)]),
            extra: Some(vec!["\"quoted\"".into()]),
        };
        round_trip(
            &value,
            r#"{"payload":"{\"x\":1,\"y\":-2}","counts":"{\"3\":true}","extra":"[\"\\\"quoted\\\"\"]"}"#,
        );
        postcard_round_trip(&value);

        let base = r#""counts":"{}","extra":null"#;
        let cases = [
            (
                format!(r#"{{"payload":"{{\"x\":1}}",{base}}}"#),
                "invalid JSON text in a string: missing field `y` at line 1 column 7",
            ),
            (
                format!(r#"{{"payload":"{{x",{base}}}"#),
                "invalid JSON text in a string: key must be a string at line 1 column 2",
            ),
            (
                format!(r#"{{"payload":{{"x":1,"y":2}},{base}}}"#),
                "invalid type: map, expected a string holding JSON at line 1 column 11",
            ),
        ];
        for (json, message) in cases {
            let error = serde_json::from_str::<Event>(&json).unwrap_err();
            assert_eq!(error.to_string(), message, "{json}");
        }
    }
}

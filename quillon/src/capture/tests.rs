//! Capture and replay: what goes in comes out, borrowed where it was lent.

use alloc::borrow::Cow;
use alloc::boxed::Box;
use alloc::collections::BTreeMap;
use alloc::string::{String, ToString};
use alloc::vec;
use alloc::vec::Vec;

use serde::de::value::{BorrowedBytesDeserializer, BytesDeserializer, Error as ValueError};
use serde::{Deserialize, Deserializer};

use super::{Captured, Content, ContentDeserializer, ContentRefDeserializer};
use crate::{As, BorrowCow};

fn capture_json(json: &str) -> Captured<'_> {
    let mut de = serde_json::Deserializer::from_str(json);
    let captured = Captured::capture(&mut de).unwrap();
    de.end().unwrap();
    captured
}

/// Replays `content` into a `T`, both lending and handing over what it owns,
/// and checks that the two replays agree.
fn replay<'de, T>(content: &Content<'de>) -> Result<T, ValueError>
where
    T: Deserialize<'de> + PartialEq + core::fmt::Debug,
{
    let lent = T::deserialize(ContentRefDeserializer::<ValueError>::new(content, true));
    let moved = T::deserialize(ContentDeserializer::<ValueError>::new(
        content.clone(),
        true,
    ));
    match (&lent, &moved) {
        (Ok(lent), Ok(moved)) => assert_eq!(lent, moved),
        (Err(lent), Err(moved)) => assert_eq!(lent.to_string(), moved.to_string()),
        _ => panic!("replays differ: {lent:?} and {moved:?}"),
    }
    lent
}

fn replay_error<'de, T>(content: &Content<'de>) -> String
where
    T: Deserialize<'de> + PartialEq + core::fmt::Debug,
{
    replay::<T>(content).unwrap_err().to_string()
}

/// Which visitor method received a string or bytes.
#[derive(Debug, PartialEq)]
enum Received {
    Borrowed,
    Transient,
    Owned,
}

impl<'de> Deserialize<'de> for Received {
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        struct ReceivedVisitor;
        impl<'de> serde::de::Visitor<'de> for ReceivedVisitor {
            type Value = Received;
            fn expecting(&self, formatter: &mut core::fmt::Formatter<'_>) -> core::fmt::Result {
                formatter.write_str("a string or bytes")
            }
            fn visit_borrowed_str<E>(self, _: &'de str) -> Result<Received, E> {
                Ok(Received::Borrowed)
            }
            fn visit_str<E>(self, _: &str) -> Result<Received, E> {
                Ok(Received::Transient)
            }
            fn visit_string<E>(self, _: String) -> Result<Received, E> {
                Ok(Received::Owned)
            }
            fn visit_borrowed_bytes<E>(self, _: &'de [u8]) -> Result<Received, E> {
                Ok(Received::Borrowed)
            }
            fn visit_bytes<E>(self, _: &[u8]) -> Result<Received, E> {
                Ok(Received::Transient)
            }
            fn visit_byte_buf<E>(self, _: Vec<u8>) -> Result<Received, E> {
                Ok(Received::Owned)
            }
        }
        deserializer.deserialize_any(ReceivedVisitor)
    }
}

#[test]
fn a_lending_replay_lends_and_a_moving_replay_moves_what_the_capture_owns() {
    let cases = [
        (Content::Str("a"), Received::Borrowed, Received::Borrowed),
        (Content::Bytes(b"a"), Received::Borrowed, Received::Borrowed),
        (
            Content::String("a".into()),
            Received::Transient,
            Received::Owned,
        ),
        (
            Content::ByteBuf(b"a".to_vec()),
            Received::Transient,
            Received::Owned,
        ),
    ];
    for (content, lent, moved) in cases {
        let by_ref =
            Received::deserialize(ContentRefDeserializer::<ValueError>::new(&content, true));
        assert_eq!(by_ref.unwrap(), lent, "{content:?}");
        let by_value = Received::deserialize(ContentDeserializer::<ValueError>::new(
            content.clone(),
            true,
        ));
        assert_eq!(by_value.unwrap(), moved, "{content:?}");
    }
}

#[test]
fn strings_lent_by_the_input_stay_borrowed() {
    let captured = capture_json(r#"["plain","esc\u0061ped"]"#);
    assert_eq!(
        captured.content,
        Content::Seq(vec![
            Content::Str("plain"),
            Content::String("escaped".into())
        ])
    );
    // Several replays of one capture, each lending the borrowed string again.
    for _ in 0..2 {
        let cows: Vec<Cow<str>> =
            As::<Vec<BorrowCow>>::deserialize(captured.deserializer::<ValueError>()).unwrap();
        assert!(matches!(cows[0], Cow::Borrowed("plain")), "{cows:?}");
        assert!(
            matches!(&cows[1], Cow::Owned(s) if s == "escaped"),
            "{cows:?}"
        );
    }
    let text: &str = replay(&Content::Str("lent")).unwrap();
    assert_eq!(text, "lent");
    assert_eq!(
        replay_error::<&str>(&Content::String("copied".into())),
        "invalid type: string \"copied\", expected a borrowed string"
    );
}

#[test]
fn bytes_lent_by_the_input_stay_borrowed() {
    let lent =
        Captured::capture(BorrowedBytesDeserializer::<ValueError>::new(b"\x00\xff")).unwrap();
    assert_eq!(lent.content, Content::Bytes(b"\x00\xff"));
    let bytes: &[u8] = Deserialize::deserialize(lent.deserializer::<ValueError>()).unwrap();
    assert_eq!(bytes, b"\x00\xff");

    let copied = Captured::capture(BytesDeserializer::<ValueError>::new(b"ab")).unwrap();
    assert_eq!(copied.content, Content::ByteBuf(b"ab".to_vec()));
    let cow: Cow<[u8]> = As::<BorrowCow>::deserialize(copied.deserializer::<ValueError>()).unwrap();
    assert!(matches!(&cow, Cow::Owned(b) if b == b"ab"));
}

#[test]
fn nested_maps_and_sequences_replay_in_order() {
    let json = r#"{"z":[1,-2,3.5,{"deep":[true,null]}],"a":{"b":"c"},"e":[]}"#;
    let captured = capture_json(json);
    let value: serde_json::Value =
        Deserialize::deserialize(captured.deserializer::<ValueError>()).unwrap();
    assert_eq!(
        value,
        serde_json::from_str::<serde_json::Value>(json).unwrap()
    );
    // Map entries keep the input's order, not a sorted one.
    let Content::Map(entries) = &captured.content else {
        panic!("{:?}", captured.content)
    };
    let keys: Vec<_> = entries.iter().map(|(key, _)| key.clone()).collect();
    assert_eq!(
        keys,
        [Content::Str("z"), Content::Str("a"), Content::Str("e")]
    );

    #[derive(Deserialize, Debug, PartialEq)]
    struct Inner<'a> {
        b: &'a str,
    }
    #[derive(Deserialize, Debug, PartialEq)]
    struct Outer<'a> {
        #[serde(borrow)]
        a: Inner<'a>,
        e: Vec<u8>,
    }
    let outer: Outer = Deserialize::deserialize(captured.deserializer::<ValueError>()).unwrap();
    assert_eq!(
        outer,
        Outer {
            a: Inner { b: "c" },
            e: vec![]
        }
    );

    let map: BTreeMap<String, u8> = replay(&capture_json(r#"{"x":1,"y":2}"#).content).unwrap();
    assert_eq!(map, BTreeMap::from([("x".into(), 1), ("y".into(), 2)]));
}

#[test]
fn a_reader_that_stops_early_is_an_invalid_length() {
    let three = capture_json("[1,2,3]").content;
    assert_eq!(
        replay_error::<(u8, u8)>(&three),
        "invalid length 3, expected 2 elements in sequence"
    );
    assert_eq!(
        replay_error::<[u8; 4]>(&three),
        "invalid length 3, expected an array of length 4"
    );
    #[derive(Deserialize, Debug, PartialEq)]
    struct Unit;
    #[derive(Deserialize, Debug, PartialEq)]
    #[allow(dead_code)]
    struct Pair {
        a: u8,
    }
    // A struct read from a sequence takes as many elements as it has fields.
    assert_eq!(
        replay_error::<Pair>(&capture_json("[1,2]").content),
        "invalid length 2, expected 1 elements in sequence"
    );
    assert_eq!(
        replay_error::<Unit>(&three),
        "invalid type: sequence, expected unit struct Unit"
    );
}

#[test]
fn options_units_and_newtypes_replay_as_captured() {
    // serde_json hands `null` over as a unit, which an `Option` reads as `None`.
    let null = capture_json("null").content;
    assert_eq!(null, Content::Unit);
    assert_eq!(replay::<Option<u8>>(&null).unwrap(), None);
    assert_eq!(replay::<()>(&null).unwrap(), ());
    assert_eq!(replay::<Option<u8>>(&Content::None).unwrap(), None);
    let some = Content::Some(Box::new(Content::U8(4)));
    assert_eq!(replay::<Option<u8>>(&some).unwrap(), Some(4));
    // A bare value is `Some` of it.
    assert_eq!(replay::<Option<u8>>(&Content::U8(5)).unwrap(), Some(5));
    assert_eq!(
        replay_error::<u8>(&some),
        "invalid type: Option value, expected u8"
    );
    assert_eq!(
        replay_error::<()>(&Content::U8(1)),
        "invalid type: integer `1`, expected unit"
    );

    #[derive(Deserialize, Debug, PartialEq)]
    struct Meters(u32);
    let newtype = Content::Newtype(Box::new(Content::U32(7)));
    assert_eq!(replay::<Meters>(&newtype).unwrap(), Meters(7));
    assert_eq!(replay::<Meters>(&Content::U32(8)).unwrap(), Meters(8));
}

#[test]
fn capture_of_a_replay_gives_back_the_same_content() {
    let samples = [
        Content::Bool(true),
        Content::U8(1),
        Content::U16(2),
        Content::U32(3),
        Content::U64(4),
        Content::U128(u128::MAX),
        Content::I8(-1),
        Content::I16(-2),
        Content::I32(-3),
        Content::I64(-4),
        Content::I128(i128::MIN),
        Content::F32(0.5),
        Content::F64(-0.25),
        Content::Char('q'),
        Content::String("owned".into()),
        Content::Str("lent"),
        Content::ByteBuf(vec![1, 2]),
        Content::Bytes(b"lent"),
        Content::None,
        Content::Some(Box::new(Content::Unit)),
        Content::Unit,
        Content::Newtype(Box::new(Content::Seq(vec![Content::U8(9)]))),
        Content::Map(vec![(
            Content::Seq(vec![Content::U8(1)]),
            Content::Map(vec![]),
        )]),
        Content::Enum(Box::new((Content::Str("V"), Content::I8(3)))),
    ];
    for content in samples {
        let again = Captured::capture(ContentRefDeserializer::<ValueError>::new(&content, true))
            .unwrap()
            .content;
        assert_eq!(again, content);
        let again = Captured::capture(ContentDeserializer::<ValueError>::new(
            content.clone(),
            true,
        ))
        .unwrap()
        .content;
        assert_eq!(again, content);
    }
    assert_eq!(
        replay::<u128>(&Content::U128(u128::MAX)).unwrap(),
        u128::MAX
    );
}

#[derive(Deserialize, Debug, PartialEq)]
enum Shape {
    Dot,
    Circle(u32),
    Rect(u32, u32),
    Named { width: u32 },
}

#[test]
fn enums_replay_from_strings_single_key_maps_and_enum_values() {
    let cases = [
        (r#""Dot""#, Shape::Dot),
        (r#"{"Dot":null}"#, Shape::Dot),
        (r#"{"Circle":3}"#, Shape::Circle(3)),
        (r#"{"Rect":[1,2]}"#, Shape::Rect(1, 2)),
        (r#"{"Named":{"width":4}}"#, Shape::Named { width: 4 }),
        (r#"{"Named":[5]}"#, Shape::Named { width: 5 }),
    ];
    for (json, expected) in cases {
        assert_eq!(
            replay::<Shape>(&capture_json(json).content).unwrap(),
            expected,
            "{json}"
        );
    }
    let handed_over = Content::Enum(Box::new((Content::Str("Circle"), Content::U8(6))));
    assert_eq!(replay::<Shape>(&handed_over).unwrap(), Shape::Circle(6));
    assert_eq!(replay::<Shape>(&Content::U8(0)).unwrap(), Shape::Dot);

    let errors = [
        (
            r#""Circle""#,
            "invalid type: unit variant, expected newtype variant",
        ),
        (
            r#""Rect""#,
            "invalid type: unit variant, expected tuple variant",
        ),
        (
            r#""Named""#,
            "invalid type: unit variant, expected struct variant",
        ),
        (
            r#"{"Dot":1}"#,
            "invalid type: integer `1`, expected unit variant",
        ),
        (
            r#"{"Rect":7}"#,
            "invalid type: integer `7`, expected tuple variant",
        ),
        (
            r#"{"Named":"w"}"#,
            "invalid type: string \"w\", expected struct variant",
        ),
        (
            r#"{"Dot":null,"Circle":1}"#,
            "invalid value: map, expected a map with a single key",
        ),
        (
            "2.5",
            "invalid type: floating point `2.5`, expected a string or a map",
        ),
        (
            r#""Square""#,
            "unknown variant `Square`, expected one of `Dot`, `Circle`, `Rect`, `Named`",
        ),
    ];
    for (json, message) in errors {
        assert_eq!(
            replay_error::<Shape>(&capture_json(json).content),
            message,
            "{json}"
        );
    }
}

#[test]
fn the_human_readable_flag_comes_from_the_source() {
    struct Flag(bool);
    impl<'de> Deserialize<'de> for Flag {
        fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
            let readable = deserializer.is_human_readable();
            serde::de::IgnoredAny::deserialize(deserializer)?;
            Ok(Flag(readable))
        }
    }
    let content = Content::Seq(vec![Content::Unit]);
    for readable in [true, false] {
        let captured = Captured::capture(ContentRefDeserializer::<ValueError>::new(
            &content, readable,
        ))
        .unwrap();
        // Nested values see the flag too.
        let flags: Vec<Flag> =
            Deserialize::deserialize(captured.deserializer::<ValueError>()).unwrap();
        assert_eq!(flags[0].0, readable);
    }
}

#[test]
fn errors_of_the_source_pass_through_capture() {
    let mut de = serde_json::Deserializer::from_str(r#"{"a":[1,}"#);
    let error = Captured::capture(&mut de).err().unwrap();
    assert_eq!(error.to_string(), "expected value at line 1 column 9");
}

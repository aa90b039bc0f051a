//! `#[serde_as]` on real serde types: serde_json round trips through the
//! attributes the macro writes.

use std::borrow::Cow;
use std::collections::BTreeMap;

use quillon::{serde_as, BorrowCow, DisplayFromStr, NoneAsEmptyString};
use serde::{Deserialize, Serialize};
use serde_json::json;

#[serde_as]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
struct Numbers {
    #[serde_as(as = "_")]
    plain: u32,
    #[serde_as(as = "Vec<_>")]
    list: Vec<u32>,
    #[serde_as(as = "DisplayFromStr")]
    text: u64,
    #[serde_as(as = "Vec<DisplayFromStr>")]
    texts: Vec<u8>,
    #[serde_as(as = "BTreeMap<DisplayFromStr, Vec<_>>")]
    by_key: BTreeMap<u16, Vec<bool>>,
    #[serde_as(as = "(DisplayFromStr, _)")]
    pair: (i8, String),
    #[serde_as(as = "[DisplayFromStr; 2]")]
    array: [u8; 2],
    untouched: u8,
}

#[test]
fn placeholders_and_adapters_round_trip() {
    let value = Numbers {
        plain: 1,
        list: vec![2, 3],
        text: 4,
        texts: vec![5, 6],
        by_key: BTreeMap::from([(7, vec![true])]),
        pair: (-8, "nine".into()),
        array: [10, 11],
        untouched: 12,
    };
    let json = serde_json::to_value(&value).unwrap();
    assert_eq!(
        json,
        json!({
            "plain": 1,
            "list": [2, 3],
            "text": "4",
            "texts": ["5", "6"],
            "by_key": {"7": [true]},
            "pair": ["-8", "nine"],
            "array": ["10", "11"],
            "untouched": 12,
        })
    );
    assert_eq!(serde_json::from_value::<Numbers>(json).unwrap(), value);
}

#[serde_as]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
struct Optional {
    #[serde_as(as = "Option<DisplayFromStr>")]
    defaulted: Option<u32>,
    #[serde_as(as = "std::option::Option<_>")]
    spelled_out: Option<String>,
    #[serde_as(as = "Option<DisplayFromStr>", no_default)]
    required: Option<u32>,
    #[serde_as(as = "NoneAsEmptyString")]
    empty_is_none: Option<String>,
}

#[test]
fn option_conversions_default_a_missing_field_to_none() {
    let value = Optional {
        defaulted: Some(1),
        spelled_out: Some("x".into()),
        required: None,
        empty_is_none: None,
    };
    let json = serde_json::to_value(&value).unwrap();
    assert_eq!(
        json,
        json!({"defaulted": "1", "spelled_out": "x", "required": null, "empty_is_none": ""})
    );
    assert_eq!(serde_json::from_value::<Optional>(json).unwrap(), value);

    let sparse: Optional =
        serde_json::from_str(r#"{"required": "2", "empty_is_none": "e"}"#).unwrap();
    assert_eq!(
        sparse,
        Optional {
            defaulted: None,
            spelled_out: None,
            required: Some(2),
            empty_is_none: Some("e".into()),
        }
    );
}

#[test]
fn no_default_keeps_the_field_required() {
    let error = serde_json::from_str::<Optional>(r#"{"empty_is_none": ""}"#).unwrap_err();
    assert!(
        error.to_string().contains("missing field `required`"),
        "{error}"
    );
    // A conversion that is not an `Option` adds no default either.
    let error = serde_json::from_str::<Optional>(r#"{"required": null}"#).unwrap_err();
    assert!(
        error.to_string().contains("missing field `empty_is_none`"),
        "{error}"
    );
}

#[serde_as]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
struct Directions {
    #[serde_as(deserialize_as = "DisplayFromStr", serialize_as = "_")]
    read_as_text: u16,
    #[serde_as(serialize_as = "DisplayFromStr")]
    written_as_text: u16,
    #[serde_as(deserialize_as = "Option<DisplayFromStr>")]
    maybe: Option<u16>,
}

#[test]
fn each_direction_can_use_its_own_adapter() {
    let value: Directions =
        serde_json::from_str(r#"{"read_as_text": "1", "written_as_text": 2}"#).unwrap();
    assert_eq!(
        value,
        Directions {
            read_as_text: 1,
            written_as_text: 2,
            maybe: None
        }
    );
    assert_eq!(
        serde_json::to_value(&value).unwrap(),
        json!({"read_as_text": 1, "written_as_text": "2", "maybe": null})
    );
}

#[serde_as]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
struct Borrowed<'a> {
    #[serde_as(as = "BorrowCow")]
    name: Cow<'a, str>,
    #[serde_as(as = "Option<BorrowCow>")]
    nick: Option<Cow<'a, str>>,
    #[serde_as(as = "Vec<quillon::BorrowCow>")]
    tags: Vec<Cow<'a, str>>,
}

#[test]
fn borrow_cow_borrows_from_the_input() {
    let input = r#"{"name": "ada", "nick": "a", "tags": ["x", "y"]}"#;
    let value: Borrowed<'_> = serde_json::from_str(input).unwrap();
    assert!(matches!(value.name, Cow::Borrowed("ada")));
    assert!(matches!(value.nick, Some(Cow::Borrowed("a"))));
    assert!(value.tags.iter().all(|tag| matches!(tag, Cow::Borrowed(_))));
    assert_eq!(
        serde_json::to_string(&value).unwrap(),
        r#"{"name":"ada","nick":"a","tags":["x","y"]}"#
    );

    let missing: Borrowed<'_> = serde_json::from_str(r#"{"name": "b", "tags": []}"#).unwrap();
    assert_eq!(missing.nick, None);
}

#[serde_as]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
struct Inner {
    #[serde_as(as = "DisplayFromStr")]
    id: u32,
}

#[serde_as]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
struct Outer {
    inner: Inner,
    #[serde_as(as = "Vec<_>")]
    inners: Vec<Inner>,
    #[serde_as(as = "Option<Vec<DisplayFromStr>>")]
    ids: Option<Vec<u64>>,
}

#[test]
fn nested_types_each_use_their_own_attributes() {
    let value = Outer {
        inner: Inner { id: 1 },
        inners: vec![Inner { id: 2 }],
        ids: Some(vec![3]),
    };
    let json = serde_json::to_value(&value).unwrap();
    assert_eq!(
        json,
        json!({"inner": {"id": "1"}, "inners": [{"id": "2"}], "ids": ["3"]})
    );
    assert_eq!(serde_json::from_value::<Outer>(json).unwrap(), value);
}

#[serde_as]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
enum Event {
    Start(#[serde_as(as = "DisplayFromStr")] u32),
    Move {
        #[serde_as(as = "(DisplayFromStr, DisplayFromStr)")]
        to: (i32, i32),
        #[serde_as(as = "Option<DisplayFromStr>")]
        speed: Option<u8>,
    },
    Stop,
}

#[test]
fn enum_variant_fields_are_rewritten() {
    let events = vec![
        Event::Start(1),
        Event::Move {
            to: (2, -3),
            speed: None,
        },
        Event::Stop,
    ];
    let json = serde_json::to_value(&events).unwrap();
    assert_eq!(
        json,
        json!([{"Start": "1"}, {"Move": {"to": ["2", "-3"], "speed": null}}, "Stop"])
    );
    assert_eq!(serde_json::from_value::<Vec<Event>>(json).unwrap(), events);
    let moved: Event = serde_json::from_str(r#"{"Move": {"to": ["0", "0"]}}"#).unwrap();
    assert_eq!(
        moved,
        Event::Move {
            to: (0, 0),
            speed: None
        }
    );
}

/// The runtime library reached through a path of the user's own.
mod support {
    pub mod runtime {
        pub use quillon::*;
    }
}

#[serde_as(crate = "crate::support::runtime")]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
struct ThroughReexport {
    #[serde_as(as = "Vec<_>")]
    list: Vec<u8>,
    #[serde_as(as = "Option<DisplayFromStr>")]
    count: Option<u8>,
}

#[serde_as(crate = crate::support::runtime, schemars = false)]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
struct ThroughBarePath(#[serde_as(as = "DisplayFromStr")] u8);

#[test]
fn crate_option_names_the_runtime_library() {
    let value = ThroughReexport {
        list: vec![1],
        count: Some(2),
    };
    let json = serde_json::to_value(&value).unwrap();
    assert_eq!(json, json!({"list": [1], "count": "2"}));
    assert_eq!(
        serde_json::from_value::<ThroughReexport>(json).unwrap(),
        value
    );
    assert_eq!(
        serde_json::from_str::<ThroughReexport>(r#"{"list": []}"#).unwrap(),
        ThroughReexport {
            list: vec![],
            count: None
        }
    );

    assert_eq!(
        serde_json::to_string(&ThroughBarePath(3)).unwrap(),
        r#""3""#
    );
    assert_eq!(
        serde_json::from_str::<ThroughBarePath>(r#""4""#).unwrap(),
        ThroughBarePath(4)
    );
}

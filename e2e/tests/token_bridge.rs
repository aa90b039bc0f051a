//! The macro crate hands every token to the engine and back. Items that pass
//! through a macro unchanged apart from the added attributes must keep every
//! token kind intact: raw identifiers, lifetimes, all literal forms, joint
//! punctuation, invisible groups from `macro_rules!` and deep nesting.

// The redundant parentheses and braces below are the point of the test.
#![allow(unused_parens, unused_braces, clippy::double_parens)]

use quillon::skip_serializing_none;
use serde::Serialize;
use serde_json::json;

#[skip_serializing_none]
#[derive(Serialize)]
struct Keywords<'a, T: Serialize + ?Sized = str>
where
    T: 'a,
{
    r#type: Option<&'a T>,
    r#match: Option<u8>,
    #[serde(rename = "q\"u\\o\u{e9}")]
    quoted: Option<char>,
    bytes: [u8; b"ab\x01".len()],
    shifted: [u8; (1 << 2) >> 1],
    // Thirty-two groups deep; rustfmt would take the parentheses away.
    #[rustfmt::skip]
    nested: [u8; ((((((((((((((((((((((((((((((((1))))))))))))))))))))))))))))))))],
    chars: [u8; { '\'' as usize - b'\'' as usize + 1 }],
    raw: [u8; r#"r"aw"#.len() + br"x".len() + 0x1_u8 as usize + 1e0f64 as usize],
}

macro_rules! through_macro {
    ($field_type:ty, $len:expr, $name:ident) => {
        #[skip_serializing_none]
        #[derive(Serialize)]
        struct $name {
            value: Option<$field_type>,
            array: [u8; $len],
        }
    };
}
through_macro!(i32, 2 - 1, FromMacro);

#[skip_serializing_none]
#[derive(Serialize)]
struct Negative {
    #[serde(skip_serializing_if = "is_minus_one")]
    value: i64,
}

fn is_minus_one(value: &i64) -> bool {
    *value == -1
}

#[test]
fn every_token_kind_survives_the_round_trip() {
    let value = Keywords::<str> {
        r#type: Some("t"),
        r#match: None,
        quoted: Some('\''),
        bytes: [1, 2, 3],
        shifted: [4, 5],
        nested: [6],
        chars: [7],
        raw: [0; 7],
    };
    assert_eq!(
        serde_json::to_value(&value).unwrap(),
        json!({
            "type": "t",
            "q\"u\\o\u{e9}": "'",
            "bytes": [1, 2, 3],
            "shifted": [4, 5],
            "nested": [6],
            "chars": [7],
            "raw": [0, 0, 0, 0, 0, 0, 0],
        })
    );
}

#[test]
fn tokens_from_macro_rules_fragments_survive() {
    let some = FromMacro {
        value: Some(-3),
        array: [1],
    };
    let none = FromMacro {
        value: None,
        array: [2],
    };
    assert_eq!(
        serde_json::to_value(&some).unwrap(),
        json!({"value": -3, "array": [1]})
    );
    assert_eq!(serde_json::to_value(&none).unwrap(), json!({"array": [2]}));
    assert_eq!(
        serde_json::to_value(Negative { value: -1 }).unwrap(),
        json!({})
    );
    assert_eq!(
        serde_json::to_value(Negative { value: -2 }).unwrap(),
        json!({"value": -2})
    );
}

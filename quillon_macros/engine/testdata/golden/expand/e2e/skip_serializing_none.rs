//! `#[skip_serializing_none]` on real serde types.

use quillon::skip_serializing_none;
use serde::{Deserialize, Serialize};
use serde_json::json;

fn skip_odd(value: &Option<u8>) -> bool {
    !matches!(value, Some(v) if v % 2 == 0)
}

#[skip_serializing_none]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
struct Config {
    name: Option<String>,
    port: Option<u16>,
    #[serialize_always]
    always: Option<u8>,
    #[serde(skip_serializing_if = "skip_odd")]
    even: Option<u8>,
    #[serde(rename = "full")]
    std_option: std::option::Option<bool>,
    plain: u8,
}

#[skip_serializing_none]
#[derive(Serialize)]
struct Pair(Option<u8>, #[serialize_always] Option<u8>, u8);

#[skip_serializing_none]
#[derive(Serialize)]
enum Shape {
    Circle { radius: Option<f64> },
    Named(Option<String>),
    Empty,
}

#[test]
fn none_fields_are_left_out_and_serialize_always_keeps_null() {
    let config = Config {
        name: None,
        port: Some(8080),
        always: None,
        even: None,
        std_option: None,
        plain: 1,
    };
    assert_eq!(
        serde_json::to_value(&config).unwrap(),
        json!({"port": 8080, "always": null, "plain": 1})
    );
}

#[test]
fn an_existing_skip_serializing_if_is_respected() {
    let make = |even| Config {
        name: Some("x".into()),
        port: None,
        always: Some(1),
        even,
        std_option: Some(true),
        plain: 0,
    };
    assert_eq!(
        serde_json::to_value(make(Some(3))).unwrap(),
        json!({"name": "x", "always": 1, "full": true, "plain": 0})
    );
    assert_eq!(
        serde_json::to_value(make(Some(4))).unwrap(),
        json!({"name": "x", "always": 1, "even": 4, "full": true, "plain": 0})
    );
}

#[test]
fn skipped_fields_still_deserialize() {
    let config: Config = serde_json::from_str(r#"{"always": null, "plain": 2}"#).unwrap();
    assert_eq!(config.plain, 2);
    assert_eq!(config.name, None);
}

#[test]
fn tuple_structs_and_enums() {
    // A skipped field in a tuple struct shortens the sequence.
    assert_eq!(
        serde_json::to_string(&Pair(None, None, 3)).unwrap(),
        "[null,3]"
    );
    assert_eq!(
        serde_json::to_string(&Pair(Some(1), None, 3)).unwrap(),
        "[1,null,3]"
    );
    assert_eq!(
        serde_json::to_value(Shape::Circle { radius: None }).unwrap(),
        json!({"Circle": {}})
    );
    assert_eq!(
        serde_json::to_value(Shape::Circle { radius: Some(1.5) }).unwrap(),
        json!({"Circle": {"radius": 1.5}})
    );
    assert_eq!(
        serde_json::to_value(Shape::Named(Some("n".into()))).unwrap(),
        json!({"Named": "n"})
    );
    assert_eq!(serde_json::to_value(Shape::Empty).unwrap(), json!("Empty"));
}

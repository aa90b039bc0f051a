//! `#[apply(...)]` on real serde types.

use quillon::apply;
use serde::{Deserialize, Serialize};
use serde_json::json;

#[apply(Option => #[serde(default)] #[serde(skip_serializing_if = "Option::is_none")])]
#[derive(Debug, Default, PartialEq, Serialize, Deserialize)]
struct Settings {
    host: Option<String>,
    port: Option<u16>,
    #[quillon(skip_apply)]
    kept: Option<u8>,
    retries: u8,
}

#[test]
fn option_fields_skip_none_and_may_be_missing() {
    let settings = Settings {
        host: Some("example".into()),
        port: None,
        kept: None,
        retries: 3,
    };
    assert_eq!(
        serde_json::to_value(&settings).unwrap(),
        json!({"host": "example", "kept": null, "retries": 3})
    );
    let back: Settings = serde_json::from_str(r#"{"kept": 1, "retries": 3}"#).unwrap();
    assert_eq!(
        back,
        Settings {
            kept: Some(1),
            retries: 3,
            ..Settings::default()
        }
    );
}

#[test]
fn skip_apply_opts_a_field_out() {
    // `kept` got no skip_serializing_if, so its None is written out.
    let settings = Settings::default();
    assert_eq!(
        serde_json::to_value(settings).unwrap(),
        json!({"kept": null, "retries": 0})
    );
}

// Two matching rules add their attributes in rule order: the later rename
// wins for serde, which reports no error for a repeated rename.
#[apply(Option => #[serde(rename = "first")], Option<bool> => #[serde(alias = "second")])]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
struct Ordered {
    flag: Option<bool>,
    other: u8,
}

#[test]
fn rules_apply_in_order() {
    let value = Ordered {
        flag: Some(true),
        other: 1,
    };
    assert_eq!(
        serde_json::to_value(&value).unwrap(),
        json!({"first": true, "other": 1})
    );
    let back: Ordered = serde_json::from_str(r#"{"second": false, "other": 1}"#).unwrap();
    assert_eq!(back.flag, Some(false));
}

#[apply([u8; _] => #[serde(rename = "bytes")])]
#[derive(Serialize)]
enum Message {
    Raw { data: [u8; 2] },
    Text(String),
}

#[apply([u8; _] => #[serde(rename = "bytes")], u8 => #[serde(skip)])]
#[derive(Serialize)]
#[allow(dead_code)] // `skipped` is never serialised, which is the point
struct Arrays {
    small: [u8; 2],
    skipped: u8,
    kept: u16,
}

#[test]
fn placeholder_patterns_and_enum_variants() {
    assert_eq!(
        serde_json::to_value(Arrays {
            small: [1, 2],
            skipped: 9,
            kept: 7
        })
        .unwrap(),
        json!({"bytes": [1, 2], "kept": 7})
    );
    let _ = Message::Text(String::new());
    assert_eq!(
        serde_json::to_value(Message::Raw { data: [3, 4] }).unwrap(),
        json!({"Raw": {"bytes": [3, 4]}})
    );
}

#[apply(_ => #[serde(rename = "only")])]
#[derive(Serialize)]
struct Single(u8);

#[apply(_ => #[serde(rename = "only")])]
#[derive(Serialize)]
struct One {
    field: Vec<u8>,
}

#[test]
fn the_placeholder_matches_any_type() {
    assert_eq!(
        serde_json::to_value(One { field: vec![1] }).unwrap(),
        json!({"only": [1]})
    );
    assert_eq!(serde_json::to_value(Single(5)).unwrap(), json!(5));
}

// apply runs first and hands serde_as the annotation it adds.
#[apply(Option => #[serde_as(as = "Option<quillon::DisplayFromStr>")])]
#[quillon::serde_as]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
struct WithSerdeAs {
    number: Option<u32>,
    plain: u32,
}

#[test]
fn apply_feeds_serde_as() {
    let value = WithSerdeAs {
        number: Some(7),
        plain: 1,
    };
    assert_eq!(
        serde_json::to_value(&value).unwrap(),
        json!({"number": "7", "plain": 1})
    );
    // serde_as added `default`, so the field may be missing.
    let back: WithSerdeAs = serde_json::from_str(r#"{"plain": 1}"#).unwrap();
    assert_eq!(
        back,
        WithSerdeAs {
            number: None,
            plain: 1
        }
    );
}

mod reexport {
    pub use quillon as renamed;
}

#[apply(crate = "reexport::renamed", u8 => #[serde(rename = "n")])]
#[derive(Serialize)]
struct ThroughReexport {
    #[quillon(skip_apply)]
    kept: u8,
    value: u8,
}

#[test]
fn crate_option_names_quillon_through_a_reexport() {
    assert_eq!(
        serde_json::to_value(ThroughReexport { kept: 1, value: 2 }).unwrap(),
        json!({"kept": 1, "n": 2})
    );
}

// The derive that `apply` appends accepts any `serde_as` and `quillon`
// attributes on the item and its fields, malformed ones included.
#[derive(quillon::__private_consume_serde_as_attributes)]
#[serde_as(crate = = "x", as)]
#[quillon = 5]
struct Consumed {
    #[serde_as(as = )]
    #[quillon(crate, skip_apply(1 +))]
    field: u8,
}

#[test]
fn the_consume_derive_accepts_malformed_attributes() {
    assert_eq!(Consumed { field: 3 }.field, 3);
}

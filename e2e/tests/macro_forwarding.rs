//! Items and attributes handed through declarative macros: the compiler
//! passes forwarded `meta` fragments and types inside invisible groups, and
//! `$crate` as one identifier.

use quillon::{apply, serde_as, skip_serializing_none, DisplayFromStr};
use serde::{Deserialize, Serialize};
use serde_json::json;

macro_rules! config_struct {
    ($(#[$attr:meta])* struct $name:ident { $($(#[$field_attr:meta])* $field:ident: $ty:ty),* $(,)? }) => {
        #[serde_as]
        #[skip_serializing_none]
        $(#[$attr])*
        struct $name { $($(#[$field_attr])* $field: $ty),* }
    };
}

config_struct! {
    #[derive(Debug, PartialEq, Serialize, Deserialize)]
    struct Forwarded {
        #[serde_as(as = "DisplayFromStr")]
        number: u32,
        maybe: Option<u8>,
    }
}

macro_rules! conversion {
    ($name:ident, $key:meta) => {
        #[serde_as]
        #[derive(Serialize)]
        struct $name {
            #[serde_as($key)]
            value: u8,
        }
    };
}

conversion!(ForwardedKey, r#as = "DisplayFromStr");

macro_rules! with_rule {
    ($pattern:ty) => {
        #[apply($pattern => #[serde(rename = "renamed")])]
        #[derive(Serialize)]
        struct Matched {
            value: Option<String>,
        }
    };
}

with_rule!(Option<String>);

pub type Local = u8;

macro_rules! through_crate_path {
    () => {
        #[skip_serializing_none]
        #[derive(Serialize)]
        struct CratePath {
            value: Option<$crate::Local>,
        }
    };
}

through_crate_path!();

#[test]
fn forwarded_attributes_are_read() {
    let value = Forwarded {
        number: 7,
        maybe: None,
    };
    assert_eq!(
        serde_json::to_value(&value).unwrap(),
        json!({"number": "7"})
    );
    let back: Forwarded = serde_json::from_str(r#"{"number": "7"}"#).unwrap();
    assert_eq!(back, value);
    assert_eq!(
        serde_json::to_value(ForwardedKey { value: 3 }).unwrap(),
        json!({"value": "3"})
    );
}

#[test]
fn forwarded_types_match_patterns() {
    assert_eq!(
        serde_json::to_value(Matched {
            value: Some("x".into())
        })
        .unwrap(),
        json!({"renamed": "x"})
    );
}

#[test]
fn dollar_crate_paths_pass_through() {
    assert_eq!(
        serde_json::to_value(CratePath { value: None }).unwrap(),
        json!({})
    );
    assert_eq!(
        serde_json::to_value(CratePath { value: Some(1) }).unwrap(),
        json!({"value": 1})
    );
}

//! Field attributes held in `#[cfg_attr(PRED, ...)]`: the conversion, and the
//! opt-outs, exist exactly when PRED holds. `all()` always holds, `any()`
//! never does; the crate's features `on` (a default one) and `off` show the
//! usual way a library makes serde optional. The expectations follow the
//! features the tests are built with.

use quillon::{apply, serde_as, skip_serializing_none, DisplayFromStr};
use serde::{Deserialize, Serialize};
use serde_json::{json, Value};

/// `on` when the feature of that name is enabled, else `off`.
fn feature(name: &str, on: Value, off: Value) -> Value {
    let enabled = match name {
        "on" => cfg!(feature = "on"),
        "off" => cfg!(feature = "off"),
        _ => unreachable!(),
    };
    if enabled {
        on
    } else {
        off
    }
}

#[serde_as]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
struct Conversions {
    #[cfg_attr(all(), serde_as(as = "DisplayFromStr"))]
    holds: u64,
    #[cfg_attr(any(), serde_as(as = "DisplayFromStr"))]
    does_not_hold: u64,
    #[cfg_attr(feature = "on", serde_as(as = "DisplayFromStr"))]
    feature_on: u64,
    #[cfg_attr(feature = "off", serde_as(as = "DisplayFromStr"))]
    feature_off: u64,
    // Nested layers hold when both predicates do.
    #[cfg_attr(all(), cfg_attr(feature = "on", serde_as(as = "Vec<DisplayFromStr>")))]
    nested: Vec<u8>,
    #[cfg_attr(all(), cfg_attr(any(), serde_as(as = "Vec<DisplayFromStr>")))]
    nested_off: Vec<u8>,
    // Several attributes in one layer; `Option` conversions get their
    // `#[serde(default)]` under the same condition.
    #[cfg_attr(
        all(),
        serde_as(as = "Option<DisplayFromStr>"),
        serde(rename = "maybe")
    )]
    optional: Option<u16>,
}

#[test]
fn conversion_exists_exactly_when_the_predicate_holds() {
    let value = Conversions {
        holds: 1,
        does_not_hold: 2,
        feature_on: 3,
        feature_off: 4,
        nested: vec![5],
        nested_off: vec![6],
        optional: Some(7),
    };
    let mut written = json!({
        "holds": "1",
        "does_not_hold": 2,
        "feature_on": feature("on", json!("3"), json!(3)),
        "feature_off": feature("off", json!("4"), json!(4)),
        "nested": feature("on", json!(["5"]), json!([5])),
        "nested_off": [6],
        "maybe": "7",
    });
    assert_eq!(serde_json::to_value(&value).unwrap(), written);
    assert_eq!(
        serde_json::from_value::<Conversions>(written.clone()).unwrap(),
        value
    );

    // The held default: `maybe` may be missing.
    written.as_object_mut().unwrap().remove("maybe");
    let back: Conversions = serde_json::from_value(written).unwrap();
    assert_eq!(back.optional, None);
}

// Two conditions on one field, each with its own conversion.
#[serde_as]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
struct EitherWay {
    #[cfg_attr(feature = "on", serde_as(as = "DisplayFromStr"))]
    #[cfg_attr(not(feature = "on"), serde_as(as = "_"))]
    number: u32,
}

#[test]
fn exclusive_conditions_each_bring_their_conversion() {
    let value = EitherWay { number: 8 };
    let written = json!({"number": feature("on", json!("8"), json!(8))});
    assert_eq!(serde_json::to_value(&value).unwrap(), written);
    assert_eq!(serde_json::from_value::<EitherWay>(written).unwrap(), value);
}

#[skip_serializing_none]
#[derive(Debug, Default, PartialEq, Serialize, Deserialize)]
struct Optional {
    plain: Option<u8>,
    #[cfg_attr(all(), serialize_always)]
    always_written: Option<u8>,
    #[cfg_attr(any(), serialize_always)]
    skipped: Option<u8>,
    #[cfg_attr(feature = "on", serialize_always, serde(rename = "renamed"))]
    renamed_and_written: Option<u8>,
}

#[test]
fn serialize_always_holds_exactly_when_the_predicate_does() {
    let renamed = |mut written: Value| {
        if cfg!(feature = "on") {
            written
                .as_object_mut()
                .unwrap()
                .insert("renamed".into(), Value::Null);
        }
        written
    };
    assert_eq!(
        serde_json::to_value(Optional::default()).unwrap(),
        renamed(json!({"always_written": null}))
    );
    let value = Optional {
        plain: Some(1),
        skipped: Some(2),
        ..Optional::default()
    };
    let written = renamed(json!({"plain": 1, "always_written": null, "skipped": 2}));
    assert_eq!(serde_json::to_value(&value).unwrap(), written);
    assert_eq!(serde_json::from_value::<Optional>(written).unwrap(), value);
}

#[apply(u8 => #[serde(rename = "rule")])]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
struct SkipApply {
    #[cfg_attr(all(), quillon(skip_apply))]
    skipped: u8,
    #[cfg_attr(any(), quillon(skip_apply))]
    applied: u8,
}

#[apply(_ => #[serde(skip_serializing_if = "is_zero")])]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
struct SkipApplyOff {
    #[cfg_attr(any(), quillon(skip_apply))]
    #[serde(default)]
    applied: u16,
    #[cfg_attr(feature = "on", quillon(skip_apply))]
    skipped: u16,
}

// serde hands `skip_serializing_if` a reference.
#[allow(clippy::trivially_copy_pass_by_ref)]
fn is_zero(value: &u16) -> bool {
    *value == 0
}

#[test]
fn skip_apply_holds_exactly_when_the_predicate_does() {
    let value = SkipApply {
        skipped: 1,
        applied: 2,
    };
    let written = json!({"skipped": 1, "rule": 2});
    assert_eq!(serde_json::to_value(&value).unwrap(), written);
    assert_eq!(serde_json::from_value::<SkipApply>(written).unwrap(), value);

    let off = SkipApplyOff {
        applied: 0,
        skipped: 0,
    };
    let written = feature("on", json!({"skipped": 0}), json!({}));
    assert_eq!(serde_json::to_value(&off).unwrap(), written);
    let read = json!({"skipped": 0});
    assert_eq!(serde_json::from_value::<SkipApplyOff>(read).unwrap(), off);
}

// The optional-serde pattern: the macros held in the same `cfg_attr` as the
// derive. With the feature on they run as written; with it off the compiler
// drops them all and the type is plain Rust, without a warning (the module
// makes one an error).
#[deny(deprecated)]
mod optional_serde {
    use quillon::{serde_as, skip_serializing_none, DisplayFromStr};

    #[cfg_attr(feature = "on", serde_as)]
    #[cfg_attr(feature = "on", skip_serializing_none)]
    #[cfg_attr(feature = "on", derive(serde::Serialize))]
    pub struct On {
        #[cfg_attr(feature = "on", serde_as(as = "DisplayFromStr"))]
        pub port: u16,
        pub name: Option<String>,
    }

    #[cfg_attr(feature = "off", serde_as)]
    #[cfg_attr(feature = "off", skip_serializing_none)]
    #[cfg_attr(feature = "off", derive(serde::Serialize))]
    pub struct Off {
        #[cfg_attr(feature = "off", serde_as(as = "DisplayFromStr"))]
        pub port: u16,
        pub name: Option<String>,
    }
}

#[test]
fn the_macros_held_with_the_derive_run_exactly_when_it_does() {
    let on = optional_serde::On {
        port: 1,
        name: None,
    };
    #[cfg(feature = "on")]
    assert_eq!(serde_json::to_value(&on).unwrap(), json!({"port": "1"}));
    let off = optional_serde::Off {
        port: 2,
        name: None,
    };
    #[cfg(feature = "off")]
    assert_eq!(serde_json::to_value(&off).unwrap(), json!({"port": "2"}));
    let _ = (on.port, on.name, off.port, off.name);
}

//! `#[apply]` above `#[serde_as]`: the attributes the rules add are converted,
//! whether `serde_as` is written bare (apply runs it) or as a path (the
//! compiler runs it after apply).

use std::collections::BTreeMap;

use quillon::{apply, serde_as, DisplayFromStr};
use serde::{Deserialize, Serialize};
use serde_json::json;

#[apply(u64 => #[serde_as(as = "DisplayFromStr")], Option<u32> => #[serde_as(as = "Option<DisplayFromStr>")])]
#[serde_as]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
struct Bare {
    id: u64,
    maybe: Option<u32>,
    #[quillon(skip_apply)]
    raw: u64,
    // The field's own annotation is converted in the same call.
    #[serde_as(as = "BTreeMap<DisplayFromStr, _>")]
    by_key: BTreeMap<u8, bool>,
}

#[apply(u64 => #[serde_as(as = "DisplayFromStr")])]
#[quillon::serde_as]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
struct Path {
    id: u64,
    small: u8,
}

// The container options of the bare attribute are the ones serde_as uses.
#[apply(u64 => #[serde_as(as = "DisplayFromStr")])]
#[serde_as(crate = "::quillon")]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
enum Event {
    Created { id: u64 },
    Renamed(u64, String),
}

#[test]
fn rules_feed_a_bare_serde_as() {
    let value = Bare {
        id: 1,
        maybe: Some(2),
        raw: 3,
        by_key: BTreeMap::from([(4, true)]),
    };
    let written = json!({"id": "1", "maybe": "2", "raw": 3, "by_key": {"4": true}});
    assert_eq!(serde_json::to_value(&value).unwrap(), written);
    assert_eq!(serde_json::from_value::<Bare>(written).unwrap(), value);
    // The converted `Option` got its `#[serde(default)]`.
    let missing = json!({"id": "1", "raw": 3, "by_key": {}});
    assert_eq!(serde_json::from_value::<Bare>(missing).unwrap().maybe, None);
}

#[test]
fn rules_feed_a_path_serde_as() {
    let value = Path { id: 5, small: 6 };
    let written = json!({"id": "5", "small": 6});
    assert_eq!(serde_json::to_value(&value).unwrap(), written);
    assert_eq!(serde_json::from_value::<Path>(written).unwrap(), value);
}

#[test]
fn enums_and_container_options() {
    for (value, written) in [
        (Event::Created { id: 7 }, json!({"Created": {"id": "7"}})),
        (
            Event::Renamed(8, "x".into()),
            json!({"Renamed": ["8", "x"]}),
        ),
    ] {
        assert_eq!(serde_json::to_value(&value).unwrap(), written);
        assert_eq!(serde_json::from_value::<Event>(written).unwrap(), value);
    }
}

// The usual way to make serde optional: `serde_as` in the item's `cfg_attr`.
// apply runs it under that condition.
#[apply(u64 => #[serde_as(as = "DisplayFromStr")])]
#[cfg_attr(feature = "on", serde_as)]
#[cfg_attr(feature = "on", derive(Debug, PartialEq, Serialize, Deserialize))]
#[allow(dead_code)] // unused without the feature
struct Optional {
    id: u64,
}

#[apply(u64 => #[serde_as(as = "DisplayFromStr")])]
#[cfg_attr(any(), serde_as)]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
struct NeverConverted {
    id: u64,
}

#[cfg(feature = "on")]
#[test]
fn a_serde_as_held_in_cfg_attr_runs_under_its_condition() {
    let written = json!({"id": "9"});
    assert_eq!(serde_json::to_value(Optional { id: 9 }).unwrap(), written);
    assert_eq!(
        serde_json::from_value::<Optional>(written).unwrap(),
        Optional { id: 9 }
    );
}

#[test]
fn a_serde_as_held_in_a_cfg_attr_that_does_not_hold_does_not_run() {
    assert_eq!(
        serde_json::to_value(NeverConverted { id: 9 }).unwrap(),
        json!({"id": 9})
    );
}

//! The text forms, the lenient readers and the field shapes through TOML, a
//! text format with named fields and no null.
#![cfg(all(feature = "text-time", feature = "prefix"))]

use std::collections::BTreeMap;
use std::time::{Duration, SystemTime, UNIX_EPOCH};

use quillon::formats::{Flexible, PreferString};
use quillon::{
    serde_as, skip_serializing_none, AbsentOrNull, BoolFromInt, Iso8601, NumberOrString, Rfc3339,
    Seconds,
};
use serde::{Deserialize, Serialize};

#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Address {
    street: String,
    city: String,
}

quillon::with_prefix!(prefix_home, "home_");

#[serde_as]
#[skip_serializing_none]
#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Settings {
    #[serde_as(as = "Rfc3339")]
    created: SystemTime,
    #[serde_as(as = "Vec<Iso8601>")]
    intervals: Vec<Duration>,
    #[serde_as(as = "Seconds<Flexible>")]
    timeout: Duration,
    #[serde_as(as = "NumberOrString<PreferString>")]
    limit: u64,
    #[serde_as(as = "BoolFromInt<Flexible>")]
    enabled: bool,
    #[serde(default)]
    #[serde_as(as = "AbsentOrNull")]
    note: Option<Option<String>>,
    #[serde(flatten, with = "prefix_home")]
    home: Address,
}

fn settings() -> Settings {
    Settings {
        created: UNIX_EPOCH + Duration::from_millis(1_714_566_600_250),
        intervals: vec![Duration::from_secs(5400), Duration::from_millis(250)],
        timeout: Duration::from_millis(1500),
        limit: 10,
        enabled: true,
        note: Some(Some("hi".into())),
        home: Address {
            street: "1 Elm St".into(),
            city: "Oslo".into(),
        },
    }
}

#[test]
fn every_new_form_round_trips_through_toml() {
    let value = settings();
    let text = toml::to_string(&value).unwrap();
    assert_eq!(
        text,
        "created = \"2024-05-01T12:30:00.250Z\"\n\
         intervals = [\"PT1H30M\", \"PT0.25S\"]\n\
         timeout = 1.5\n\
         limit = \"10\"\n\
         enabled = 1\n\
         note = \"hi\"\n\
         home_street = \"1 Elm St\"\n\
         home_city = \"Oslo\"\n"
    );
    assert_eq!(toml::from_str::<Settings>(&text).unwrap(), value);

    let absent = Settings {
        note: None,
        ..settings()
    };
    let text = toml::to_string(&absent).unwrap();
    assert!(!text.contains("note"), "{text}");
    assert_eq!(toml::from_str::<Settings>(&text).unwrap(), absent);
}

#[test]
fn the_lenient_readers_take_what_toml_files_hold() {
    let text = "created = \"2024-05-01T14:30:00.25+02:00\"\n\
                intervals = [\"P1D\"]\n\
                timeout = \"2\"\n\
                limit = 10\n\
                enabled = true\n\
                home_street = \"a\"\n\
                home_city = \"b\"\n";
    let read: Settings = toml::from_str(text).unwrap();
    assert_eq!(read.created, settings().created);
    assert_eq!(read.intervals, [Duration::from_secs(86_400)]);
    assert_eq!(read.timeout, Duration::from_secs(2));
    assert_eq!(read.limit, 10);
    assert!(read.enabled);
    assert_eq!(read.note, None);
}

#[test]
fn toml_has_no_null_so_a_cleared_field_reads_back_absent() {
    // `Some(None)` means "clear the value", which TOML cannot say: the toml
    // writer leaves a null field out, as the adapter's docs warn.
    let cleared = Settings {
        note: Some(None),
        ..settings()
    };
    let text = toml::to_string(&cleared).unwrap();
    assert!(!text.contains("note"), "{text}");
    assert_eq!(toml::from_str::<Settings>(&text).unwrap().note, None);
    // A map of prefixed entries reads alongside.
    #[derive(Deserialize)]
    struct Rest {
        #[serde(flatten, with = "prefix_home")]
        home: BTreeMap<String, String>,
    }
    let rest: Rest = toml::from_str("home_street = \"a\"\nother = 1\n").unwrap();
    assert_eq!(
        rest.home,
        BTreeMap::from([("street".to_owned(), "a".to_owned())])
    );
}

//! PickFirst, DefaultOnError, DefaultOnNull and OneOrMany.

mod through_formats;

use std::borrow::Cow;
use std::collections::BTreeMap;

use quillon::formats::{PreferMany, PreferOne};
use quillon::{
    serde_as, BorrowCow, DefaultOnError, DefaultOnNull, DisplayFromStr, OneOrMany, PickFirst, Same,
};
use serde::{Deserialize, Serialize};
use through_formats::{
    adapter_error_of, error_of, postcard_round_trip, read_as, round_trip, write_as,
};

#[serde_as]
#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Choices {
    #[serde_as(as = "PickFirst<(_, DisplayFromStr)>")]
    number: u32,
    #[serde_as(as = "Vec<PickFirst<(DisplayFromStr, _)>>")]
    texts: Vec<u8>,
    #[serde_as(as = "Option<PickFirst<(_, DisplayFromStr)>>")]
    maybe: Option<i64>,
}

#[test]
fn pick_first_reads_with_the_first_alternative_that_fits_and_writes_with_the_first() {
    let value: Choices =
        serde_json::from_str(r#"{"number":"7","texts":[1,"2"],"maybe":-3}"#).unwrap();
    assert_eq!(
        value,
        Choices {
            number: 7,
            texts: vec![1, 2],
            maybe: Some(-3)
        }
    );
    round_trip(&value, r#"{"number":7,"texts":["1","2"],"maybe":-3}"#);
    // serde_as adds `default` to the `Option` field.
    let value: Choices = serde_json::from_str(r#"{"number":1,"texts":[]}"#).unwrap();
    assert_eq!(value.maybe, None);

    type Three = PickFirst<(Same, DisplayFromStr, DefaultOnError)>;
    assert_eq!(read_as::<Three, u8>("5"), Ok(5));
    assert_eq!(read_as::<Three, u8>(r#""6""#), Ok(6));
    assert_eq!(read_as::<Three, u8>("[1]"), Ok(0));
    type Four = PickFirst<(DisplayFromStr, DisplayFromStr, DisplayFromStr, Same)>;
    assert_eq!(read_as::<Four, bool>("true"), Ok(true));
    assert_eq!(write_as::<Four, bool>(&true).unwrap(), r#""true""#);
}

#[test]
fn pick_first_reports_every_attempt_when_none_fits() {
    let cases = [
        (
            r#"{"number":"x","texts":[],"maybe":null}"#,
            "the value fits none of the 2 alternatives: \
             (1) invalid type: string \"x\", expected u32; \
             (2) invalid value: string \"x\", expected a u32 parsed from a string: \
             invalid digit found in string",
        ),
        (
            r#"{"number":1,"texts":[[]]}"#,
            "the value fits none of the 2 alternatives: \
             (1) invalid type: sequence, expected a string; \
             (2) invalid type: sequence, expected u8",
        ),
        // Input that is not well-formed is not retried.
        (r#"{"number":1,"texts":[1,}"#, "expected value"),
    ];
    for (json, message) in cases {
        assert_eq!(error_of::<Choices>(json), message, "{json}");
    }
    assert_eq!(
        adapter_error_of::<PickFirst<(Same, DisplayFromStr, DisplayFromStr, DisplayFromStr)>, u8>(
            "-1"
        ),
        "the value fits none of the 4 alternatives: \
         (1) invalid value: integer `-1`, expected u8; \
         (2) invalid type: integer `-1`, expected a string; \
         (3) invalid type: integer `-1`, expected a string; \
         (4) invalid type: integer `-1`, expected a string"
    );
}

#[test]
fn pick_first_lends_borrowed_input_to_the_alternative_that_fits() {
    #[derive(Deserialize)]
    struct Names<'a> {
        #[serde(
            borrow,
            with = "quillon::As::<Vec<PickFirst<(BorrowCow, DefaultOnError<Same>)>>>"
        )]
        names: Vec<Cow<'a, str>>,
    }
    let names: Names = serde_json::from_str(r#"{"names":["lent","n\u00e9"]}"#).unwrap();
    assert!(matches!(names.names[0], Cow::Borrowed("lent")));
    assert!(matches!(&names.names[1], Cow::Owned(name) if name == "né"));
}

#[test]
fn choices_that_replay_need_a_self_describing_format() {
    // Writing works with any format, reading needs `deserialize_any`.
    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct Binary {
        #[serde(with = "quillon::As::<PickFirst<(Same, DisplayFromStr)>>")]
        n: u32,
    }
    let bytes = postcard::to_allocvec(&Binary { n: 5 }).unwrap();
    assert_eq!(bytes, [5]);
    assert_eq!(
        postcard::from_bytes::<Binary>(&bytes)
            .unwrap_err()
            .to_string(),
        "This is a feature that PostCard will never implement"
    );
}

#[serde_as]
#[derive(Serialize, Deserialize, Debug, PartialEq, Default)]
struct Lenient {
    #[serde_as(as = "DefaultOnError")]
    #[serde(default)]
    port: u16,
    #[serde_as(as = "DefaultOnError<Vec<DisplayFromStr>>")]
    ids: Vec<u32>,
    #[serde_as(as = "Vec<DefaultOnError<DisplayFromStr>>")]
    each: Vec<u32>,
    after: String,
}

#[test]
fn default_on_error_gives_the_default_for_values_that_do_not_fit() {
    let cases = [
        (
            r#"{"port":8080,"ids":["1"],"each":["2"],"after":"x"}"#,
            Lenient {
                port: 8080,
                ids: vec![1],
                each: vec![2],
                after: "x".into(),
            },
        ),
        // The whole value is skipped, so reading goes on after it.
        (
            r#"{"port":70000,"ids":["1",{"a":[2]},"3"],"each":["4","x",null],"after":"y"}"#,
            Lenient {
                port: 0,
                ids: vec![],
                each: vec![4, 0, 0],
                after: "y".into(),
            },
        ),
        (r#"{"ids":null,"each":[],"after":""}"#, Lenient::default()),
    ];
    for (json, expected) in cases {
        assert_eq!(
            serde_json::from_str::<Lenient>(json).unwrap(),
            expected,
            "{json}"
        );
    }
    round_trip(
        &Lenient {
            port: 1,
            ids: vec![2],
            each: vec![3],
            after: "z".into(),
        },
        r#"{"port":1,"ids":["2"],"each":["3"],"after":"z"}"#,
    );
    // Input that is not well-formed stays an error, as does a missing field
    // without `#[serde(default)]`.
    assert_eq!(
        error_of::<Lenient>(r#"{"port":1,"ids":[1 2],"each":[],"after":""}"#),
        "expected `,` or `]`"
    );
    assert_eq!(
        error_of::<Lenient>(r#"{"ids":[],"after":""}"#),
        "missing field `each`"
    );
}

#[serde_as]
#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Nullable {
    #[serde_as(as = "DefaultOnNull")]
    name: String,
    #[serde_as(as = "DefaultOnNull<DisplayFromStr>")]
    count: u32,
    #[serde_as(as = "Vec<DefaultOnNull>")]
    list: Vec<u8>,
}

#[test]
fn default_on_null_reads_null_as_the_default_and_is_strict_otherwise() {
    let value: Nullable =
        serde_json::from_str(r#"{"name":null,"count":null,"list":[1,null]}"#).unwrap();
    assert_eq!(
        value,
        Nullable {
            name: String::new(),
            count: 0,
            list: vec![1, 0]
        }
    );
    let value = Nullable {
        name: "n".into(),
        count: 3,
        list: vec![4],
    };
    round_trip(&value, r#"{"name":"n","count":"3","list":[4]}"#);
    postcard_round_trip(&value);

    let cases = [
        (
            r#"{"name":1,"count":null,"list":[]}"#,
            "invalid type: integer `1`, expected a string",
        ),
        (
            r#"{"name":"","count":"x","list":[]}"#,
            r#"invalid value: string "x", expected a u32 parsed from a string: invalid digit found in string"#,
        ),
        (
            r#"{"name":"","count":null,"list":[-1]}"#,
            "invalid value: integer `-1`, expected u8",
        ),
    ];
    for (json, message) in cases {
        assert_eq!(error_of::<Nullable>(json), message, "{json}");
    }
}

#[serde_as]
#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Recipients {
    #[serde_as(as = "OneOrMany")]
    to: Vec<String>,
    #[serde_as(as = "OneOrMany<DisplayFromStr, PreferOne>")]
    ids: Vec<u32>,
    #[serde_as(as = "BTreeMap<DisplayFromStr, OneOrMany<_>>")]
    by_key: BTreeMap<u8, Vec<bool>>,
}

#[test]
fn one_or_many_reads_one_value_or_a_sequence() {
    let value: Recipients =
        serde_json::from_str(r#"{"to":"ann","ids":["1","2"],"by_key":{"1":true,"2":[]}}"#).unwrap();
    assert_eq!(
        value,
        Recipients {
            to: vec!["ann".into()],
            ids: vec![1, 2],
            by_key: BTreeMap::from([(1, vec![true]), (2, vec![])]),
        }
    );
    round_trip(
        &value,
        r#"{"to":["ann"],"ids":["1","2"],"by_key":{"1":[true],"2":[]}}"#,
    );
    round_trip(
        &Recipients {
            to: vec![],
            ids: vec![3],
            by_key: BTreeMap::new(),
        },
        r#"{"to":[],"ids":"3","by_key":{}}"#,
    );

    let cases = [
        (
            r#"{"to":1,"ids":[],"by_key":{}}"#,
            "invalid type: integer `1`, expected a string",
        ),
        // A sequence whose elements do not fit reports the element's error.
        (
            r#"{"to":["a",2],"ids":[],"by_key":{}}"#,
            "invalid type: integer `2`, expected a string",
        ),
        (
            r#"{"to":[],"ids":"x","by_key":{}}"#,
            r#"invalid value: string "x", expected a u32 parsed from a string: invalid digit found in string"#,
        ),
    ];
    for (json, message) in cases {
        assert_eq!(error_of::<Recipients>(json), message, "{json}");
    }
}

#[test]
fn one_or_many_never_writes_a_lone_element_that_would_read_back_differently() {
    type One = OneOrMany<Same, PreferOne>;
    type Many = OneOrMany<Same, PreferMany>;
    // A lone element that is itself a sequence is written as a sequence of
    // one, since written alone `[]` would read back as no elements at all.
    let nested: Vec<Vec<u8>> = vec![vec![]];
    assert_eq!(write_as::<One, _>(&nested).unwrap(), "[[]]");
    assert_eq!(read_as::<One, Vec<Vec<u8>>>("[[]]").unwrap(), nested);
    let optional: Vec<Option<Vec<u8>>> = vec![Some(vec![1])];
    assert_eq!(write_as::<One, _>(&optional).unwrap(), "[[1]]");
    let tuple: Vec<(u8, u8)> = vec![(1, 2)];
    assert_eq!(write_as::<One, _>(&tuple).unwrap(), "[[1,2]]");
    assert_eq!(read_as::<One, Vec<(u8, u8)>>("[[1,2]]").unwrap(), tuple);
    // Bytes are a sequence in JSON.
    let bytes: Vec<Cow<[u8]>> = vec![Cow::Borrowed(b"")];
    assert_eq!(
        write_as::<OneOrMany<BorrowCow, PreferOne>, _>(&bytes).unwrap(),
        "[[]]"
    );
    // Anything else is written alone.
    let text = vec!["a".to_owned()];
    assert_eq!(write_as::<One, _>(&text).unwrap(), r#""a""#);
    let map = vec![BTreeMap::from([(1u8, 2u8)])];
    assert_eq!(write_as::<One, _>(&map).unwrap(), r#"{"1":2}"#);
    assert_eq!(write_as::<Many, _>(&text).unwrap(), r#"["a"]"#);

    // A sequence that is one element is read as one, after the elements
    // failed.
    assert_eq!(read_as::<One, Vec<Vec<u8>>>("[1,2]").unwrap(), [vec![1, 2]]);
    assert_eq!(
        read_as::<One, Vec<Vec<u8>>>("[[1],[2]]").unwrap(),
        [vec![1], vec![2]]
    );
}

//! SkipInvalid, MapAsPairs, PairsAsMap, UniqueKeys and FirstKeyWins.

mod through_formats;

use std::collections::{BTreeMap, BTreeSet, HashMap, HashSet, VecDeque};

use quillon::{
    serde_as, DisplayFromStr, FirstKeyWins, MapAsPairs, PairsAsMap, Same, SkipInvalid, UniqueKeys,
};
use serde::{Deserialize, Serialize};
use through_formats::{
    adapter_error_of, error_of, postcard_round_trip, read_as, round_trip, write_as,
};

#[serde_as]
#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Skipping {
    #[serde_as(as = "SkipInvalid")]
    vec: Vec<u8>,
    #[serde_as(as = "SkipInvalid<DisplayFromStr>")]
    deque: VecDeque<u16>,
    #[serde_as(as = "SkipInvalid")]
    btree: BTreeSet<String>,
    #[serde_as(as = "SkipInvalid<DisplayFromStr>")]
    hash: HashSet<bool>,
    #[serde_as(as = "Option<SkipInvalid<Vec<_>>>")]
    nested: Option<Vec<Vec<u8>>>,
}

#[test]
fn skip_invalid_keeps_the_elements_that_read_in_order() {
    let json = r#"{
        "vec": [3, -1, 1, 256, "2", 2, null],
        "deque": ["9", "x", 8, "7"],
        "btree": ["b", 1, "a", ["c"]],
        "hash": ["true", "yes"],
        "nested": [[1, 2], [3, -4], 5, [], [6]]
    }"#;
    let value: Skipping = serde_json::from_str(json).unwrap();
    assert_eq!(
        value,
        Skipping {
            vec: vec![3, 1, 2],
            deque: VecDeque::from([9, 7]),
            btree: BTreeSet::from(["a".into(), "b".into()]),
            hash: HashSet::from([true]),
            nested: Some(vec![vec![1, 2], vec![], vec![6]]),
        }
    );
    round_trip(
        &value,
        r#"{"vec":[3,1,2],"deque":["9","7"],"btree":["a","b"],"hash":["true"],"nested":[[1,2],[],[6]]}"#,
    );

    let base = r#""deque":[],"btree":[],"hash":[],"nested":null"#;
    let cases = [
        (
            format!(r#"{{"vec":5,{base}}}"#),
            "invalid type: integer `5`, expected a sequence",
        ),
        (format!(r#"{{"vec":[1,2,{base}}}"#), "expected `,` or `]`"),
        (format!(r#"{{"vec":[1,tru],{base}}}"#), "expected ident"),
    ];
    for (json, message) in cases {
        assert_eq!(error_of::<Skipping>(&json), message, "{json}");
    }
}

#[test]
fn skip_invalid_lends_borrowed_elements() {
    #[derive(Deserialize)]
    struct Words<'a> {
        #[serde(borrow, with = "quillon::As::<SkipInvalid>")]
        words: Vec<&'a str>,
    }
    // The escaped string cannot be lent as a `&str`, so it is left out.
    let words: Words = serde_json::from_str(r#"{"words":["one","t\u0077o",3,"three"]}"#).unwrap();
    assert_eq!(words.words, ["one", "three"]);
}

#[derive(Serialize, Deserialize, Debug, PartialEq, PartialOrd, Eq, Ord, Hash, Clone)]
struct Cell {
    row: u8,
    column: u8,
}

#[serde_as]
#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Pairs {
    #[serde_as(as = "MapAsPairs")]
    cells: BTreeMap<Cell, String>,
    #[serde_as(as = "MapAsPairs<DisplayFromStr, Vec<DisplayFromStr>>")]
    hashed: HashMap<u8, Vec<u8>>,
    #[serde_as(as = "PairsAsMap")]
    ordered: Vec<(String, u8)>,
    #[serde_as(as = "PairsAsMap<DisplayFromStr, _>")]
    numbered: Vec<(u16, bool)>,
}

#[test]
fn map_as_pairs_and_pairs_as_map_convert_between_the_two_forms() {
    let value = Pairs {
        cells: BTreeMap::from([
            (Cell { row: 2, column: 1 }, "b".into()),
            (Cell { row: 1, column: 9 }, "a".into()),
        ]),
        hashed: HashMap::from([(7, vec![8, 9])]),
        ordered: vec![("a".into(), 1), ("b".into(), 2)],
        numbered: vec![(404, false)],
    };
    let json = r#"{"cells":[[{"row":1,"column":9},"a"],[{"row":2,"column":1},"b"]],"hashed":[["7",["8","9"]]],"ordered":{"a":1,"b":2},"numbered":{"404":false}}"#;
    round_trip(&value, json);
    postcard_round_trip(&value);

    // The map form keeps the order of the entries and repeated keys, both
    // ways.
    let ordered: Vec<(String, u8)> = vec![("z".into(), 1), ("a".into(), 2), ("z".into(), 3)];
    let json = r#"{"z":1,"a":2,"z":3}"#;
    assert_eq!(write_as::<PairsAsMap, _>(&ordered).unwrap(), json);
    assert_eq!(
        read_as::<PairsAsMap, Vec<(String, u8)>>(json).unwrap(),
        ordered
    );

    // A repeated key in the pair form keeps the last value, as serde's maps do.
    type PairsAs = MapAsPairs<Same, Same>;
    assert_eq!(
        read_as::<PairsAs, BTreeMap<u8, u8>>("[[1,2],[1,3]]"),
        Ok(BTreeMap::from([(1, 3)]))
    );
    let cases = [
        (
            "{}",
            "invalid type: map, expected a sequence of key-value pairs",
        ),
        ("[[1]]", "invalid length 1, expected a tuple of size 2"),
        ("[[1,2,3]]", "trailing characters"),
        (r#"[["1",2]]"#, "invalid type: string \"1\", expected u8"),
    ];
    for (json, message) in cases {
        assert_eq!(
            adapter_error_of::<PairsAs, BTreeMap<u8, u8>>(json),
            message,
            "{json}"
        );
    }
    assert_eq!(
        adapter_error_of::<PairsAsMap, Vec<(u8, u8)>>("[[1,2]]"),
        "invalid type: sequence, expected a map"
    );
}

#[serde_as]
#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Unique {
    #[serde_as(as = "UniqueKeys")]
    env: BTreeMap<String, String>,
    #[serde_as(as = "UniqueKeys<DisplayFromStr, DisplayFromStr>")]
    codes: HashMap<u8, u16>,
    #[serde_as(as = "UniqueKeys<DisplayFromStr>")]
    ports: BTreeSet<u16>,
    #[serde_as(as = "UniqueKeys")]
    tags: HashSet<String>,
}

#[test]
fn unique_keys_refuses_a_repeated_key_or_element_and_names_it() {
    let value = Unique {
        env: BTreeMap::from([("A".into(), "1".into())]),
        codes: HashMap::from([(1, 200)]),
        ports: BTreeSet::from([80, 443]),
        tags: HashSet::from(["x".into()]),
    };
    round_trip(
        &value,
        r#"{"env":{"A":"1"},"codes":{"1":"200"},"ports":["80","443"],"tags":["x"]}"#,
    );
    postcard_round_trip(&value);

    let cases = [
        (
            r#"{"env":{"A":"1","B":"2","A":"3"},"codes":{},"ports":[],"tags":[]}"#,
            r#"duplicate key "A""#,
        ),
        // Keys are compared after conversion: "01" and "1" are both 1.
        (
            r#"{"env":{},"codes":{"1":"2","01":"3"},"ports":[],"tags":[]}"#,
            "duplicate key 1",
        ),
        (
            r#"{"env":{},"codes":{},"ports":["80","080"],"tags":[]}"#,
            "duplicate element 80",
        ),
        (
            r#"{"env":{},"codes":{},"ports":[],"tags":["x","y","x"]}"#,
            r#"duplicate element "x""#,
        ),
        (
            r#"{"env":[],"codes":{},"ports":[],"tags":[]}"#,
            "invalid type: sequence, expected a map",
        ),
    ];
    for (json, message) in cases {
        assert_eq!(error_of::<Unique>(json), message, "{json}");
    }
}

#[serde_as]
#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct First {
    #[serde_as(as = "FirstKeyWins")]
    params: BTreeMap<String, u32>,
    #[serde_as(as = "FirstKeyWins<DisplayFromStr, _>")]
    hashed: HashMap<i8, String>,
}

#[test]
fn first_key_wins_keeps_the_first_value_of_a_repeated_key() {
    let value: First = serde_json::from_str(
        r#"{"params":{"page":1,"size":5,"page":2},"hashed":{"-1":"a","-01":"b"}}"#,
    )
    .unwrap();
    assert_eq!(
        value,
        First {
            params: BTreeMap::from([("page".into(), 1), ("size".into(), 5)]),
            hashed: HashMap::from([(-1, "a".into())]),
        }
    );
    round_trip(
        &value,
        r#"{"params":{"page":1,"size":5},"hashed":{"-1":"a"}}"#,
    );
    postcard_round_trip(&value);
    assert_eq!(
        error_of::<First>(r#"{"params":{"page":"1"},"hashed":{}}"#),
        "invalid type: string \"1\", expected u32"
    );
}

//! Separated and OneOrMany over every standard collection, the trimming
//! separator, and MapAsPairs' policies for a key that comes twice.

mod through_formats;

use std::collections::{BTreeMap, BTreeSet, BinaryHeap, HashMap, HashSet, LinkedList, VecDeque};

use quillon::formats::{
    Comma, KeepFirst, KeepLast, PreferOne, RefuseDuplicates, Semicolon, Space, Trimmed,
};
use quillon::{serde_as, DisplayFromStr, MapAsPairs, OneOrMany, Same, Separated, Separator};
use serde::{Deserialize, Serialize};
use through_formats::{
    adapter_error_of, error_of, postcard_round_trip, read_as, round_trip, write_as,
};

#[serde_as]
#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct SeparatedEverywhere {
    #[serde_as(as = "Separated<Comma>")]
    deque: VecDeque<u16>,
    #[serde_as(as = "Separated<Comma>")]
    list: LinkedList<String>,
    #[serde_as(as = "Separated<Comma>")]
    tree_set: BTreeSet<u8>,
    #[serde_as(as = "Separated<Comma>")]
    hash_set: HashSet<bool>,
    #[serde_as(as = "Separated<Semicolon>")]
    boxed: Box<[i32]>,
    #[serde_as(as = "Separated<Space>")]
    array: [char; 3],
    #[serde_as(as = "Option<Separated<Comma, Same>>")]
    nested: Option<BTreeSet<String>>,
}

fn separated_everywhere() -> SeparatedEverywhere {
    SeparatedEverywhere {
        deque: VecDeque::from([3, 1, 2]),
        list: LinkedList::from(["b".to_owned(), "a".to_owned()]),
        tree_set: BTreeSet::from([9, 1]),
        hash_set: HashSet::from([true]),
        boxed: Box::new([-1, 0]),
        array: ['x', 'y', 'z'],
        nested: Some(BTreeSet::new()),
    }
}

#[test]
fn separated_reads_and_writes_every_collection() {
    let value = separated_everywhere();
    round_trip(
        &value,
        r#"{"deque":"3,1,2","list":"b,a","tree_set":"1,9","hash_set":"true","boxed":"-1;0","array":"x y z","nested":""}"#,
    );
    postcard_round_trip(&value);

    // Sets keep one of each element, as serde's own sets do.
    let set: BTreeSet<u8> = read_as::<Separated<Comma>, _>(r#""3,1,3""#).unwrap();
    assert_eq!(set, BTreeSet::from([1, 3]));

    // A binary heap is written in its own order; it reads back the same heap.
    let heap = BinaryHeap::from([1, 5, 3]);
    let json = write_as::<Separated<Comma>, _>(&heap).unwrap();
    let back: BinaryHeap<u8> = read_as::<Separated<Comma>, _>(&json).unwrap();
    assert_eq!(back.into_sorted_vec(), [1, 3, 5]);
}

#[test]
fn separated_checks_every_collection_as_it_checks_a_vec() {
    let cases = [
        (
            write_as::<Separated<Comma>, _>(&BTreeSet::from(["a,b".to_owned()])),
            r#"the element "a,b" contains the separator ",""#,
        ),
        (
            write_as::<Separated<Comma>, _>(&VecDeque::from([String::new()])),
            "a lone empty element cannot be written: the empty string reads back as no elements",
        ),
        (
            write_as::<Separated<Comma, Same>, _>(&[1u8]),
            "an element of Separated must be written as a string, not as the integer 1",
        ),
    ];
    for (written, expected) in cases {
        assert_eq!(written.unwrap_err(), expected);
    }
}

#[test]
fn an_array_takes_exactly_its_length() {
    #[serde_as]
    #[derive(Deserialize, Debug)]
    #[allow(dead_code)]
    struct Rgb {
        #[serde_as(as = "Separated<Comma>")]
        rgb: [u8; 3],
    }

    let cases = [
        (
            r#"{"rgb":"1,2"}"#,
            "invalid length 2, expected an array of length 3",
        ),
        (
            r#"{"rgb":"1,2,3,4"}"#,
            "invalid length 4, expected an array of length 3",
        ),
        (
            r#"{"rgb":""}"#,
            "invalid length 0, expected an array of length 3",
        ),
    ];
    for (json, expected) in cases {
        assert_eq!(error_of::<Rgb>(json), expected, "{json}");
    }
    let empty: [u8; 0] = read_as::<Separated<Comma>, _>(r#""""#).unwrap();
    assert_eq!(empty, [0u8; 0]);
}

#[test]
fn a_trimmed_separator_reads_around_whitespace() {
    type Words = Separated<Trimmed<Comma>, Same>;
    let cases: [(&str, &[&str]); 6] = [
        (r#""repo, user""#, &["repo", "user"]),
        (r#""  repo ,user\t,\n gist ""#, &["repo", "user", "gist"]),
        (r#""a, ,b""#, &["a", "", "b"]),
        (r#""a b, c""#, &["a b", "c"]),
        (r#""   ""#, &[]),
        (r#""""#, &[]),
    ];
    for (json, expected) in cases {
        let words: Vec<String> = read_as::<Words, _>(json).unwrap();
        assert_eq!(words, expected, "{json}");
    }
    // Numbers too, and in a set.
    let ports: BTreeSet<u16> = read_as::<Separated<Trimmed<Comma>>, _>(r#""443, 80""#).unwrap();
    assert_eq!(ports, BTreeSet::from([80, 443]));
    assert_eq!(Trimmed::<Semicolon>::SEPARATOR, ";");

    // Writing joins with the bare separator.
    let written = write_as::<Words, _>(&vec!["repo".to_owned(), "user".to_owned()]);
    assert_eq!(written.unwrap(), r#""repo,user""#);
}

#[test]
fn a_trimmed_separator_refuses_what_would_read_back_otherwise() {
    let text = |items: &[&str]| {
        items
            .iter()
            .map(|item| item.to_string())
            .collect::<Vec<_>>()
    };
    let trimmed_comma = [
        (
            text(&[" repo"]),
            r#"the element " repo" has whitespace at an end, which reading trims away"#,
        ),
        (
            text(&["a", "b\n"]),
            r#"the element "b\n" has whitespace at an end, which reading trims away"#,
        ),
        (
            text(&[""]),
            "a lone empty element cannot be written: the empty string reads back as no elements",
        ),
    ];
    for (items, expected) in trimmed_comma {
        let written = write_as::<Separated<Trimmed<Comma>, Same>, _>(&items);
        assert_eq!(written.unwrap_err(), expected, "{items:?}");
    }
    // A separator that is whitespace itself would be trimmed away with an
    // empty element at an end.
    for items in [text(&["", "a"]), text(&["a", ""]), text(&["", ""])] {
        let written = write_as::<Separated<Trimmed<Space>, Same>, _>(&items);
        assert_eq!(
            written.unwrap_err(),
            r#"an empty element at an end cannot be written: reading trims away the separator " " next to it"#,
            "{items:?}"
        );
    }
    // Empty elements inside are fine, with either separator.
    let items = text(&["a", "", "b"]);
    assert_eq!(
        write_as::<Separated<Trimmed<Space>, Same>, _>(&items).unwrap(),
        r#""a  b""#
    );
    assert_eq!(
        read_as::<Separated<Trimmed<Space>, Same>, Vec<String>>(r#""a  b""#).unwrap(),
        items
    );
    assert_eq!(
        read_as::<Separated<Trimmed<Comma>, Same>, Vec<String>>(r#""a,,b""#).unwrap(),
        items
    );
}

#[serde_as]
#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct OneOrManyEverywhere {
    #[serde_as(as = "OneOrMany")]
    deque: VecDeque<u16>,
    #[serde_as(as = "OneOrMany<DisplayFromStr>")]
    tree_set: BTreeSet<u8>,
    #[serde_as(as = "OneOrMany<_, PreferOne>")]
    hash_set: HashSet<String>,
    #[serde_as(as = "OneOrMany<_, PreferOne>")]
    boxed: Box<[i32]>,
    #[serde_as(as = "OneOrMany")]
    list: LinkedList<bool>,
    #[serde_as(as = "OneOrMany<DisplayFromStr, PreferOne>")]
    single: [u32; 1],
    #[serde_as(as = "OneOrMany")]
    pair: [u32; 2],
}

#[test]
fn one_or_many_reads_one_element_or_many_into_every_collection() {
    let value: OneOrManyEverywhere = serde_json::from_str(
        r#"{"deque":7,"tree_set":["3","1","3"],"hash_set":"ann","boxed":[1,2],"list":true,"single":"5","pair":[1,2]}"#,
    )
    .unwrap();
    assert_eq!(
        value,
        OneOrManyEverywhere {
            deque: VecDeque::from([7]),
            tree_set: BTreeSet::from([1, 3]),
            hash_set: HashSet::from(["ann".to_owned()]),
            boxed: Box::new([1, 2]),
            list: LinkedList::from([true]),
            single: [5],
            pair: [1, 2],
        }
    );
    round_trip(
        &value,
        r#"{"deque":[7],"tree_set":["1","3"],"hash_set":"ann","boxed":[1,2],"list":[true],"single":"5","pair":[1,2]}"#,
    );

    // PreferOne writes a lone element as itself, in every collection.
    let one = BTreeSet::from([4u8]);
    assert_eq!(
        write_as::<OneOrMany<Same, PreferOne>, _>(&one).unwrap(),
        "4"
    );
    assert_eq!(
        write_as::<OneOrMany<Same, PreferOne>, _>(&[4u8]).unwrap(),
        "4"
    );
    // An element that is written as a sequence keeps the sequence around it.
    let nested = VecDeque::from([vec![1u8]]);
    assert_eq!(
        write_as::<OneOrMany<Same, PreferOne>, _>(&nested).unwrap(),
        "[[1]]"
    );
}

#[test]
fn one_or_many_into_an_array_takes_exactly_its_length() {
    let cases = [
        ("7", "invalid length 1, expected an array of length 2"),
        ("[1,2,3]", "invalid length 3, expected an array of length 2"),
        ("[]", "invalid length 0, expected an array of length 2"),
    ];
    for (json, expected) in cases {
        assert_eq!(
            adapter_error_of::<OneOrMany, [u8; 2]>(json),
            expected,
            "{json}"
        );
    }
    // The element's own error still comes through.
    assert_eq!(
        adapter_error_of::<OneOrMany, BTreeSet<u8>>(r#"["x"]"#),
        r#"invalid type: string "x", expected u8"#
    );
}

#[serde_as]
#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Policies {
    #[serde_as(as = "MapAsPairs<_, _, KeepLast>")]
    last: BTreeMap<u8, String>,
    #[serde_as(as = "MapAsPairs<DisplayFromStr, _, KeepFirst>")]
    first: HashMap<u8, String>,
    #[serde_as(as = "MapAsPairs<_, _, RefuseDuplicates>")]
    unique: BTreeMap<(u8, u8), String>,
}

#[test]
fn map_as_pairs_treats_a_repeated_key_as_its_policy_says() {
    let json = r#"{
        "last": [[1, "a"], [2, "b"], [1, "c"]],
        "first": [["1", "a"], ["2", "b"], ["1", "c"]],
        "unique": [[[1, 2], "a"], [[2, 1], "b"]]
    }"#;
    let value: Policies = serde_json::from_str(json).unwrap();
    assert_eq!(
        value,
        Policies {
            last: BTreeMap::from([(1, "c".into()), (2, "b".into())]),
            first: HashMap::from([(1, "a".into()), (2, "b".into())]),
            unique: BTreeMap::from([((1, 2), "a".into()), ((2, 1), "b".into())]),
        }
    );
    postcard_round_trip(&value);

    let repeated = r#"{"last":[],"first":[],"unique":[[[1,2],"a"],[[1,2],"b"]]}"#;
    assert_eq!(error_of::<Policies>(repeated), "duplicate key (1, 2)");
    let text_key = adapter_error_of::<MapAsPairs<Same, Same, RefuseDuplicates>, HashMap<String, u8>>(
        r#"[["id",1],["id",2]]"#,
    );
    assert_eq!(text_key, r#"duplicate key "id""#);

    // The default is the last value, as serde's own maps keep it.
    let map: BTreeMap<u8, u8> = read_as::<MapAsPairs, _>("[[1,1],[1,2]]").unwrap();
    assert_eq!(map, BTreeMap::from([(1, 2)]));
}

#[test]
fn map_as_pairs_refuses_a_repeated_key_in_postcard_too() {
    #[serde_as]
    #[derive(Serialize, Deserialize, Debug)]
    struct Pairs {
        #[serde_as(as = "Vec<(_, _)>")]
        pairs: Vec<(u8, u8)>,
    }
    #[serde_as]
    #[derive(Deserialize, Debug)]
    #[allow(dead_code)]
    struct Unique {
        #[serde_as(as = "MapAsPairs<_, _, RefuseDuplicates>")]
        pairs: BTreeMap<u8, u8>,
    }

    let bytes = postcard::to_allocvec(&Pairs {
        pairs: vec![(1, 1), (2, 2), (1, 3)],
    })
    .unwrap();
    let error = postcard::from_bytes::<Unique>(&bytes).unwrap_err();
    assert!(matches!(error, postcard::Error::SerdeDeCustom), "{error:?}");
}

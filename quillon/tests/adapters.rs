//! serde_json round trips through every adapter and container impl.

use std::borrow::Cow;
use std::collections::hash_map::DefaultHasher;
use std::collections::{BTreeMap, BTreeSet, BinaryHeap, HashMap, HashSet, LinkedList, VecDeque};
use std::fmt::{self, Debug, Display};
use std::hash::BuildHasherDefault;
use std::rc::Rc;
use std::str::FromStr;
use std::sync::Arc;

mod through_formats;

use quillon::{As, BorrowCow, DisplayFromStr, NoneAsEmptyString, Same};
use serde::{Deserialize, Serialize};
use through_formats::{adapter_error_of, error_of, round_trip};

#[test]
fn same_uses_the_value_own_impls() {
    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct S {
        #[serde(with = "As::<Same>")]
        number: u32,
        #[serde(with = "As::<Same>")]
        nested: Vec<Option<String>>,
    }
    round_trip(
        &S {
            number: 7,
            nested: vec![Some("a".into()), None],
        },
        r#"{"number":7,"nested":["a",null]}"#,
    );
}

#[test]
fn sequence_and_pointer_containers_apply_the_inner_adapter() {
    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct S {
        #[serde(with = "As::<Vec<DisplayFromStr>>")]
        vec: Vec<u32>,
        #[serde(with = "As::<VecDeque<DisplayFromStr>>")]
        deque: VecDeque<u8>,
        #[serde(with = "As::<LinkedList<DisplayFromStr>>")]
        list: LinkedList<i8>,
        #[serde(with = "As::<BTreeSet<DisplayFromStr>>")]
        btree_set: BTreeSet<u8>,
        #[serde(with = "As::<HashSet<DisplayFromStr>>")]
        hash_set: HashSet<u8>,
        #[serde(with = "As::<Box<DisplayFromStr>>")]
        boxed: Box<u8>,
        #[serde(with = "As::<Rc<DisplayFromStr>>")]
        rc: Rc<u8>,
        #[serde(with = "As::<Arc<DisplayFromStr>>")]
        arc: Arc<u8>,
        #[serde(with = "As::<Box<[DisplayFromStr]>>")]
        boxed_slice: Box<[u8]>,
        #[serde(with = "As::<Arc<[DisplayFromStr]>>")]
        arc_slice: Arc<[u8]>,
    }
    round_trip(
        &S {
            vec: vec![1, 20],
            deque: VecDeque::from([3]),
            list: LinkedList::from([-4, 5]),
            btree_set: BTreeSet::from([9, 6]),
            hash_set: HashSet::from([7]),
            boxed: Box::new(8),
            rc: Rc::new(9),
            arc: Arc::new(10),
            boxed_slice: Box::new([11, 12]),
            arc_slice: Arc::from([13]),
        },
        r#"{"vec":["1","20"],"deque":["3"],"list":["-4","5"],"btree_set":["6","9"],"hash_set":["7"],"boxed":"8","rc":"9","arc":"10","boxed_slice":["11","12"],"arc_slice":["13"]}"#,
    );

    // A heap has no equality; compare its sorted contents.
    let mut out = Vec::new();
    As::<BinaryHeap<DisplayFromStr>>::serialize(
        &BinaryHeap::from([5u8]),
        &mut serde_json::Serializer::new(&mut out),
    )
    .unwrap();
    assert_eq!(out, br#"["5"]"#);
    let mut de = serde_json::Deserializer::from_str(r#"["3","1","2"]"#);
    let heap: BinaryHeap<u8> = As::<BinaryHeap<DisplayFromStr>>::deserialize(&mut de).unwrap();
    assert_eq!(heap.into_sorted_vec(), [1, 2, 3]);

    // A sequence adapter rejects a non-sequence with serde's invalid-type error.
    assert_eq!(
        adapter_error_of::<Vec<DisplayFromStr>, Vec<u8>>(r#""12""#),
        "invalid type: string \"12\", expected a sequence"
    );
}

#[test]
fn option_adapter_maps_some_and_none() {
    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct S {
        #[serde(with = "As::<Option<Vec<Same>>>")]
        nested: Option<Vec<String>>,
        #[serde(default, with = "As::<Option<DisplayFromStr>>")]
        number: Option<u64>,
    }
    round_trip(
        &S {
            nested: Some(vec!["x".into()]),
            number: Some(u64::MAX),
        },
        r#"{"nested":["x"],"number":"18446744073709551615"}"#,
    );
    round_trip(
        &S {
            nested: None,
            number: None,
        },
        r#"{"nested":null,"number":null}"#,
    );
    // With `default` the field may be missing altogether.
    assert_eq!(
        serde_json::from_str::<S>(r#"{"nested":null}"#).unwrap(),
        S {
            nested: None,
            number: None
        }
    );
}

#[test]
fn arrays_and_tuples_convert_each_element() {
    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct S {
        #[serde(with = "As::<[DisplayFromStr; 2]>")]
        pair: [u8; 2],
        #[serde(with = "As::<[Same; 0]>")]
        empty: [String; 0],
        #[serde(with = "As::<[Vec<DisplayFromStr>; 2]>")]
        not_copy: [Vec<u8>; 2],
        #[serde(with = "As::<(DisplayFromStr, Same)>")]
        tuple: (u8, String),
        #[serde(with = "As::<(DisplayFromStr,)>")]
        single: (bool,),
        #[serde(with = "As::<(Same, Same, Same, Same, Same, DisplayFromStr)>")]
        six: (u8, u8, u8, u8, u8, u8),
    }
    round_trip(
        &S {
            pair: [1, 2],
            empty: [],
            not_copy: [vec![3], vec![]],
            tuple: (4, "four".into()),
            single: (true,),
            six: (1, 2, 3, 4, 5, 6),
        },
        r#"{"pair":["1","2"],"empty":[],"not_copy":[["3"],[]],"tuple":["4","four"],"single":["true"],"six":[1,2,3,4,5,"6"]}"#,
    );

    type PairAs = [DisplayFromStr; 2];
    assert_eq!(
        adapter_error_of::<PairAs, [u8; 2]>(r#"["1"]"#),
        "invalid length 1, expected an array of length 2"
    );
    assert_eq!(
        adapter_error_of::<PairAs, [u8; 2]>(r#"["1","2","3"]"#),
        "trailing characters"
    );
    assert_eq!(
        adapter_error_of::<(DisplayFromStr, Same, Same), (u8, u8, u8)>(r#"["1",2]"#),
        "invalid length 2, expected a tuple of size 3"
    );

    // Twelve elements, the largest tuple supported.
    type Twelve = (u8, u8, u8, u8, u8, u8, u8, u8, u8, u8, u8, u8);
    type TwelveAs = (
        DisplayFromStr,
        Same,
        Same,
        Same,
        Same,
        Same,
        Same,
        Same,
        Same,
        Same,
        Same,
        DisplayFromStr,
    );
    let mut out = Vec::new();
    let twelve: Twelve = (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
    As::<TwelveAs>::serialize(&twelve, &mut serde_json::Serializer::new(&mut out)).unwrap();
    let json = String::from_utf8(out).unwrap();
    assert_eq!(json, r#"["0",1,2,3,4,5,6,7,8,9,10,"11"]"#);
    let mut de = serde_json::Deserializer::from_str(&json);
    assert_eq!(
        As::<TwelveAs>::deserialize::<_, Twelve>(&mut de).unwrap(),
        twelve
    );
}

#[test]
fn maps_convert_keys_and_values_separately() {
    type FixedHasher = BuildHasherDefault<DefaultHasher>;

    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct S {
        #[serde(with = "As::<BTreeMap<DisplayFromStr, Same>>")]
        btree: BTreeMap<u32, String>,
        #[serde(with = "As::<BTreeMap<Same, Vec<DisplayFromStr>>>")]
        nested: BTreeMap<String, Vec<u8>>,
        #[serde(with = "As::<HashMap<DisplayFromStr, DisplayFromStr>>")]
        hash: HashMap<bool, i16>,
        // The adapter's hasher parameter is independent of the field's.
        #[serde(with = "As::<HashMap<Same, DisplayFromStr>>")]
        custom_hasher: HashMap<String, u8, FixedHasher>,
        #[serde(with = "As::<HashSet<DisplayFromStr>>")]
        custom_hasher_set: HashSet<u8, FixedHasher>,
    }
    round_trip(
        &S {
            btree: BTreeMap::from([(10, "ten".into()), (2, "two".into())]),
            nested: BTreeMap::from([("k".into(), vec![1, 2])]),
            hash: HashMap::from([(true, -1)]),
            custom_hasher: [("h".to_owned(), 3)].into_iter().collect(),
            custom_hasher_set: [4].into_iter().collect(),
        },
        r#"{"btree":{"2":"two","10":"ten"},"nested":{"k":["1","2"]},"hash":{"true":"-1"},"custom_hasher":{"h":"3"},"custom_hasher_set":["4"]}"#,
    );

    assert_eq!(
        adapter_error_of::<BTreeMap<DisplayFromStr, Same>, BTreeMap<u8, u8>>(r#"{"300":1}"#),
        r#"invalid value: string "300", expected a u8 parsed from a string: number too large to fit in target type"#
    );
    assert_eq!(
        adapter_error_of::<BTreeMap<DisplayFromStr, Same>, BTreeMap<u8, u8>>("[]"),
        "invalid type: sequence, expected a map"
    );
}

#[test]
fn split_directions_use_serialize_with_and_deserialize_with() {
    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct S {
        #[serde(deserialize_with = "As::<DisplayFromStr>::deserialize")]
        #[serde(serialize_with = "As::<Same>::serialize")]
        n: u8,
    }
    let s: S = serde_json::from_str(r#"{"n":"5"}"#).unwrap();
    assert_eq!(s, S { n: 5 });
    assert_eq!(serde_json::to_string(&s).unwrap(), r#"{"n":5}"#);
}

#[test]
fn as_serializes_unsized_values() {
    let mut out = Vec::new();
    let values: &[u8] = &[1, 2];
    As::<[DisplayFromStr]>::serialize(values, &mut serde_json::Serializer::new(&mut out)).unwrap();
    assert_eq!(out, br#"["1","2"]"#);

    let mut out = Vec::new();
    As::<DisplayFromStr>::serialize("text", &mut serde_json::Serializer::new(&mut out)).unwrap();
    assert_eq!(out, br#""text""#);
}

/// A type whose parse error has a fixed, recognisable display text.
#[derive(Debug, PartialEq)]
struct Even(u32);

struct NotEven(String);

impl Display for NotEven {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "`{}` is not an even number", self.0)
    }
}

impl FromStr for Even {
    type Err = NotEven;
    fn from_str(s: &str) -> Result<Self, NotEven> {
        match s.parse::<u32>() {
            Ok(n) if n % 2 == 0 => Ok(Even(n)),
            _ => Err(NotEven(s.to_owned())),
        }
    }
}

impl Display for Even {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "{}", self.0)
    }
}

#[test]
fn display_from_str_reports_the_parse_error_text() {
    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct S {
        #[serde(with = "As::<DisplayFromStr>")]
        even: Even,
    }
    round_trip(&S { even: Even(4) }, r#"{"even":"4"}"#);

    let cases = [
        (
            r#"{"even":"3"}"#,
            r#"invalid value: string "3", expected an Even parsed from a string: `3` is not an even number"#,
        ),
        (
            r#"{"even":""}"#,
            r#"invalid value: string "", expected an Even parsed from a string: `` is not an even number"#,
        ),
        (
            r#"{"even":4}"#,
            "invalid type: integer `4`, expected a string",
        ),
        (r#"{"even":null}"#, "invalid type: null, expected a string"),
    ];
    for (json, message) in cases {
        assert_eq!(error_of::<S>(json), message, "input {json}");
    }
}

#[test]
fn display_from_str_reads_utf8_bytes() {
    // A deserializer that hands over bytes rather than a string.
    use serde::de::value::{BytesDeserializer, Error};

    let parsed: Result<u16, Error> =
        As::<DisplayFromStr>::deserialize(BytesDeserializer::<Error>::new(b"513"));
    assert_eq!(parsed.unwrap(), 513);

    let invalid: Result<u16, Error> =
        As::<DisplayFromStr>::deserialize(BytesDeserializer::<Error>::new(b"\xff"));
    assert_eq!(
        invalid.unwrap_err().to_string(),
        "invalid value: byte array, expected a string"
    );
}

#[derive(Serialize, Deserialize, Debug)]
struct Borrowing<'a> {
    #[serde(borrow, with = "As::<BorrowCow>")]
    text: Cow<'a, str>,
    #[serde(borrow, with = "As::<BorrowCow>")]
    bytes: Cow<'a, [u8]>,
    #[serde(borrow, with = "As::<Option<Vec<BorrowCow>>>")]
    many: Option<Vec<Cow<'a, str>>>,
}

#[test]
fn borrow_cow_borrows_strings_without_escapes() {
    let json = r#"{"text":"plain","bytes":"raw","many":["one","t\u0077o"]}"#;
    let value: Borrowing = serde_json::from_str(json).unwrap();
    assert!(
        matches!(value.text, Cow::Borrowed("plain")),
        "{:?}",
        value.text
    );
    assert!(
        matches!(value.bytes, Cow::Borrowed(b"raw")),
        "{:?}",
        value.bytes
    );
    let many = value.many.as_deref().unwrap();
    assert!(matches!(many[0], Cow::Borrowed("one")), "{:?}", many[0]);
    assert!(
        matches!(&many[1], Cow::Owned(s) if s == "two"),
        "{:?}",
        many[1]
    );
}

#[test]
fn borrow_cow_owns_what_it_cannot_borrow() {
    // Escapes must be decoded into a new buffer.
    let json = r#"{"text":"line\nbreak","bytes":[1,2,255],"many":null}"#;
    let value: Borrowing = serde_json::from_str(json).unwrap();
    assert!(
        matches!(&value.text, Cow::Owned(s) if s == "line\nbreak"),
        "{:?}",
        value.text
    );
    assert!(
        matches!(&value.bytes, Cow::Owned(b) if b == &[1, 2, 255]),
        "{:?}",
        value.bytes
    );
    assert!(value.many.is_none());

    // A reader cannot lend anything.
    let json = r#"{"text":"plain","bytes":"raw","many":["one"]}"#;
    let mut de = serde_json::Deserializer::from_reader(json.as_bytes());
    let value = Borrowing::deserialize(&mut de).unwrap();
    assert!(
        matches!(&value.text, Cow::Owned(s) if s == "plain"),
        "{:?}",
        value.text
    );
    assert!(
        matches!(&value.bytes, Cow::Owned(b) if b == b"raw"),
        "{:?}",
        value.bytes
    );
    assert!(matches!(&value.many.as_deref().unwrap()[0], Cow::Owned(s) if s == "one"));

    // JSON writes bytes as an array of numbers, which reads back owned.
    assert_eq!(
        serde_json::to_string(&value).unwrap(),
        r#"{"text":"plain","bytes":[114,97,119],"many":["one"]}"#
    );

    assert_eq!(
        adapter_error_of::<BorrowCow, Cow<str>>("1"),
        "invalid type: integer `1`, expected a string"
    );
    assert_eq!(
        adapter_error_of::<BorrowCow, Cow<[u8]>>("[1,256]"),
        "invalid value: integer `256`, expected u8"
    );
    assert_eq!(
        adapter_error_of::<BorrowCow, Cow<[u8]>>("true"),
        "invalid type: boolean `true`, expected a byte array"
    );
}

#[test]
fn none_as_empty_string_round_trips_both_ways() {
    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct S {
        #[serde(with = "As::<NoneAsEmptyString>")]
        number: Option<u16>,
        #[serde(with = "As::<NoneAsEmptyString>")]
        text: Option<String>,
        #[serde(with = "As::<Vec<NoneAsEmptyString>>")]
        list: Vec<Option<Even>>,
    }
    round_trip(
        &S {
            number: None,
            text: None,
            list: vec![],
        },
        r#"{"number":"","text":"","list":[]}"#,
    );
    round_trip(
        &S {
            number: Some(0),
            text: Some(" ".into()),
            list: vec![Some(Even(2)), None],
        },
        r#"{"number":"0","text":" ","list":["2",""]}"#,
    );

    let cases = [
        (
            r#"{"number":"x","text":"","list":[]}"#,
            r#"invalid value: string "x", expected a u16 parsed from a string: invalid digit found in string"#,
        ),
        (
            r#"{"number":"","text":"","list":["3"]}"#,
            r#"invalid value: string "3", expected an Even parsed from a string: `3` is not an even number"#,
        ),
        (
            r#"{"number":null,"text":"","list":[]}"#,
            "invalid type: null, expected a string",
        ),
    ];
    for (json, message) in cases {
        assert_eq!(error_of::<S>(json), message, "input {json}");
    }
}

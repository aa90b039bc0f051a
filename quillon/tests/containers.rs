//! Cell, RefCell, Mutex, RwLock, Result, Reverse, Wrapping, Cow, Bound, Range
//! and RangeInclusive over adapters, and adapters made with `adapter!`.

mod through_formats;

use std::borrow::Cow;
use std::cell::{Cell, RefCell};
use std::cmp::Reverse;
use std::fmt::Debug;
use std::num::Wrapping;
use std::ops::{Bound, Range, RangeInclusive};
use std::sync::{Mutex, RwLock};
use std::time::{Duration, SystemTime, UNIX_EPOCH};

use quillon::{serde_as, As, DisplayFromStr, Same, SerializeAs};
use serde::de::DeserializeOwned;
use serde::{Deserialize, Serialize};
use through_formats::{
    adapter_error_of, error_of, postcard_round_trip, read_as, round_trip, write_as,
};

/// Writing `value` through the container adapter `TAs` over `Same` gives
/// what serde writes for the container itself.
#[track_caller]
fn same_form_as_serde<TAs, T>(value: &T)
where
    TAs: SerializeAs<T>,
    T: Serialize,
{
    assert_eq!(
        write_as::<TAs, T>(value).unwrap(),
        serde_json::to_string(value).unwrap()
    );
}

#[test]
fn containers_over_same_keep_serde_own_wire_form() {
    same_form_as_serde::<Cell<Same>, _>(&Cell::new(1u8));
    same_form_as_serde::<RefCell<Same>, _>(&RefCell::new("a"));
    same_form_as_serde::<Mutex<Same>, _>(&Mutex::new(vec![1u8]));
    same_form_as_serde::<RwLock<Same>, _>(&RwLock::new(Some(2u8)));
    same_form_as_serde::<Result<Same, Same>, Result<u8, String>>(&Ok(3));
    same_form_as_serde::<Result<Same, Same>, Result<u8, String>>(&Err("e".into()));
    same_form_as_serde::<Reverse<Same>, _>(&Reverse(4u8));
    same_form_as_serde::<Wrapping<Same>, _>(&Wrapping(5u8));
    same_form_as_serde::<Cow<Same>, Cow<u8>>(&Cow::Owned(6));
    same_form_as_serde::<Bound<Same>, Bound<u8>>(&Bound::Unbounded);
    same_form_as_serde::<Bound<Same>, _>(&Bound::Included(7u8));
    same_form_as_serde::<Bound<Same>, _>(&Bound::Excluded(8u8));
    same_form_as_serde::<Range<Same>, _>(&(1u8..9));
    same_form_as_serde::<RangeInclusive<Same>, _>(&(1u8..=9));
}

#[test]
fn tuples_read_each_element_in_its_place_at_every_length() {
    type Twelve = (u8, u8, u8, u8, u8, u8, u8, u8, u8, u8, u8, u16);
    type TwelveAs = (
        Same,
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
        DisplayFromStr,
    );
    let value: Twelve = (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
    let json = r#"[0,"1",2,3,4,5,6,7,8,9,10,"11"]"#;
    assert_eq!(write_as::<TwelveAs, Twelve>(&value).unwrap(), json);
    assert_eq!(read_as::<TwelveAs, Twelve>(json), Ok(value));
    let cases = [
        (
            r#"[0,"1",2,3,4,5,6]"#,
            "invalid length 7, expected a tuple of size 12",
        ),
        ("[]", "invalid length 0, expected a tuple of size 12"),
        (
            r#"[0,"1",2,3,4,5,6,7,8,9,10,"x"]"#,
            r#"invalid value: string "x", expected a u16 parsed from a string: invalid digit found in string"#,
        ),
    ];
    for (json, message) in cases {
        assert_eq!(
            adapter_error_of::<TwelveAs, Twelve>(json),
            message,
            "{json}"
        );
    }
    assert_eq!(
        adapter_error_of::<(DisplayFromStr,), (u8,)>("[]"),
        "invalid length 0, expected a tuple of size 1"
    );
    assert_eq!(read_as::<(DisplayFromStr,), (u8,)>(r#"["7"]"#), Ok((7,)));
}

#[serde_as]
#[derive(Serialize, Deserialize, Debug)]
struct Holders {
    #[serde_as(as = "Cell<DisplayFromStr>")]
    cell: Cell<u8>,
    #[serde_as(as = "RefCell<Vec<DisplayFromStr>>")]
    ref_cell: RefCell<Vec<u8>>,
    #[serde_as(as = "Mutex<DisplayFromStr>")]
    mutex: Mutex<u8>,
    #[serde_as(as = "RwLock<DisplayFromStr>")]
    rw_lock: RwLock<u8>,
    #[serde_as(as = "Reverse<DisplayFromStr>")]
    reverse: Reverse<u8>,
    #[serde_as(as = "Wrapping<DisplayFromStr>")]
    wrapping: Wrapping<u8>,
    #[serde_as(as = "Cow<'_, DisplayFromStr>")]
    cow: Cow<'static, u8>,
}

impl PartialEq for Holders {
    fn eq(&self, other: &Self) -> bool {
        self.cell == other.cell
            && self.ref_cell == other.ref_cell
            && *self.mutex.lock().unwrap() == *other.mutex.lock().unwrap()
            && *self.rw_lock.read().unwrap() == *other.rw_lock.read().unwrap()
            && self.reverse == other.reverse
            && self.wrapping == other.wrapping
            && self.cow == other.cow
    }
}

#[test]
fn holders_convert_the_value_they_hold() {
    let value = Holders {
        cell: Cell::new(1),
        ref_cell: RefCell::new(vec![2]),
        mutex: Mutex::new(3),
        rw_lock: RwLock::new(4),
        reverse: Reverse(5),
        wrapping: Wrapping(6),
        cow: Cow::Owned(7),
    };
    let json = r#"{"cell":"1","ref_cell":["2"],"mutex":"3","rw_lock":"4","reverse":"5","wrapping":"6","cow":"7"}"#;
    round_trip(&value, json);
    postcard_round_trip(&value);
    assert_eq!(
        error_of::<Holders>(&json.replace(r#""3""#, "3")),
        "invalid type: integer `3`, expected a string"
    );
}

#[test]
fn holders_that_cannot_be_read_fail_to_serialize() {
    let borrowed = RefCell::new(1u8);
    let _guard = borrowed.borrow_mut();
    assert_eq!(
        write_as::<RefCell<Same>, _>(&borrowed).unwrap_err(),
        "already mutably borrowed"
    );

    let poisoned = Mutex::new(1u8);
    let _ = std::panic::catch_unwind(|| {
        let _guard = poisoned.lock().unwrap();
        panic!("poisoning the lock");
    });
    assert_eq!(
        write_as::<Mutex<Same>, _>(&poisoned).unwrap_err(),
        "lock poison error while serializing"
    );
    let poisoned = RwLock::new(1u8);
    let _ = std::panic::catch_unwind(|| {
        let _guard = poisoned.write().unwrap();
        panic!("poisoning the lock");
    });
    assert_eq!(
        write_as::<RwLock<Same>, _>(&poisoned).unwrap_err(),
        "lock poison error while serializing"
    );
}

#[serde_as]
#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Outcomes {
    #[serde_as(as = "Vec<Result<DisplayFromStr, _>>")]
    results: Vec<Result<u8, String>>,
    #[serde_as(as = "Vec<Bound<DisplayFromStr>>")]
    bounds: Vec<Bound<u8>>,
    #[serde_as(as = "Range<DisplayFromStr>")]
    range: Range<u8>,
    #[serde_as(as = "RangeInclusive<DisplayFromStr>")]
    inclusive: RangeInclusive<u8>,
}

#[test]
fn enums_and_ranges_keep_their_shape_and_convert_their_values() {
    let value = Outcomes {
        results: vec![Ok(1), Err("bad".into())],
        bounds: vec![Bound::Unbounded, Bound::Included(2), Bound::Excluded(3)],
        range: 4..5,
        inclusive: 6..=7,
    };
    round_trip(
        &value,
        r#"{"results":[{"Ok":"1"},{"Err":"bad"}],"bounds":["Unbounded",{"Included":"2"},{"Excluded":"3"}],"range":{"start":"4","end":"5"},"inclusive":{"start":"6","end":"7"}}"#,
    );
    // postcard writes variants by index and structs as sequences.
    postcard_round_trip(&value);

    let base = r#""range":{"start":"1","end":"2"},"inclusive":{"start":"1","end":"2"}"#;
    let cases = [
        (
            format!(r#"{{"results":[{{"Fine":"1"}}],"bounds":[],{base}}}"#),
            "unknown variant `Fine`, expected `Ok` or `Err`",
        ),
        (
            format!(r#"{{"results":[{{"Ok":1}}],"bounds":[],{base}}}"#),
            "invalid type: integer `1`, expected a string",
        ),
        (
            format!(r#"{{"results":[],"bounds":["Included"],{base}}}"#),
            "invalid type: unit variant, expected newtype variant",
        ),
        (
            format!(r#"{{"results":[],"bounds":[{{"Unbounded":"1"}}],{base}}}"#),
            "invalid type: string \"1\", expected unit",
        ),
        (
            format!(r#"{{"results":[],"bounds":["Open"],{base}}}"#),
            "unknown variant `Open`, expected one of `Unbounded`, `Included`, `Excluded`",
        ),
    ];
    for (json, message) in cases {
        assert_eq!(error_of::<Outcomes>(&json), message, "{json}");
    }

    type RangeAs = Range<DisplayFromStr>;
    let cases = [
        (r#"{"start":"1"}"#, "missing field `end`"),
        (r#"{"end":"1"}"#, "missing field `start`"),
        (
            r#"{"start":"1","start":"2","end":"3"}"#,
            "duplicate field `start`",
        ),
        (
            r#"{"start":"1","end":"2","step":"1"}"#,
            "unknown field `step`, expected `start` or `end`",
        ),
        (r#"["1"]"#, "invalid length 1, expected struct Range"),
        (r#"["1","2"]"#, ""),
        ("1", "invalid type: integer `1`, expected struct Range"),
    ];
    for (json, message) in cases {
        match through_formats::read_as::<RangeAs, Range<u8>>(json) {
            Ok(range) => assert!(message.is_empty() && range == (1..2), "{json}: {range:?}"),
            Err(error) => assert_eq!(error, message, "{json}"),
        }
    }
    assert_eq!(
        adapter_error_of::<RangeInclusive<DisplayFromStr>, RangeInclusive<u8>>("[]"),
        "invalid length 0, expected struct RangeInclusive"
    );
}

/// serde's own impls read what the adapters write, and the other way round.
#[track_caller]
fn reads_like_serde<TAs, T>(value: T)
where
    TAs: SerializeAs<T> + for<'de> quillon::DeserializeAs<'de, T>,
    T: Serialize + DeserializeOwned + PartialEq + Debug,
{
    let json = serde_json::to_string(&value).unwrap();
    let mut de = serde_json::Deserializer::from_str(&json);
    assert_eq!(As::<TAs>::deserialize::<_, T>(&mut de).unwrap(), value);
    let bytes = postcard::to_allocvec(&value).unwrap();
    let mut de = postcard::Deserializer::from_bytes(&bytes);
    assert_eq!(As::<TAs>::deserialize::<_, T>(&mut de).unwrap(), value);
}

#[test]
fn the_adapters_read_what_serde_writes() {
    reads_like_serde::<Result<Same, Same>, Result<u8, bool>>(Err(true));
    reads_like_serde::<Bound<Same>, Bound<i8>>(Bound::Excluded(-1));
    reads_like_serde::<Bound<Same>, Bound<i8>>(Bound::Unbounded);
    #[allow(clippy::reversed_empty_ranges)]
    reads_like_serde::<Range<Same>, Range<u32>>(3..1);
    reads_like_serde::<RangeInclusive<Same>, RangeInclusive<u32>>(0..=0);
    reads_like_serde::<Reverse<Same>, Reverse<String>>(Reverse("r".into()));
    reads_like_serde::<Wrapping<Same>, Wrapping<u16>>(Wrapping(65535));
    reads_like_serde::<Cell<Same>, Cell<char>>(Cell::new('c'));
}

const DAY: u64 = 24 * 60 * 60;

fn days_from_time(time: &SystemTime) -> i64 {
    match time.duration_since(UNIX_EPOCH) {
        Ok(since) => (since.as_secs() / DAY) as i64,
        // Rounded up, without `div_ceil` (Rust 1.73; the crates support 1.65).
        Err(before) => -(((before.duration().as_secs() + DAY - 1) / DAY) as i64),
    }
}

fn time_from_days(days: i64) -> Result<SystemTime, String> {
    let offset = days
        .unsigned_abs()
        .checked_mul(DAY)
        .map(Duration::from_secs)
        .ok_or_else(|| format!("{days} days is out of range"))?;
    let time = if days < 0 {
        UNIX_EPOCH.checked_sub(offset)
    } else {
        UNIX_EPOCH.checked_add(offset)
    };
    time.ok_or_else(|| format!("{days} days is out of range"))
}

quillon::adapter!(pub UnixDays, SystemTime, days_from_time, time_from_days);

// Without attributes or visibility, and with closures.
quillon::adapter!(Doubled, u8, |n: &u8| u16::from(*n) * 2, |n: u16| {
    u8::try_from(n / 2).map_err(|_| "too large")
});

#[serde_as]
#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Licence {
    #[serde_as(as = "UnixDays")]
    expires: SystemTime,
    #[serde_as(as = "Option<UnixDays>")]
    renewed: Option<SystemTime>,
    #[serde_as(as = "Vec<Doubled>")]
    seats: Vec<u8>,
}

#[test]
fn adapter_macro_makes_an_adapter_from_two_functions() {
    let value = Licence {
        expires: UNIX_EPOCH + Duration::from_secs(20_000 * DAY),
        renewed: Some(UNIX_EPOCH - Duration::from_secs(3 * DAY)),
        seats: vec![1, 200],
    };
    round_trip(&value, r#"{"expires":20000,"renewed":-3,"seats":[2,400]}"#);
    postcard_round_trip(&value);

    let cases = [
        (
            r#"{"expires":-9223372036854775808,"seats":[]}"#,
            "-9223372036854775808 days is out of range",
        ),
        (r#"{"expires":1,"seats":[600]}"#, "too large"),
        (
            r#"{"expires":"1","seats":[]}"#,
            "invalid type: string \"1\", expected i64",
        ),
    ];
    for (json, message) in cases {
        assert_eq!(error_of::<Licence>(json), message, "{json}");
    }
    // The type is an ordinary zero-sized adapter.
    assert_eq!(std::mem::size_of::<UnixDays>(), 0);
    assert_eq!(format!("{:?}", UnixDays), "UnixDays");
}

//! Seconds, Millis, Micros and Nanos in their four forms, on lengths and on
//! points in time: JSON text, errors, and postcard round trips.

mod through_formats;

use std::collections::BTreeMap;
use std::time::{Duration, SystemTime, UNIX_EPOCH};

use quillon::{DeserializeAs, Micros, Millis, Nanos, Seconds};
use serde::de::IntoDeserializer;
use serde::{Deserialize, Serialize};
use through_formats::{from_json, json_round_trip, postcard_round_trip_as, to_json};

fn ms(millis: u64) -> Duration {
    Duration::from_millis(millis)
}

fn ns(nanos: u64) -> Duration {
    Duration::from_nanos(nanos)
}

fn after(offset: Duration) -> SystemTime {
    UNIX_EPOCH + offset
}

fn before(offset: Duration) -> SystemTime {
    UNIX_EPOCH - offset
}

#[test]
fn durations_round_trip_in_every_unit_and_form() {
    json_round_trip::<Seconds, _>(&Duration::from_secs(30), "30");
    json_round_trip::<Seconds, _>(&Duration::from_secs(u64::MAX), "18446744073709551615");
    json_round_trip::<Seconds<i64>, _>(&Duration::ZERO, "0");
    json_round_trip::<Seconds<f64>, _>(&ms(1500), "1.5");
    json_round_trip::<Seconds<f64>, _>(&ns(1), "1e-9");
    json_round_trip::<Seconds<String>, _>(&ms(1500), r#""1.5""#);
    json_round_trip::<Seconds<String>, _>(&ns(1_000_000_001), r#""1.000000001""#);
    json_round_trip::<Seconds<String>, _>(&Duration::from_secs(2), r#""2""#);
    json_round_trip::<Seconds<String>, _>(&Duration::MAX, r#""18446744073709551615.999999999""#);
    json_round_trip::<Millis, _>(&ms(1500), "1500");
    json_round_trip::<Millis<i64>, _>(&ms(1500), "1500");
    json_round_trip::<Millis<f64>, _>(&Duration::from_micros(2500), "2.5");
    json_round_trip::<Millis<String>, _>(&ns(1_500_001), r#""1.500001""#);
    json_round_trip::<Micros, _>(&ms(2), "2000");
    json_round_trip::<Micros<f64>, _>(&ns(1500), "1.5");
    json_round_trip::<Micros<String>, _>(&ns(1), r#""0.001""#);
    json_round_trip::<Nanos, _>(&ns(u64::MAX), "18446744073709551615");
    json_round_trip::<Nanos<i64>, _>(&ns(7), "7");
    json_round_trip::<Nanos<f64>, _>(&ns(7), "7.0");
    json_round_trip::<Nanos<String>, _>(&Duration::from_secs(1), r#""1000000000""#);
}

#[test]
fn points_in_time_are_offsets_from_the_unix_epoch() {
    json_round_trip::<Seconds, _>(&after(Duration::from_secs(1_700_000_000)), "1700000000");
    json_round_trip::<Seconds<i64>, _>(&before(Duration::from_secs(60)), "-60");
    json_round_trip::<Seconds<f64>, _>(&before(ms(1500)), "-1.5");
    json_round_trip::<Seconds<String>, _>(&before(ms(250)), r#""-0.25""#);
    json_round_trip::<Millis<i64>, _>(&before(ms(1)), "-1");
    json_round_trip::<Millis<String>, _>(&after(ns(1_000_001)), r#""1.000001""#);
    json_round_trip::<Micros<f64>, _>(&after(ns(1500)), "1.5");
    json_round_trip::<Nanos<i64>, _>(&before(ns(5)), "-5");
    json_round_trip::<Nanos<String>, _>(&UNIX_EPOCH, r#""0""#);
}

#[test]
fn integer_forms_refuse_to_write_what_they_cannot_hold() {
    let cases: [(Result<String, String>, &str); 7] = [
        (
            to_json::<Seconds, _>(&ms(1500)),
            "cannot write the duration 1.5s as a whole number of seconds (u64): it has a \
             fraction of a unit; use the f64 or String form to keep it",
        ),
        (
            to_json::<Millis<i64>, _>(&ns(1_000_001)),
            "cannot write the duration 0.001000001s as a whole number of milliseconds (i64): \
             it has a fraction of a unit; use the f64 or String form to keep it",
        ),
        (
            to_json::<Seconds<i64>, _>(&before(ms(1500))),
            "cannot write the time 1.5s before the Unix epoch as a whole number of seconds \
             (i64): it has a fraction of a unit; use the f64 or String form to keep it",
        ),
        (
            to_json::<Seconds, _>(&before(Duration::from_secs(60))),
            "cannot write the time 60s before the Unix epoch as seconds in u64, which has no \
             negative values",
        ),
        (
            to_json::<Nanos, _>(&before(ns(1))),
            "cannot write the time 0.000000001s before the Unix epoch as nanoseconds in u64, \
             which has no negative values",
        ),
        (
            to_json::<Seconds<i64>, _>(&Duration::from_secs(u64::MAX)),
            "cannot write the duration 18446744073709551615s as seconds in i64: out of range",
        ),
        (
            to_json::<Nanos, _>(&Duration::from_secs(600 * 365 * 86_400)),
            "cannot write the duration 18921600000s as nanoseconds in u64: out of range",
        ),
    ];
    for (result, expected) in cases {
        assert_eq!(result, Err(expected.to_owned()));
    }
}

#[test]
fn reading_rejects_values_the_target_cannot_hold() {
    let duration = |message: &str| Err::<Duration, _>(message.to_owned());
    assert_eq!(
        from_json::<Seconds, Duration>("1.5"),
        duration("invalid type: floating point `1.5`, expected u64")
    );
    assert_eq!(
        from_json::<Seconds, Duration>("-1"),
        duration("invalid value: integer `-1`, expected u64")
    );
    assert_eq!(
        from_json::<Seconds<i64>, Duration>("-1"),
        duration(
            "invalid value: integer `-1`, expected a non-negative number of seconds that \
             Duration can hold"
        )
    );
    assert_eq!(
        from_json::<Seconds<f64>, Duration>("-0.5"),
        duration(
            "invalid value: floating point `-0.5`, expected a non-negative number of seconds \
             that Duration can hold"
        )
    );
    assert_eq!(
        from_json::<Seconds<f64>, Duration>("1e20"),
        duration(
            "invalid value: floating point `1e+20`, expected a non-negative number of seconds \
             that Duration can hold"
        )
    );
    assert_eq!(
        from_json::<Millis<String>, Duration>(r#""-1""#),
        duration(
            r#"invalid value: string "-1", expected a non-negative number of milliseconds that Duration can hold"#
        )
    );
    assert_eq!(
        from_json::<Seconds<String>, SystemTime>(&format!(r#""{}""#, "9".repeat(40))),
        Err(format!(
            r#"invalid value: string "{}", expected a number of seconds since the Unix epoch that SystemTime can hold"#,
            "9".repeat(40)
        ))
    );
    assert_eq!(
        from_json::<Seconds<f64>, SystemTime>("1e300"),
        Err(
            "invalid value: floating point `1e+300`, expected a number of seconds since the Unix \
             epoch that SystemTime can hold"
                .to_owned()
        )
    );
    // The largest counts the integer forms can carry all fit in a Duration.
    assert_eq!(
        from_json::<Millis, Duration>("18446744073709551615"),
        Ok(ms(u64::MAX))
    );
    assert_eq!(
        from_json::<Seconds<i64>, Duration>("9223372036854775807"),
        Ok(Duration::from_secs(i64::MAX as u64))
    );
}

#[test]
fn float_forms_reject_nan_and_infinities() {
    for value in [f64::NAN, f64::INFINITY, f64::NEG_INFINITY] {
        let deserializer = value.into_deserializer();
        let error = <Millis<f64> as DeserializeAs<Duration>>::deserialize_as::<
            serde::de::value::F64Deserializer<serde::de::value::Error>,
        >(deserializer)
        .unwrap_err();
        assert_eq!(
            error.to_string(),
            format!(
                "invalid value: floating point `{value}`, expected a finite number of milliseconds"
            )
        );
    }
}

#[test]
fn float_forms_round_to_the_nearest_nanosecond() {
    assert_eq!(from_json::<Seconds<f64>, Duration>("1.1"), Ok(ms(1100)));
    // The float nearest to 1.5e-9 is a little below it.
    assert_eq!(
        from_json::<Seconds<f64>, Duration>("0.0000000015"),
        Ok(ns(1))
    );
    assert_eq!(
        from_json::<Seconds<f64>, Duration>("0.0000000004"),
        Ok(ns(0))
    );
    // An exact tie goes to the even count, as std rounds.
    assert_eq!(
        from_json::<Nanos<f64>, SystemTime>("-2.5"),
        Ok(before(ns(2)))
    );
    assert_eq!(
        from_json::<Nanos<f64>, SystemTime>("3.5"),
        Ok(UNIX_EPOCH + ns(4))
    );
    // Integers in the input are numbers too.
    assert_eq!(
        from_json::<Seconds<f64>, Duration>("3"),
        Ok(Duration::from_secs(3))
    );
}

#[test]
fn string_forms_read_plain_decimals_down_to_nanoseconds() {
    assert_eq!(
        from_json::<Seconds<String>, Duration>(r#""1.5000""#),
        Ok(ms(1500))
    );
    assert_eq!(
        from_json::<Seconds<String>, Duration>(r#""0.1234567890""#),
        Ok(ns(123_456_789))
    );
    assert_eq!(
        from_json::<Micros<String>, SystemTime>(r#""-0.5""#),
        Ok(before(ns(500)))
    );
    let malformed = |unit: &str, text: &str| {
        Err::<Duration, _>(format!(
            r#"invalid value: string "{text}", expected a decimal number of {unit} as a string, such as "1.5""#
        ))
    };
    for text in [
        "", "-", "1.", ".5", "+1", " 1", "1e3", "1.2.3", "0x10", "1_000", "--1",
    ] {
        let json = serde_json::to_string(text).unwrap();
        assert_eq!(
            from_json::<Seconds<String>, Duration>(&json),
            malformed("seconds", text)
        );
    }
    assert_eq!(
        from_json::<Seconds<String>, Duration>(r#""1.0000000001""#),
        Err(r#"invalid value: string "1.0000000001", expected a number of seconds with at most 9 decimal places (nanoseconds)"#.to_owned())
    );
    assert_eq!(
        from_json::<Nanos<String>, Duration>(r#""1.5""#),
        Err(r#"invalid value: string "1.5", expected a whole number of nanoseconds"#.to_owned())
    );
    assert_eq!(
        from_json::<Seconds<String>, Duration>("1"),
        Err(r#"invalid type: integer `1`, expected a decimal number of seconds as a string, such as "1.5""#.to_owned())
    );
}

#[quillon::serde_as]
#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Schedule {
    #[serde_as(as = "Seconds")]
    timeout: Duration,
    #[serde_as(as = "Option<Millis<f64>>")]
    delay: Option<Duration>,
    #[serde_as(as = "Vec<Seconds<String>>")]
    steps: Vec<Duration>,
    #[serde_as(as = "BTreeMap<_, Seconds<i64>>")]
    checkpoints: BTreeMap<String, SystemTime>,
}

#[test]
fn adapters_nest_inside_containers_under_serde_as() {
    let schedule = Schedule {
        timeout: Duration::from_secs(5),
        delay: Some(Duration::from_micros(1250)),
        steps: vec![ms(100), Duration::from_secs(1)],
        checkpoints: BTreeMap::from([
            ("start".to_owned(), before(Duration::from_secs(3600))),
            ("end".to_owned(), after(Duration::from_secs(7200))),
        ]),
    };
    let json = serde_json::to_string(&schedule).unwrap();
    assert_eq!(
        json,
        r#"{"timeout":5,"delay":1.25,"steps":["0.1","1"],"checkpoints":{"end":7200,"start":-3600}}"#
    );
    assert_eq!(serde_json::from_str::<Schedule>(&json).unwrap(), schedule);
    let without_delay: Schedule =
        serde_json::from_str(r#"{"timeout":5,"steps":[],"checkpoints":{}}"#).unwrap();
    assert_eq!(without_delay.delay, None);

    let bytes = postcard::to_allocvec(&schedule).unwrap();
    assert_eq!(postcard::from_bytes::<Schedule>(&bytes).unwrap(), schedule);
}

#[test]
fn every_form_round_trips_through_postcard() {
    let length = ns(1_500_000_000);
    let point = before(ms(2500));
    postcard_round_trip_as::<Millis, _>(&length);
    postcard_round_trip_as::<Millis<i64>, _>(&point);
    postcard_round_trip_as::<Seconds<f64>, _>(&length);
    postcard_round_trip_as::<Seconds<f64>, _>(&point);
    postcard_round_trip_as::<Seconds<String>, _>(&length);
    postcard_round_trip_as::<Nanos<String>, _>(&point);
    postcard_round_trip_as::<Nanos, _>(&length);
    postcard_round_trip_as::<Micros<i64>, _>(&point);
}

#[cfg(feature = "chrono")]
mod chrono_types {
    use chrono::{DateTime, FixedOffset, NaiveDate, NaiveDateTime, TimeZone, Utc};

    use super::*;

    fn utc(seconds: i64, nanos: u32) -> DateTime<Utc> {
        DateTime::from_timestamp(seconds, nanos).unwrap()
    }

    #[test]
    fn date_times_are_offsets_from_the_unix_epoch() {
        json_round_trip::<Seconds, _>(&utc(1_000_000_000, 0), "1000000000");
        json_round_trip::<Millis<i64>, _>(&utc(-1, 500_000_000), "-500");
        json_round_trip::<Seconds<String>, _>(&utc(-2, 750_000_000), r#""-1.25""#);
        json_round_trip::<Nanos<f64>, _>(&utc(0, 1), "1.0");
        let naive: NaiveDateTime = NaiveDate::from_ymd_opt(1969, 12, 31)
            .unwrap()
            .and_hms_milli_opt(23, 59, 59, 500)
            .unwrap();
        json_round_trip::<Millis<i64>, _>(&naive, "-500");
        postcard_round_trip_as::<Micros<i64>, _>(&naive);
        postcard_round_trip_as::<Seconds<String>, _>(&utc(1_700_000_000, 123));
    }

    #[test]
    fn a_fixed_offset_keeps_the_instant_and_reads_back_as_utc() {
        let east = FixedOffset::east_opt(2 * 3600).unwrap();
        let time = east.timestamp_opt(1_000_000_000, 0).unwrap();
        assert_eq!(to_json::<Seconds, _>(&time).as_deref(), Ok("1000000000"));
        let read: DateTime<FixedOffset> = from_json::<Seconds, _>("1000000000").unwrap();
        assert_eq!(read, time);
        assert_eq!(read.offset().local_minus_utc(), 0);
    }

    #[test]
    fn leap_seconds_and_out_of_range_values_are_errors() {
        let leap = NaiveDate::from_ymd_opt(2016, 12, 31)
            .unwrap()
            .and_hms_milli_opt(23, 59, 59, 1_500)
            .unwrap()
            .and_utc();
        assert_eq!(
            to_json::<Millis<f64>, _>(&leap),
            Err(
                "cannot write this DateTime<Utc>: a leap second has no offset from the Unix epoch"
                    .to_owned()
            )
        );
        assert_eq!(
            from_json::<Seconds<i64>, DateTime<Utc>>("9223372036854775807"),
            Err(
                "invalid value: integer `9223372036854775807`, expected a number of seconds \
                 since the Unix epoch that DateTime<Utc> can hold"
                    .to_owned()
            )
        );
        assert_eq!(
            from_json::<Seconds, NaiveDateTime>("18446744073709551615"),
            Err(
                "invalid value: integer `18446744073709551615`, expected a number of seconds \
                 since the Unix epoch that NaiveDateTime can hold"
                    .to_owned()
            )
        );
    }
}

#[cfg(feature = "time")]
mod time_types {
    use time::{Date, Month, OffsetDateTime, PrimitiveDateTime, Time, UtcOffset};

    use super::*;

    #[test]
    fn date_times_are_offsets_from_the_unix_epoch() {
        let later = OffsetDateTime::UNIX_EPOCH + time::Duration::milliseconds(1500);
        json_round_trip::<Seconds<f64>, _>(&later, "1.5");
        json_round_trip::<Nanos<i64>, _>(&later, "1500000000");
        let earlier = OffsetDateTime::UNIX_EPOCH - time::Duration::microseconds(1);
        json_round_trip::<Seconds<String>, _>(&earlier, r#""-0.000001""#);
        let primitive = PrimitiveDateTime::new(
            Date::from_calendar_date(1969, Month::December, 31).unwrap(),
            Time::from_hms_milli(23, 59, 59, 500).unwrap(),
        );
        json_round_trip::<Millis<i64>, _>(&primitive, "-500");
        postcard_round_trip_as::<Micros<i64>, _>(&primitive);
        postcard_round_trip_as::<Seconds<String>, _>(&later);
    }

    #[test]
    fn an_offset_keeps_the_instant_and_reads_back_as_utc() {
        let offset = UtcOffset::from_hms(-5, 0, 0).unwrap();
        let time = OffsetDateTime::from_unix_timestamp(60)
            .unwrap()
            .to_offset(offset);
        assert_eq!(to_json::<Seconds, _>(&time).as_deref(), Ok("60"));
        let read: OffsetDateTime = from_json::<Seconds, _>("60").unwrap();
        assert_eq!(read, time);
        assert_eq!(read.offset(), UtcOffset::UTC);
    }

    #[test]
    fn out_of_range_values_are_errors() {
        assert_eq!(
            from_json::<Seconds<i64>, OffsetDateTime>("-9223372036854775808"),
            Err(
                "invalid value: integer `-9223372036854775808`, expected a number of seconds \
                 since the Unix epoch that OffsetDateTime can hold"
                    .to_owned()
            )
        );
        assert_eq!(
            from_json::<Seconds<f64>, PrimitiveDateTime>("1e15"),
            Err("invalid value: floating point `1000000000000000.0`, expected a number of seconds since the \
                 Unix epoch that PrimitiveDateTime can hold"
                .to_owned())
        );
    }
}

//! Rfc3339 and Iso8601 (feature `text-time`), HumanDuration (feature
//! `humantime`) and the Flexible time form: JSON text, errors, and round trips
//! through postcard and CBOR.

mod through_formats;

use std::marker::PhantomData;
use std::time::{Duration, SystemTime, UNIX_EPOCH};

#[cfg(feature = "text-time")]
use chrono::{DateTime, SecondsFormat};
use quillon::formats::Flexible;
#[cfg(feature = "text-time")]
use quillon::{Iso8601, Rfc3339};
use quillon::{Micros, Millis, Seconds};
#[cfg(any(feature = "text-time", feature = "humantime"))]
use through_formats::postcard_round_trip_as as postcard_round_trip;
use through_formats::{cbor_round_trip, from_json, json_round_trip, to_json, In, Out};

/// A small deterministic generator, so that sampled cases repeat.
#[cfg(any(feature = "text-time", feature = "humantime"))]
struct Sampler(u64);

#[cfg(any(feature = "text-time", feature = "humantime"))]
impl Sampler {
    fn next(&mut self) -> u64 {
        // xorshift64*
        self.0 ^= self.0 >> 12;
        self.0 ^= self.0 << 25;
        self.0 ^= self.0 >> 27;
        self.0.wrapping_mul(0x2545_f491_4f6c_dd1d)
    }
}

fn at(seconds: i64, nanos: u32) -> SystemTime {
    if seconds >= 0 {
        UNIX_EPOCH + Duration::new(seconds as u64, nanos)
    } else {
        UNIX_EPOCH - Duration::from_secs(seconds.unsigned_abs())
            + Duration::from_nanos(nanos.into())
    }
}

/// 0000-01-01T00:00:00Z and 9999-12-31T23:59:59Z in seconds since the epoch.
#[cfg(feature = "text-time")]
const FIRST_SECOND: i64 = -62_167_219_200;
#[cfg(feature = "text-time")]
const LAST_SECOND: i64 = 253_402_300_799;

#[cfg(feature = "text-time")]
#[test]
fn rfc3339_writes_utc_with_the_fraction_in_groups_of_three_digits() {
    let cases = [
        (at(0, 0), "1970-01-01T00:00:00Z"),
        (at(1_714_566_600, 250_000_000), "2024-05-01T12:30:00.250Z"),
        (at(1_714_566_600, 120_000), "2024-05-01T12:30:00.000120Z"),
        (at(1_714_566_600, 1), "2024-05-01T12:30:00.000000001Z"),
        (at(951_782_400, 0), "2000-02-29T00:00:00Z"),
        (at(-1, 999_999_999), "1969-12-31T23:59:59.999999999Z"),
        (at(FIRST_SECOND, 0), "0000-01-01T00:00:00Z"),
        (
            at(LAST_SECOND, 999_999_999),
            "9999-12-31T23:59:59.999999999Z",
        ),
    ];
    for (time, text) in cases {
        json_round_trip::<Rfc3339, SystemTime>(&time, &format!("{text:?}"));
        postcard_round_trip::<Rfc3339, SystemTime>(&time);
        cbor_round_trip::<Rfc3339, SystemTime>(&time);
    }
    json_round_trip::<Option<Vec<Rfc3339>>, Option<Vec<SystemTime>>>(
        &Some(vec![at(0, 0)]),
        r#"["1970-01-01T00:00:00Z"]"#,
    );
}

#[cfg(feature = "text-time")]
#[test]
fn rfc3339_agrees_with_chrono_on_sampled_instants() {
    let mut sampler = Sampler(0x9e37_79b9_7f4a_7c15);
    let span = (LAST_SECOND - FIRST_SECOND + 1) as u64;
    for round in 0..20_000 {
        let seconds = FIRST_SECOND + (sampler.next() % span) as i64;
        // Whole seconds, milliseconds, microseconds and nanoseconds in turn.
        let nanos = (sampler.next() % 1_000_000_000) as u32;
        let nanos = nanos - nanos % [1_000_000_000, 1_000_000, 1_000, 1][round % 4];
        let time = at(seconds, nanos);
        let chrono = DateTime::from_timestamp(seconds, nanos).unwrap();
        let expected = chrono.to_rfc3339_opts(SecondsFormat::AutoSi, true);
        assert_eq!(to_json::<Rfc3339, _>(&time), Ok(format!("{expected:?}")));
        // Read back, and read the same instant written with chrono's offset.
        assert_eq!(
            from_json::<Rfc3339, SystemTime>(&format!("{expected:?}")),
            Ok(time)
        );
        let offset =
            chrono::FixedOffset::east_opt(((sampler.next() % 2879) as i32 - 1439) * 60).unwrap();
        let shifted = chrono
            .with_timezone(&offset)
            .to_rfc3339_opts(SecondsFormat::Nanos, false);
        if shifted.starts_with(|c: char| c.is_ascii_digit()) {
            assert_eq!(
                from_json::<Rfc3339, SystemTime>(&format!("{shifted:?}")),
                Ok(time),
                "{shifted}"
            );
        }
    }
}

#[cfg(feature = "text-time")]
#[test]
fn rfc3339_reads_any_offset_and_the_spellings_rfc_3339_allows() {
    let noon = at(1_714_564_800, 0); // 2024-05-01T12:00:00Z
    for text in [
        "2024-05-01T12:00:00Z",
        "2024-05-01t12:00:00z",
        "2024-05-01 12:00:00Z",
        "2024-05-01T17:30:00+05:30",
        "2024-05-01T04:00:00-08:00",
        "2024-05-01T12:00:00-00:00",
        "2024-05-02T11:59:00+23:59",
        "2024-05-01T12:00:00.000000000000Z",
        "2024-05-01T12:00:00.0Z",
    ] {
        assert_eq!(
            from_json::<Rfc3339, SystemTime>(&format!("{text:?}")),
            Ok(noon),
            "{text}"
        );
    }
    assert_eq!(
        from_json::<Rfc3339, SystemTime>(r#""2024-05-01T12:00:00.5+01:00""#),
        Ok(at(1_714_561_200, 500_000_000))
    );
}

#[cfg(feature = "text-time")]
#[test]
fn rfc3339_refuses_malformed_and_out_of_range_timestamps_and_says_why() {
    let expected = r#"expected an RFC 3339 timestamp such as "2024-05-01T12:30:00Z""#;
    let cases = [
        ("2024-05-01T12:00:00", ""),
        ("2024-05-01T12:00Z", ""),
        ("24-05-01T12:00:00Z", ""),
        ("2024-5-01T12:00:00Z", ""),
        ("2024-05-01T12:00:00.Z", ""),
        ("2024-05-01T12:00:00Z ", ""),
        ("2024-05-01T12:00:00+0100", ""),
        ("2024-05-01", ""),
        ("", ""),
        ("+2024-05-01T12:00:00Z", ""),
        ("2024-13-01T00:00:00Z", " (month 13 does not exist)"),
        ("2024-00-01T00:00:00Z", " (month 0 does not exist)"),
        ("2024-04-31T00:00:00Z", " (2024-04 has no day 31)"),
        ("1900-02-29T00:00:00Z", " (1900-02 has no day 29)"),
        ("2024-05-00T00:00:00Z", " (2024-05 has no day 0)"),
        ("2024-05-01T24:00:00Z", " (hour 24 does not exist)"),
        ("2024-05-01T12:60:00Z", " (minute 60 does not exist)"),
        ("2024-05-01T12:00:61Z", " (second 61 does not exist)"),
        (
            "2024-05-01T12:00:60Z",
            " (second 60 is a leap second only at 23:59 UTC)",
        ),
        (
            "2024-05-01T12:00:00+24:00",
            " (offset hour 24 is out of range)",
        ),
        (
            "2024-05-01T12:00:00+01:60",
            " (offset minute 60 is out of range)",
        ),
        (
            "2024-05-01T12:00:00.0000000001Z",
            " (it has digits below a nanosecond)",
        ),
        (
            "2016-12-31T23:59:60Z",
            " (a leap second, which SystemTime cannot hold)",
        ),
    ];
    for (text, reason) in cases {
        assert_eq!(
            from_json::<Rfc3339, SystemTime>(&format!("{text:?}")),
            Err(format!(
                "invalid value: string {text:?}, {expected}{reason}"
            )),
            "{text}"
        );
    }
    assert_eq!(
        from_json::<Rfc3339, SystemTime>("1714564800"),
        Err(format!("invalid type: integer `1714564800`, {expected}"))
    );
    // Years that RFC 3339 cannot write.
    for time in [
        at(LAST_SECOND + 1, 0),
        at(FIRST_SECOND, 0) - Duration::from_nanos(1),
    ] {
        let error = to_json::<Rfc3339, _>(&time).unwrap_err();
        assert!(
            error.starts_with("cannot write this SystemTime as RFC 3339: its year"),
            "{error}"
        );
        assert!(error.ends_with("is outside 0000 to 9999"), "{error}");
    }
}

#[cfg(all(feature = "text-time", feature = "chrono"))]
mod chrono_types {
    use chrono::{DateTime, FixedOffset, TimeZone, Timelike, Utc};

    use super::*;

    #[test]
    fn chrono_date_times_read_any_offset_and_keep_it_where_the_type_can() {
        let utc = DateTime::from_timestamp(1_714_566_600, 250_000_000).unwrap();
        json_round_trip::<Rfc3339, DateTime<Utc>>(&utc, r#""2024-05-01T12:30:00.250Z""#);
        postcard_round_trip::<Rfc3339, DateTime<Utc>>(&utc);
        cbor_round_trip::<Rfc3339, DateTime<Utc>>(&utc);

        let east: DateTime<FixedOffset> =
            from_json::<Rfc3339, _>(r#""2024-05-01T14:30:00.25+02:00""#).unwrap();
        assert_eq!(east, utc);
        assert_eq!(east.offset(), &FixedOffset::east_opt(7_200).unwrap());
        // Written in UTC whatever the offset.
        assert_eq!(
            to_json::<Rfc3339, _>(&east).as_deref(),
            Ok(r#""2024-05-01T12:30:00.250Z""#)
        );
        cbor_round_trip::<Rfc3339, DateTime<FixedOffset>>(&east);
    }

    #[test]
    fn chrono_holds_a_leap_second_and_writes_it_back() {
        let leap: DateTime<Utc> = from_json::<Rfc3339, _>(r#""2016-12-31T23:59:60.5Z""#).unwrap();
        assert_eq!(leap.second(), 59);
        assert_eq!(leap.nanosecond(), 1_500_000_000);
        assert_eq!(
            to_json::<Rfc3339, _>(&leap).as_deref(),
            Ok(r#""2016-12-31T23:59:60.500Z""#)
        );
        let east: DateTime<FixedOffset> =
            from_json::<Rfc3339, _>(r#""2017-01-01T00:59:60+01:00""#).unwrap();
        assert_eq!(
            to_json::<Rfc3339, _>(&east).as_deref(),
            Ok(r#""2016-12-31T23:59:60Z""#)
        );
        // chrono's years beyond 9999 cannot be written.
        let far = Utc.with_ymd_and_hms(10_000, 1, 1, 0, 0, 0).unwrap();
        assert_eq!(
            to_json::<Rfc3339, _>(&far),
            Err("cannot write this DateTime<Utc> as RFC 3339: its year 10000 is outside 0000 to 9999".to_owned())
        );
    }
}

#[cfg(all(feature = "text-time", feature = "time"))]
mod time_types {
    use time::{OffsetDateTime, UtcOffset};

    use super::*;

    #[test]
    fn offset_date_times_read_any_offset_and_keep_it() {
        let utc = OffsetDateTime::from_unix_timestamp_nanos(1_714_566_600_000_120_000).unwrap();
        json_round_trip::<Rfc3339, OffsetDateTime>(&utc, r#""2024-05-01T12:30:00.000120Z""#);
        postcard_round_trip::<Rfc3339, OffsetDateTime>(&utc);
        cbor_round_trip::<Rfc3339, OffsetDateTime>(&utc);

        let west: OffsetDateTime =
            from_json::<Rfc3339, _>(r#""2024-05-01T04:30:00.00012-08:00""#).unwrap();
        assert_eq!(west, utc);
        assert_eq!(west.offset(), UtcOffset::from_hms(-8, 0, 0).unwrap());
        assert_eq!(
            to_json::<Rfc3339, _>(&west).as_deref(),
            Ok(r#""2024-05-01T12:30:00.000120Z""#)
        );
        assert_eq!(
            from_json::<Rfc3339, OffsetDateTime>(r#""2016-12-31T23:59:60Z""#),
            Err(r#"invalid value: string "2016-12-31T23:59:60Z", expected an RFC 3339 timestamp such as "2024-05-01T12:30:00Z" (a leap second, which OffsetDateTime cannot hold)"#.to_owned())
        );
    }
}

#[cfg(feature = "text-time")]
#[test]
fn iso8601_writes_hours_minutes_and_seconds_with_a_minimal_fraction() {
    let cases = [
        (Duration::ZERO, "PT0S"),
        (Duration::from_millis(250), "PT0.25S"),
        (Duration::from_nanos(1), "PT0.000000001S"),
        (Duration::from_secs(59), "PT59S"),
        (Duration::from_secs(60), "PT1M"),
        (Duration::from_secs(90 * 60), "PT1H30M"),
        (Duration::from_secs(3_600 + 1), "PT1H1S"),
        (Duration::new(36 * 3_600, 500_000_000), "PT36H0.5S"),
        (Duration::MAX, "PT5124095576030431H15.999999999S"),
    ];
    for (length, text) in cases {
        json_round_trip::<Iso8601, Duration>(&length, &format!("{text:?}"));
        postcard_round_trip::<Iso8601, Duration>(&length);
        cbor_round_trip::<Iso8601, Duration>(&length);
    }
    let mut sampler = Sampler(7);
    for _ in 0..10_000 {
        let length = Duration::new(
            sampler.next() >> (sampler.next() % 64),
            (sampler.next() % 1_000_000_000) as u32,
        );
        let text = to_json::<Iso8601, _>(&length).unwrap();
        assert_eq!(from_json::<Iso8601, Duration>(&text), Ok(length), "{text}");
    }
}

#[cfg(feature = "text-time")]
#[test]
fn iso8601_reads_days_weeks_and_fractions_of_the_last_part() {
    let hour = 3_600;
    let cases = [
        ("P1D", Duration::from_secs(24 * hour)),
        ("P2W", Duration::from_secs(14 * 24 * hour)),
        ("P1W1D", Duration::from_secs(8 * 24 * hour)),
        ("P1DT2H3M4S", Duration::from_secs(26 * hour + 3 * 60 + 4)),
        ("PT1.5H", Duration::from_secs(90 * 60)),
        ("PT1,5M", Duration::from_secs(90)),
        ("PT0.000000001S", Duration::from_nanos(1)),
        ("PT1.0000000000000000000000000S", Duration::from_secs(1)),
        ("P0Y0M3D", Duration::from_secs(72 * hour)),
        ("PT0.5S", Duration::from_millis(500)),
        ("PT100M", Duration::from_secs(6_000)),
        ("P0D", Duration::ZERO),
        ("PT0.0000036H", Duration::from_nanos(12_960_000)),
    ];
    for (text, length) in cases {
        assert_eq!(
            from_json::<Iso8601, Duration>(&format!("{text:?}")),
            Ok(length),
            "{text}"
        );
    }
}

#[cfg(feature = "text-time")]
#[test]
fn iso8601_refuses_negative_inexact_and_out_of_range_durations() {
    let expected = r#"expected an ISO 8601 duration such as "PT1H30M" or "PT0.25S""#;
    let cases = [
        ("", ""),
        ("P", ""),
        ("PT", ""),
        ("P1DT", ""),
        ("1H", ""),
        ("PT1H30", ""),
        ("PT1S1M", ""),
        ("PT1M1M", ""),
        ("P1H", ""),
        ("PT1D", ""),
        ("PT.5S", ""),
        ("PT1.S", ""),
        ("pt1s", ""),
        ("+PT1S", ""),
        ("PT1S ", ""),
        ("P1DT1D", ""),
        ("PTT1S", ""),
        ("-PT1S", " (a Duration cannot be negative)"),
        ("P1Y", " (years and months have no fixed length)"),
        ("P1M", " (years and months have no fixed length)"),
        ("P0.5Y", " (years and months have no fixed length)"),
        ("PT1.5M30S", " (only the last part may have a fraction)"),
        ("PT0.0000000001S", " (it has digits below a nanosecond)"),
        ("PT0.1234567891S", " (it has digits below a nanosecond)"),
        (
            "PT0.0000000000000000000001H",
            " (it has digits below a nanosecond)",
        ),
        ("PT18446744073709551616S", " (out of the range of Duration)"),
        ("PT5124095576030431H16S", " (out of the range of Duration)"),
        (
            "PT99999999999999999999999999999999999999999H",
            " (out of the range of Duration)",
        ),
    ];
    for (text, reason) in cases {
        assert_eq!(
            from_json::<Iso8601, Duration>(&format!("{text:?}")),
            Err(format!(
                "invalid value: string {text:?}, {expected}{reason}"
            )),
            "{text}"
        );
    }
}

#[cfg(feature = "humantime")]
#[test]
fn human_durations_read_and_write_the_units_people_write() {
    use quillon::HumanDuration;

    let cases = [
        (Duration::ZERO, "0s"),
        (Duration::from_millis(250), "250ms"),
        (Duration::from_secs(90 * 60), "1h 30m"),
        (Duration::new(86_400 + 5, 7), "1day 5s 7ns"),
        (Duration::from_secs(31_557_600 * 2), "2years"),
    ];
    for (length, text) in cases {
        json_round_trip::<HumanDuration, Duration>(&length, &format!("{text:?}"));
        postcard_round_trip::<HumanDuration, Duration>(&length);
        cbor_round_trip::<HumanDuration, Duration>(&length);
    }
    assert_eq!(
        from_json::<HumanDuration, Duration>(r#""1h30m""#),
        Ok(Duration::from_secs(90 * 60))
    );
    assert_eq!(
        from_json::<HumanDuration, Duration>(r#""2 weeks""#),
        Ok(Duration::from_secs(14 * 86_400))
    );
    let error = from_json::<HumanDuration, Duration>(r#""5 parsecs""#).unwrap_err();
    assert!(
        error.starts_with(
            r#"invalid value: string "5 parsecs", expected a length of time such as "1h 30m" or "250ms" (unknown time unit "parsecs""#
        ),
        "{error}"
    );
    let mut sampler = Sampler(11);
    for _ in 0..2_000 {
        let length = Duration::new(
            sampler.next() >> 20,
            (sampler.next() % 1_000_000_000) as u32,
        );
        let text = to_json::<HumanDuration, _>(&length).unwrap();
        assert_eq!(
            from_json::<HumanDuration, Duration>(&text),
            Ok(length),
            "{text}"
        );
    }
}

#[test]
fn the_flexible_time_form_reads_integers_floats_and_decimal_strings() {
    type Flex = Seconds<Flexible>;
    let cases = [
        ("30", Duration::from_secs(30)),
        ("1.5", Duration::from_millis(1500)),
        ("0.25", Duration::from_millis(250)),
        (r#""2""#, Duration::from_secs(2)),
        (r#""0.000000001""#, Duration::from_nanos(1)),
        ("0", Duration::ZERO),
    ];
    for (json, length) in cases {
        assert_eq!(from_json::<Flex, Duration>(json), Ok(length), "{json}");
    }
    // Whole units are written as integers, anything else as a float.
    json_round_trip::<Flex, Duration>(&Duration::from_secs(30), "30");
    json_round_trip::<Flex, Duration>(&Duration::from_millis(1500), "1.5");
    json_round_trip::<Flex, SystemTime>(&at(-60, 0), "-60");
    json_round_trip::<Millis<Flexible>, Duration>(&Duration::from_micros(2500), "2.5");
    json_round_trip::<Vec<Micros<Flexible>>, Vec<Duration>>(
        &vec![Duration::from_micros(3), Duration::from_nanos(1500)],
        "[3,1.5]",
    );
    cbor_round_trip::<Flex, Duration>(&Duration::from_secs(30));
    cbor_round_trip::<Flex, Duration>(&Duration::from_millis(1500));
    cbor_round_trip::<Flex, SystemTime>(&at(-60, 0));

    // Each reading is the one the form for that input gives, errors included.
    let cases = [
        ("-1", "invalid value: integer `-1`, expected a non-negative number of seconds that Duration can hold"),
        (r#""1.5s""#, r#"invalid value: string "1.5s", expected a decimal number of seconds as a string, such as "1.5""#),
        ("true", "invalid type: boolean `true`, expected a number as an integer, a float or a decimal string"),
        ("null", "invalid type: null, expected a number as an integer, a float or a decimal string"),
    ];
    for (json, message) in cases {
        assert_eq!(
            from_json::<Flex, Duration>(json),
            Err(message.to_owned()),
            "{json}"
        );
    }
    // postcard cannot say what it holds.
    let bytes = postcard::to_allocvec(&Out::<Duration, Flex>(&Duration::from_secs(3), PhantomData))
        .unwrap();
    assert!(postcard::from_bytes::<In<Duration, Flex>>(&bytes).is_err());
    // A fraction out of range is reported as the other forms report it.
    assert!(to_json::<Seconds<Flexible>, _>(&Duration::MAX).is_ok());
    assert_eq!(
        to_json::<quillon::Nanos<Flexible>, _>(&Duration::MAX),
        Err("cannot write the duration 18446744073709551615.999999999s as nanoseconds in u64: out of range".to_owned())
    );
}

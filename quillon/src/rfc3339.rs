//! Points in time written as RFC 3339 text: `Rfc3339`.
//!
//! The civil calendar arithmetic is done here, on the proleptic Gregorian
//! calendar, so that `SystemTime` needs no date crate.

use core::fmt::{self, Display};

use serde::de::{Expected, Unexpected, Visitor};
use serde::{Deserializer, Serializer};

use crate::{DeserializeAs, SerializeAs};

const NANOS_PER_SECOND: i128 = 1_000_000_000;
const SECONDS_PER_DAY: i64 = 86_400;

/// Writes a point in time as an RFC 3339 timestamp in UTC, such as
/// `"2024-05-01T12:30:00Z"`, and reads a timestamp with any offset.
///
/// Needs the `text-time` feature. It converts `SystemTime` (with the `std`
/// feature, the default), chrono's `DateTime<Utc>` and `DateTime<FixedOffset>`
/// (feature `chrono`) and the time crate's `OffsetDateTime` (feature `time`).
///
/// * Writing always gives UTC with `Z`. The fraction of a second is written
///   only when there is one, in groups of three digits: `.250` for 250
///   milliseconds, `.000001` for a microsecond, `.000000001` for a
///   nanosecond. A year outside 0000 to 9999, which RFC 3339 cannot write, is
///   a serialisation error.
/// * Reading takes `YYYY-MM-DD`, `T` (or `t` or a space), `HH:MM:SS`, an
///   optional fraction of any length down to nanoseconds (non-zero digits
///   below a nanosecond are refused rather than dropped) and an offset: `Z`,
///   `z`, or `+HH:MM` / `-HH:MM`. Every field is range-checked, days against
///   their month. A `DateTime<FixedOffset>` or an `OffsetDateTime` keeps the
///   offset it read; the others hold the instant only. A leap second
///   (`23:59:60` UTC) reads into chrono's types, which can hold it (and write
///   it back as `:60`); `SystemTime` and `OffsetDateTime` refuse it.
///
/// The text is a string in every data format, so binary formats such as
/// postcard work too.
///
/// This is also the answer for time's `OffsetDateTime` under `_` (`Same`):
/// that uses time's own `Serialize`, which writes a tuple of numbers unless
/// time's own serde features say otherwise. Write `Rfc3339` to get text.
///
/// ```
/// use std::time::{Duration, SystemTime, UNIX_EPOCH};
///
/// use quillon::Rfc3339;
/// use serde::{Deserialize, Serialize};
///
/// #[derive(Serialize, Deserialize, Debug, PartialEq)]
/// struct Event {
///     #[serde(with = "quillon::As::<Rfc3339>")]
///     at: SystemTime,
///     #[serde(with = "quillon::As::<Option<Rfc3339>>")]
///     acknowledged: Option<SystemTime>,
/// }
///
/// let event = Event {
///     at: UNIX_EPOCH + Duration::from_millis(1_714_566_600_250),
///     acknowledged: None,
/// };
/// let json = serde_json::to_string(&event).unwrap();
/// assert_eq!(json, r#"{"at":"2024-05-01T12:30:00.250Z","acknowledged":null}"#);
/// assert_eq!(serde_json::from_str::<Event>(&json).unwrap(), event);
///
/// // Any offset reads; the instant is the same.
/// let east: Event =
///     serde_json::from_str(r#"{"at":"2024-05-01T14:30:00.25+02:00","acknowledged":null}"#).unwrap();
/// assert_eq!(east, event);
///
/// let error = serde_json::from_str::<Event>(r#"{"at":"2023-02-29T00:00:00Z","acknowledged":null}"#)
///     .unwrap_err();
/// assert!(error.to_string().starts_with(
///     r#"invalid value: string "2023-02-29T00:00:00Z", expected an RFC 3339 timestamp such as "2024-05-01T12:30:00Z" (2023-02 has no day 29)"#
/// ));
/// ```
#[derive(Clone, Copy, Debug, Default)]
pub struct Rfc3339;

/// A point in time in UTC.
#[derive(Clone, Copy)]
struct Instant {
    /// Nanoseconds since the Unix epoch. In a leap second, the nanoseconds of
    /// the same fraction into the second before it (`:59`).
    nanos: i128,
    /// Whether the instant falls in a leap second, written as `:60`.
    leap: bool,
}

/// A timestamp as read: the instant and the offset it was written with.
#[derive(Clone, Copy)]
struct Parsed {
    instant: Instant,
    // Kept by the types that hold an offset, chrono's and time's.
    #[cfg_attr(not(any(feature = "chrono", feature = "time")), allow(dead_code))]
    offset_seconds: i32,
}

/// Why a timestamp cannot be read, or cannot be held by the target type.
#[derive(Clone, Copy)]
enum Fault {
    Malformed,
    Month(u32),
    Day { year: i64, month: u32, day: u32 },
    Hour(u32),
    Minute(u32),
    Second(u32),
    LeapSecondTime,
    OffsetHour(u32),
    OffsetMinute(u32),
    TooPrecise,
    LeapSecondNotHeld(&'static str),
    OutOfRange(&'static str),
}

impl Display for Fault {
    #[inline]
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        match *self {
            Fault::Malformed => Ok(()),
            Fault::Month(month) => write!(formatter, "month {month} does not exist"),
            Fault::Day { year, month, day } => {
                write!(formatter, "{year:04}-{month:02} has no day {day}")
            }
            Fault::Hour(hour) => write!(formatter, "hour {hour} does not exist"),
            Fault::Minute(minute) => write!(formatter, "minute {minute} does not exist"),
            Fault::Second(second) => write!(formatter, "second {second} does not exist"),
            Fault::LeapSecondTime => {
                formatter.write_str("second 60 is a leap second only at 23:59 UTC")
            }
            Fault::OffsetHour(hour) => write!(formatter, "offset hour {hour} is out of range"),
            Fault::OffsetMinute(minute) => {
                write!(formatter, "offset minute {minute} is out of range")
            }
            Fault::TooPrecise => formatter.write_str("it has digits below a nanosecond"),
            Fault::LeapSecondNotHeld(name) => {
                write!(formatter, "a leap second, which {name} cannot hold")
            }
            Fault::OutOfRange(name) => write!(formatter, "out of the range of {name}"),
        }
    }
}

/// What `Rfc3339` reads, with the reason the input was refused.
struct ExpectedTimestamp(Fault);

impl Expected for ExpectedTimestamp {
    #[inline]
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str(r#"an RFC 3339 timestamp such as "2024-05-01T12:30:00Z""#)?;
        match self.0 {
            Fault::Malformed => Ok(()),
            fault => write!(formatter, " ({fault})"),
        }
    }
}

/// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
#[inline]
fn days_from_civil(year: i64, month: u32, day: u32) -> i64 {
    // Years counted from March, so that the leap day ends the year; eras of
    // 400 years repeat exactly (146,097 days).
    let year = if month <= 2 { year - 1 } else { year };
    let era = year.div_euclid(400);
    let year_of_era = year.rem_euclid(400);
    let month_from_march = i64::from((month + 9) % 12);
    let day_of_year = (153 * month_from_march + 2) / 5 + i64::from(day) - 1;
    let day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    era * 146_097 + day_of_era - 719_468
}

/// The date `days` after 1970-01-01: the inverse of `days_from_civil`.
#[inline]
fn civil_from_days(days: i64) -> (i64, u32, u32) {
    let days = days + 719_468;
    let era = days.div_euclid(146_097);
    let day_of_era = days.rem_euclid(146_097);
    let year_of_era =
        (day_of_era - day_of_era / 1_460 + day_of_era / 36_524 - day_of_era / 146_096) / 365;
    let day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    let month_from_march = (5 * day_of_year + 2) / 153;
    let day = (day_of_year - (153 * month_from_march + 2) / 5 + 1) as u32;
    let month = if month_from_march < 10 {
        month_from_march + 3
    } else {
        month_from_march - 9
    } as u32;
    let year = era * 400 + year_of_era + i64::from(month <= 2);
    (year, month, day)
}

#[inline]
fn days_in_month(year: i64, month: u32) -> u32 {
    match month {
        2 if year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) => 29,
        2 => 28,
        4 | 6 | 9 | 11 => 30,
        _ => 31,
    }
}

/// Reads fixed-width decimal fields from the front of a timestamp.
struct Cursor<'a> {
    bytes: &'a [u8],
}

impl Cursor<'_> {
    #[inline]
    fn digits(&mut self, count: usize) -> Result<u32, Fault> {
        if self.bytes.len() < count || !self.bytes[..count].iter().all(u8::is_ascii_digit) {
            return Err(Fault::Malformed);
        }
        let (digits, rest) = self.bytes.split_at(count);
        self.bytes = rest;
        Ok(digits
            .iter()
            .fold(0, |value, digit| value * 10 + u32::from(digit - b'0')))
    }

    #[inline]
    fn expect(&mut self, allowed: &[u8]) -> Result<u8, Fault> {
        match self.bytes.split_first() {
            Some((&byte, rest)) if allowed.contains(&byte) => {
                self.bytes = rest;
                Ok(byte)
            }
            _ => Err(Fault::Malformed),
        }
    }

    #[inline]
    fn peek(&self) -> Option<u8> {
        self.bytes.first().copied()
    }
}

/// Parses an RFC 3339 timestamp into the instant and its offset.
#[inline]
fn parse(text: &str) -> Result<Parsed, Fault> {
    let mut cursor = Cursor {
        bytes: text.as_bytes(),
    };
    let year = i64::from(cursor.digits(4)?);
    cursor.expect(b"-")?;
    let month = cursor.digits(2)?;
    cursor.expect(b"-")?;
    let day = cursor.digits(2)?;
    cursor.expect(b"Tt ")?;
    let hour = cursor.digits(2)?;
    cursor.expect(b":")?;
    let minute = cursor.digits(2)?;
    cursor.expect(b":")?;
    let second = cursor.digits(2)?;
    let mut fraction_nanos = 0u32;
    if cursor.peek() == Some(b'.') {
        cursor.expect(b".")?;
        let length = cursor
            .bytes
            .iter()
            .take_while(|byte| byte.is_ascii_digit())
            .count();
        if length == 0 {
            return Err(Fault::Malformed);
        }
        let (digits, rest) = cursor.bytes.split_at(length);
        cursor.bytes = rest;
        let (kept, dropped) = digits.split_at(length.min(9));
        if dropped.iter().any(|&digit| digit != b'0') {
            return Err(Fault::TooPrecise);
        }
        let value = kept
            .iter()
            .fold(0, |value, digit| value * 10 + u32::from(digit - b'0'));
        fraction_nanos = value * 10u32.pow(9 - kept.len() as u32);
    }
    let offset_seconds = match cursor.expect(b"Zz+-")? {
        b'Z' | b'z' => 0,
        sign => {
            let offset_hour = cursor.digits(2)?;
            cursor.expect(b":")?;
            let offset_minute = cursor.digits(2)?;
            if offset_hour > 23 {
                return Err(Fault::OffsetHour(offset_hour));
            }
            if offset_minute > 59 {
                return Err(Fault::OffsetMinute(offset_minute));
            }
            let magnitude = (offset_hour * 3_600 + offset_minute * 60) as i32;
            if sign == b'-' {
                -magnitude
            } else {
                magnitude
            }
        }
    };
    if !cursor.bytes.is_empty() {
        return Err(Fault::Malformed);
    }
    if !(1..=12).contains(&month) {
        return Err(Fault::Month(month));
    }
    if day == 0 || day > days_in_month(year, month) {
        return Err(Fault::Day { year, month, day });
    }
    if hour > 23 {
        return Err(Fault::Hour(hour));
    }
    if minute > 59 {
        return Err(Fault::Minute(minute));
    }
    if second > 60 {
        return Err(Fault::Second(second));
    }
    let leap = second == 60;
    let local_seconds = days_from_civil(year, month, day) * SECONDS_PER_DAY
        + i64::from(hour * 3_600 + minute * 60 + second.min(59));
    let utc_seconds = local_seconds - i64::from(offset_seconds);
    if leap && utc_seconds.rem_euclid(SECONDS_PER_DAY) != SECONDS_PER_DAY - 1 {
        return Err(Fault::LeapSecondTime);
    }
    Ok(Parsed {
        instant: Instant {
            nanos: i128::from(utc_seconds) * NANOS_PER_SECOND + i128::from(fraction_nanos),
            leap,
        },
        offset_seconds,
    })
}

/// An instant as RFC 3339 text in UTC; its year must be within 0 to 9999.
struct Text(Instant);

impl Text {
    #[inline]
    fn year(&self) -> i64 {
        let seconds = self.0.nanos.div_euclid(NANOS_PER_SECOND);
        let days = seconds.div_euclid(i128::from(SECONDS_PER_DAY));
        // Beyond i64 days the year is out of range anyway.
        i64::try_from(days).map_or(i64::MAX, |days| civil_from_days(days).0)
    }
}

impl Display for Text {
    #[inline]
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        let seconds = self.0.nanos.div_euclid(NANOS_PER_SECOND) as i64;
        let fraction = self.0.nanos.rem_euclid(NANOS_PER_SECOND) as u32;
        let (year, month, day) = civil_from_days(seconds.div_euclid(SECONDS_PER_DAY));
        let of_day = seconds.rem_euclid(SECONDS_PER_DAY);
        let second = of_day % 60 + i64::from(self.0.leap);
        write!(
            formatter,
            "{year:04}-{month:02}-{day:02}T{:02}:{:02}:{second:02}",
            of_day / 3_600,
            of_day / 60 % 60,
        )?;
        if fraction % 1_000_000 == 0 && fraction != 0 {
            write!(formatter, ".{:03}", fraction / 1_000_000)?;
        } else if fraction % 1_000 == 0 && fraction != 0 {
            write!(formatter, ".{:06}", fraction / 1_000)?;
        } else if fraction != 0 {
            write!(formatter, ".{fraction:09}")?;
        }
        formatter.write_str("Z")
    }
}

/// A type `Rfc3339` converts.
trait Timestamp: Sized {
    const TYPE_NAME: &'static str;
    fn instant(&self) -> Instant;
    fn from_parsed(parsed: Parsed) -> Result<Self, Fault>;
}

#[inline]
fn serialize_timestamp<T: Timestamp, S: Serializer>(
    value: &T,
    serializer: S,
) -> Result<S::Ok, S::Error> {
    let text = Text(value.instant());
    let year = text.year();
    if !(0..=9999).contains(&year) {
        return Err(serde::ser::Error::custom(format_args!(
            "cannot write this {} as RFC 3339: its year {year} is outside 0000 to 9999",
            T::TYPE_NAME
        )));
    }
    serializer.collect_str(&text)
}

struct TimestampVisitor<T>(core::marker::PhantomData<T>);

impl<T: Timestamp> Visitor<'_> for TimestampVisitor<T> {
    type Value = T;

    #[inline]
    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        Expected::fmt(&ExpectedTimestamp(Fault::Malformed), formatter)
    }

    #[inline]
    fn visit_str<E: serde::de::Error>(self, text: &str) -> Result<T, E> {
        parse(text)
            .and_then(T::from_parsed)
            .map_err(|fault| E::invalid_value(Unexpected::Str(text), &ExpectedTimestamp(fault)))
    }
}

macro_rules! timestamp_impls {
    ($($(#[$cfg:meta])* $target:ty;)+) => {$(
        $(#[$cfg])*
        impl SerializeAs<$target> for Rfc3339 {
            #[inline]
            fn serialize_as<S: Serializer>(source: &$target, serializer: S) -> Result<S::Ok, S::Error> {
                serialize_timestamp(source, serializer)
            }
        }

        $(#[$cfg])*
        impl<'de> DeserializeAs<'de, $target> for Rfc3339 {
            #[inline]
            fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<$target, D::Error> {
                deserializer.deserialize_str(TimestampVisitor(core::marker::PhantomData))
            }
        }
    )+};
}

timestamp_impls! {
    #[cfg(feature = "std")]
    std::time::SystemTime;
    #[cfg(feature = "chrono")]
    chrono::DateTime<chrono::Utc>;
    #[cfg(feature = "chrono")]
    chrono::DateTime<chrono::FixedOffset>;
    #[cfg(feature = "time")]
    ::time::OffsetDateTime;
}

#[cfg(feature = "std")]
impl Timestamp for std::time::SystemTime {
    const TYPE_NAME: &'static str = "SystemTime";

    #[inline]
    fn instant(&self) -> Instant {
        let nanos = match self.duration_since(std::time::UNIX_EPOCH) {
            Ok(after) => after.as_nanos() as i128,
            Err(before) => -(before.duration().as_nanos() as i128),
        };
        Instant { nanos, leap: false }
    }

    #[inline]
    fn from_parsed(parsed: Parsed) -> Result<Self, Fault> {
        if parsed.instant.leap {
            return Err(Fault::LeapSecondNotHeld(Self::TYPE_NAME));
        }
        let nanos = parsed.instant.nanos;
        let magnitude = nanos.unsigned_abs();
        let per_second = NANOS_PER_SECOND as u128;
        let offset = core::time::Duration::new(
            (magnitude / per_second) as u64,
            (magnitude % per_second) as u32,
        );
        let time = if nanos >= 0 {
            std::time::UNIX_EPOCH.checked_add(offset)
        } else {
            std::time::UNIX_EPOCH.checked_sub(offset)
        };
        time.ok_or(Fault::OutOfRange(Self::TYPE_NAME))
    }
}

#[cfg(feature = "chrono")]
mod chrono_timestamps {
    use chrono::{DateTime, FixedOffset, Utc};

    use super::{Fault, Instant, Parsed, Timestamp, NANOS_PER_SECOND};

    #[inline]
    fn utc_instant(time: &DateTime<Utc>) -> Instant {
        let subsec = i128::from(time.timestamp_subsec_nanos());
        // chrono keeps a leap second as a second nanosecond count of 1e9 and
        // up on the second before it.
        let leap = subsec >= NANOS_PER_SECOND;
        Instant {
            nanos: i128::from(time.timestamp()) * NANOS_PER_SECOND + subsec % NANOS_PER_SECOND,
            leap,
        }
    }

    #[inline]
    fn utc_from(instant: Instant, name: &'static str) -> Result<DateTime<Utc>, Fault> {
        let seconds = i64::try_from(instant.nanos.div_euclid(NANOS_PER_SECOND))
            .map_err(|_| Fault::OutOfRange(name))?;
        let mut fraction = instant.nanos.rem_euclid(NANOS_PER_SECOND) as u32;
        if instant.leap {
            fraction += NANOS_PER_SECOND as u32;
        }
        DateTime::from_timestamp(seconds, fraction).ok_or(Fault::OutOfRange(name))
    }

    impl Timestamp for DateTime<Utc> {
        const TYPE_NAME: &'static str = "DateTime<Utc>";

        #[inline]
        fn instant(&self) -> Instant {
            utc_instant(self)
        }

        #[inline]
        fn from_parsed(parsed: Parsed) -> Result<Self, Fault> {
            utc_from(parsed.instant, Self::TYPE_NAME)
        }
    }

    impl Timestamp for DateTime<FixedOffset> {
        const TYPE_NAME: &'static str = "DateTime<FixedOffset>";

        #[inline]
        fn instant(&self) -> Instant {
            utc_instant(&self.to_utc())
        }

        #[inline]
        fn from_parsed(parsed: Parsed) -> Result<Self, Fault> {
            let utc = utc_from(parsed.instant, Self::TYPE_NAME)?;
            let offset = FixedOffset::east_opt(parsed.offset_seconds)
                .ok_or(Fault::OutOfRange(Self::TYPE_NAME))?;
            Ok(utc.with_timezone(&offset))
        }
    }
}

#[cfg(feature = "time")]
mod time_timestamps {
    use time::{OffsetDateTime, UtcOffset};

    use super::{Fault, Instant, Parsed, Timestamp};

    impl Timestamp for OffsetDateTime {
        const TYPE_NAME: &'static str = "OffsetDateTime";

        #[inline]
        fn instant(&self) -> Instant {
            Instant {
                nanos: self.unix_timestamp_nanos(),
                leap: false,
            }
        }

        #[inline]
        fn from_parsed(parsed: Parsed) -> Result<Self, Fault> {
            if parsed.instant.leap {
                return Err(Fault::LeapSecondNotHeld(Self::TYPE_NAME));
            }
            let out_of_range = Fault::OutOfRange(Self::TYPE_NAME);
            let offset =
                UtcOffset::from_whole_seconds(parsed.offset_seconds).map_err(|_| out_of_range)?;
            OffsetDateTime::from_unix_timestamp_nanos(parsed.instant.nanos)
                .ok()
                .and_then(|utc| utc.checked_to_offset(offset))
                .ok_or(out_of_range)
        }
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn civil_dates_and_day_counts_agree_across_four_centuries_and_more() {
        // Walk day by day from 0000-01-01 to 2400-12-31, checking each date
        // against a calendar counted by hand.
        let (mut year, mut month, mut day) = (0i64, 1u32, 1u32);
        let mut days = days_from_civil(0, 1, 1);
        assert_eq!(days, -719_528);
        while year <= 2400 {
            assert_eq!(days_from_civil(year, month, day), days);
            assert_eq!(civil_from_days(days), (year, month, day));
            days += 1;
            day += 1;
            if day > days_in_month(year, month) {
                day = 1;
                month += 1;
                if month > 12 {
                    month = 1;
                    year += 1;
                }
            }
        }
        assert_eq!(days_from_civil(1970, 1, 1), 0);
        assert_eq!(days_from_civil(2000, 3, 1), 11_017);
        assert_eq!(civil_from_days(-1), (1969, 12, 31));
    }
}

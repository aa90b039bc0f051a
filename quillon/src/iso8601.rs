//! Lengths of time written as ISO 8601 durations: `Iso8601`.

use core::fmt::{self, Display};
use core::time::Duration;

use serde::de::{Expected, Unexpected, Visitor};
use serde::{Deserializer, Serializer};

use crate::{DeserializeAs, SerializeAs};

const NANOS_PER_SECOND: u128 = 1_000_000_000;

/// Writes a `Duration` as an ISO 8601 duration such as `"PT1H30M"` or
/// `"PT0.25S"`, and reads the common forms of one.
///
/// * Writing uses hours, minutes and seconds, leaving out the parts that are
///   zero (`"PT0S"` for no time at all). Hours are not folded into days, since
///   a calendar day need not last 24 hours: 36 hours are `"PT36H"`. A fraction
///   of a second is written with as few digits as it needs: `"PT0.25S"`,
///   `"PT0.000000001S"`.
/// * Reading takes `P`, then any of `nY`, `nM`, `nW` and `nD` in that order,
///   then optionally `T` and any of `nH`, `nM` and `nS`, with at least one
///   part in all. A week is 7 days and a day 24 hours. The last part may have
///   a fraction, after `.` or `,`: `"PT1.5H"` is 90 minutes. Years and
///   months have no fixed length, so only zero of them reads. A negative
///   duration (`"-PT1S"`), a value beyond `Duration`'s range and digits finer
///   than a nanosecond are refused with a message that says so.
///
/// The text is a string in every data format, so binary formats such as
/// postcard work too. Needs the `text-time` feature, and no `std`.
///
/// ```
/// use std::time::Duration;
///
/// use quillon::Iso8601;
/// use serde::{Deserialize, Serialize};
///
/// #[derive(Serialize, Deserialize, Debug, PartialEq)]
/// struct Video {
///     #[serde(with = "quillon::As::<Iso8601>")]
///     length: Duration,
///     #[serde(with = "quillon::As::<Vec<Iso8601>>")]
///     chapters: Vec<Duration>,
/// }
///
/// let video = Video {
///     length: Duration::from_secs(90 * 60),
///     chapters: vec![Duration::from_millis(250), Duration::ZERO],
/// };
/// let json = serde_json::to_string(&video).unwrap();
/// assert_eq!(json, r#"{"length":"PT1H30M","chapters":["PT0.25S","PT0S"]}"#);
/// assert_eq!(serde_json::from_str::<Video>(&json).unwrap(), video);
///
/// let days: Video = serde_json::from_str(r#"{"length":"P1DT2H","chapters":["PT1,5M"]}"#).unwrap();
/// assert_eq!(days.length, Duration::from_secs(26 * 3600));
/// assert_eq!(days.chapters, [Duration::from_secs(90)]);
///
/// let error = serde_json::from_str::<Video>(r#"{"length":"P1M","chapters":[]}"#).unwrap_err();
/// assert!(error.to_string().starts_with(
///     r#"invalid value: string "P1M", expected an ISO 8601 duration such as "PT1H30M" or "PT0.25S" (years and months have no fixed length)"#
/// ));
/// ```
#[derive(Clone, Copy, Debug, Default)]
pub struct Iso8601;

/// Why a duration cannot be read.
#[derive(Clone, Copy)]
enum Fault {
    Malformed,
    Negative,
    YearsOrMonths,
    FractionNotLast,
    TooPrecise,
    OutOfRange,
}

struct ExpectedDuration(Fault);

impl Expected for ExpectedDuration {
    #[inline]
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str(r#"an ISO 8601 duration such as "PT1H30M" or "PT0.25S""#)?;
        let reason = match self.0 {
            Fault::Malformed => return Ok(()),
            Fault::Negative => "a Duration cannot be negative",
            Fault::YearsOrMonths => "years and months have no fixed length",
            Fault::FractionNotLast => "only the last part may have a fraction",
            Fault::TooPrecise => "it has digits below a nanosecond",
            Fault::OutOfRange => "out of the range of Duration",
        };
        write!(formatter, " ({reason})")
    }
}

/// A `Duration` as ISO 8601 text.
struct Text(Duration);

impl Display for Text {
    #[inline]
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        let seconds = self.0.as_secs();
        let nanos = self.0.subsec_nanos();
        let (hours, minutes, seconds) = (seconds / 3_600, seconds / 60 % 60, seconds % 60);
        formatter.write_str("PT")?;
        if hours != 0 {
            write!(formatter, "{hours}H")?;
        }
        if minutes != 0 {
            write!(formatter, "{minutes}M")?;
        }
        if seconds != 0 || nanos != 0 || (hours == 0 && minutes == 0) {
            write!(formatter, "{seconds}")?;
            if nanos != 0 {
                let mut fraction = nanos;
                let mut digits = 9;
                while fraction % 10 == 0 {
                    fraction /= 10;
                    digits -= 1;
                }
                write!(formatter, ".{fraction:0digits$}")?;
            }
            formatter.write_str("S")?;
        }
        Ok(())
    }
}

/// The parts a duration may have, in order, with their lengths in seconds
/// (`None` for years and months, which have none).
const DATE_PARTS: [(u8, Option<u64>); 4] = [
    (b'Y', None),
    (b'M', None),
    (b'W', Some(7 * 86_400)),
    (b'D', Some(86_400)),
];
const TIME_PARTS: [(u8, Option<u64>); 3] = [(b'H', Some(3_600)), (b'M', Some(60)), (b'S', Some(1))];

/// Parses an ISO 8601 duration in the designator form.
#[inline]
fn parse(text: &str) -> Result<Duration, Fault> {
    let bytes = match text.as_bytes() {
        [b'P', rest @ ..] => rest,
        [b'-', b'P', ..] => return Err(Fault::Negative),
        _ => return Err(Fault::Malformed),
    };
    let mut position = 0;
    let mut in_time = false;
    // The index of the next part allowed in the date or time list.
    let mut next_part = 0;
    let mut any_part = false;
    let mut had_fraction = false;
    let mut nanos: u128 = 0;
    while position < bytes.len() {
        if bytes[position] == b'T' {
            if in_time || position + 1 == bytes.len() {
                return Err(Fault::Malformed);
            }
            in_time = true;
            next_part = 0;
            position += 1;
            continue;
        }
        if had_fraction {
            return Err(Fault::FractionNotLast);
        }
        let digits = |from: usize| {
            bytes[from..]
                .iter()
                .take_while(|byte| byte.is_ascii_digit())
                .count()
        };
        let whole_length = digits(position);
        if whole_length == 0 {
            return Err(Fault::Malformed);
        }
        let whole = &bytes[position..position + whole_length];
        position += whole_length;
        let mut fraction: &[u8] = &[];
        if matches!(bytes.get(position), Some(b'.' | b',')) {
            let fraction_length = digits(position + 1);
            if fraction_length == 0 {
                return Err(Fault::Malformed);
            }
            fraction = &bytes[position + 1..position + 1 + fraction_length];
            position += 1 + fraction_length;
            had_fraction = true;
        }
        let designator = *bytes.get(position).ok_or(Fault::Malformed)?;
        position += 1;
        let parts: &[(u8, Option<u64>)] = if in_time { &TIME_PARTS } else { &DATE_PARTS };
        let index = parts[next_part..]
            .iter()
            .position(|&(name, _)| name == designator)
            .ok_or(Fault::Malformed)?
            + next_part;
        next_part = index + 1;
        any_part = true;
        let is_zero = whole.iter().chain(fraction).all(|&digit| digit == b'0');
        match parts[index].1 {
            None if is_zero => {}
            None => return Err(Fault::YearsOrMonths),
            Some(seconds) => {
                let part = part_nanos(whole, fraction, u128::from(seconds) * NANOS_PER_SECOND)?;
                nanos = nanos.checked_add(part).ok_or(Fault::OutOfRange)?;
            }
        }
    }
    if !any_part {
        return Err(Fault::Malformed);
    }
    let seconds = u64::try_from(nanos / NANOS_PER_SECOND).map_err(|_| Fault::OutOfRange)?;
    Ok(Duration::new(seconds, (nanos % NANOS_PER_SECOND) as u32))
}

/// The exact nanoseconds of `whole.fraction` units of `unit_nanos` each.
#[inline]
fn part_nanos(whole: &[u8], fraction: &[u8], unit_nanos: u128) -> Result<u128, Fault> {
    let value = |digits: &[u8]| {
        digits.iter().try_fold(0u128, |value, &digit| {
            value.checked_mul(10)?.checked_add(u128::from(digit - b'0'))
        })
    };
    let whole_nanos = value(whole)
        .and_then(|whole| whole.checked_mul(unit_nanos))
        .ok_or(Fault::OutOfRange)?;
    let mut fraction = fraction;
    while let [rest @ .., b'0'] = fraction {
        fraction = rest;
    }
    if fraction.is_empty() {
        return Ok(whole_nanos);
    }
    // A unit of at most a week in nanoseconds has fewer than 20 factors of
    // ten, so a longer fraction (ending in a non-zero digit) cannot be a whole
    // number of nanoseconds.
    if fraction.len() > 20 {
        return Err(Fault::TooPrecise);
    }
    let scale = 10u128.pow(fraction.len() as u32);
    // Both factors are below 10^20 and 10^15.
    let scaled = value(fraction).unwrap_or(0) * unit_nanos;
    if scaled % scale != 0 {
        return Err(Fault::TooPrecise);
    }
    whole_nanos
        .checked_add(scaled / scale)
        .ok_or(Fault::OutOfRange)
}

impl SerializeAs<Duration> for Iso8601 {
    #[inline]
    fn serialize_as<S: Serializer>(source: &Duration, serializer: S) -> Result<S::Ok, S::Error> {
        serializer.collect_str(&Text(*source))
    }
}

impl<'de> DeserializeAs<'de, Duration> for Iso8601 {
    #[inline]
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<Duration, D::Error> {
        deserializer.deserialize_str(DurationVisitor)
    }
}

struct DurationVisitor;

impl Visitor<'_> for DurationVisitor {
    type Value = Duration;

    #[inline]
    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        ExpectedDuration(Fault::Malformed).fmt(formatter)
    }

    #[inline]
    fn visit_str<E: serde::de::Error>(self, text: &str) -> Result<Duration, E> {
        parse(text)
            .map_err(|fault| E::invalid_value(Unexpected::Str(text), &ExpectedDuration(fault)))
    }
}

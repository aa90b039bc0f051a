//! Lengths of time and points in time written as a number of seconds,
//! milliseconds, microseconds or nanoseconds.
//!
//! Every value goes through one exact intermediate: a signed count of
//! nanoseconds in an `i128` (a length, or an offset from the Unix epoch). It
//! holds every `Duration` and every point the supported types can represent,
//! so only the form (`u64`, `i64`, `f64`, `String`) decides what may be lost,
//! and the integer forms refuse to lose anything.

use alloc::string::String;
use core::fmt::{self, Display};
use core::marker::PhantomData;
use core::time::Duration;

use serde::de::{Error as _, Expected, Unexpected, Visitor};
use serde::{Deserialize, Deserializer, Serializer};

use crate::{DeserializeAs, SerializeAs};

const NANOS_PER_SECOND: i128 = 1_000_000_000;

/// The unit a time adapter counts in.
#[doc(hidden)]
#[derive(Clone, Copy, Debug)]
pub struct Unit {
    /// Nanoseconds in one unit: a power of ten.
    pub(crate) nanos: i128,
    /// Decimal places below one unit down to the nanosecond.
    places: usize,
    /// The unit's plural name, as in "a whole number of seconds".
    name: &'static str,
}

const SECONDS: Unit = Unit {
    nanos: 1_000_000_000,
    places: 9,
    name: "seconds",
};
const MILLIS: Unit = Unit {
    nanos: 1_000_000,
    places: 6,
    name: "milliseconds",
};
const MICROS: Unit = Unit {
    nanos: 1_000,
    places: 3,
    name: "microseconds",
};
const NANOS: Unit = Unit {
    nanos: 1,
    places: 0,
    name: "nanoseconds",
};

/// A type the time adapters convert: a length of time or a point in time.
#[doc(hidden)]
pub trait TimeValue: Sized {
    /// Whether values are points, written as offsets from the Unix epoch.
    const IS_POINT: bool;
    /// The type's name in error messages.
    const TYPE_NAME: &'static str;
    /// The length, or the offset from the Unix epoch, in nanoseconds; or why
    /// the value has no such offset.
    fn to_nanos(&self) -> Result<i128, &'static str>;
    /// The value `nanos` stands for, if the type can hold it.
    fn from_nanos(nanos: i128) -> Option<Self>;
}

impl TimeValue for Duration {
    const IS_POINT: bool = false;
    const TYPE_NAME: &'static str = "Duration";

    #[inline]
    fn to_nanos(&self) -> Result<i128, &'static str> {
        // At most about 1.8e28, far inside i128.
        Ok(self.as_nanos() as i128)
    }

    #[inline]
    fn from_nanos(nanos: i128) -> Option<Self> {
        duration_from_nanos(u128::try_from(nanos).ok()?)
    }
}

#[cfg(feature = "std")]
impl TimeValue for std::time::SystemTime {
    const IS_POINT: bool = true;
    const TYPE_NAME: &'static str = "SystemTime";

    #[inline]
    fn to_nanos(&self) -> Result<i128, &'static str> {
        match self.duration_since(std::time::UNIX_EPOCH) {
            Ok(after) => after.to_nanos(),
            Err(before) => Ok(-before.duration().to_nanos()?),
        }
    }

    #[inline]
    fn from_nanos(nanos: i128) -> Option<Self> {
        let offset = duration_from_nanos(nanos.unsigned_abs())?;
        if nanos >= 0 {
            std::time::UNIX_EPOCH.checked_add(offset)
        } else {
            std::time::UNIX_EPOCH.checked_sub(offset)
        }
    }
}

/// The `Duration` of `nanos` nanoseconds, if it fits; `Duration::from_nanos`
/// takes only a `u64`.
#[inline]
fn duration_from_nanos(nanos: u128) -> Option<Duration> {
    let per_second = NANOS_PER_SECOND as u128;
    let seconds = u64::try_from(nanos / per_second).ok()?;
    Some(Duration::new(seconds, (nanos % per_second) as u32))
}

#[cfg(feature = "chrono")]
mod chrono_values {
    use chrono::{DateTime, FixedOffset, NaiveDateTime, Utc};

    use super::{TimeValue, NANOS_PER_SECOND};

    const LEAP_SECOND: &str = "a leap second has no offset from the Unix epoch";

    #[inline]
    fn utc_to_nanos(time: &DateTime<Utc>) -> Result<i128, &'static str> {
        let subsec = i128::from(time.timestamp_subsec_nanos());
        // chrono keeps a leap second as a second nanosecond count of 1e9 and up.
        if subsec >= NANOS_PER_SECOND {
            return Err(LEAP_SECOND);
        }
        Ok(i128::from(time.timestamp()) * NANOS_PER_SECOND + subsec)
    }

    #[inline]
    fn utc_from_nanos(nanos: i128) -> Option<DateTime<Utc>> {
        let seconds = i64::try_from(nanos.div_euclid(NANOS_PER_SECOND)).ok()?;
        DateTime::from_timestamp(seconds, nanos.rem_euclid(NANOS_PER_SECOND) as u32)
    }

    impl TimeValue for DateTime<Utc> {
        const IS_POINT: bool = true;
        const TYPE_NAME: &'static str = "DateTime<Utc>";
        #[inline]
        fn to_nanos(&self) -> Result<i128, &'static str> {
            utc_to_nanos(self)
        }
        #[inline]
        fn from_nanos(nanos: i128) -> Option<Self> {
            utc_from_nanos(nanos)
        }
    }

    impl TimeValue for DateTime<FixedOffset> {
        const IS_POINT: bool = true;
        const TYPE_NAME: &'static str = "DateTime<FixedOffset>";
        #[inline]
        fn to_nanos(&self) -> Result<i128, &'static str> {
            utc_to_nanos(&self.to_utc())
        }
        #[inline]
        fn from_nanos(nanos: i128) -> Option<Self> {
            utc_from_nanos(nanos).map(|time| time.fixed_offset())
        }
    }

    impl TimeValue for NaiveDateTime {
        const IS_POINT: bool = true;
        const TYPE_NAME: &'static str = "NaiveDateTime";
        #[inline]
        fn to_nanos(&self) -> Result<i128, &'static str> {
            utc_to_nanos(&self.and_utc())
        }
        #[inline]
        fn from_nanos(nanos: i128) -> Option<Self> {
            utc_from_nanos(nanos).map(|time| time.naive_utc())
        }
    }
}

#[cfg(feature = "time")]
mod time_values {
    use time::{OffsetDateTime, PrimitiveDateTime};

    use super::TimeValue;

    impl TimeValue for OffsetDateTime {
        const IS_POINT: bool = true;
        const TYPE_NAME: &'static str = "OffsetDateTime";
        #[inline]
        fn to_nanos(&self) -> Result<i128, &'static str> {
            Ok(self.unix_timestamp_nanos())
        }
        #[inline]
        fn from_nanos(nanos: i128) -> Option<Self> {
            OffsetDateTime::from_unix_timestamp_nanos(nanos).ok()
        }
    }

    impl TimeValue for PrimitiveDateTime {
        const IS_POINT: bool = true;
        const TYPE_NAME: &'static str = "PrimitiveDateTime";
        #[inline]
        fn to_nanos(&self) -> Result<i128, &'static str> {
            Ok(self.assume_utc().unix_timestamp_nanos())
        }
        #[inline]
        fn from_nanos(nanos: i128) -> Option<Self> {
            let time = OffsetDateTime::from_unix_timestamp_nanos(nanos).ok()?;
            Some(PrimitiveDateTime::new(time.date(), time.time()))
        }
    }
}

/// Writes `nanos / unit` exactly as decimal text: `-1.5`, `2`, `0.000000001`.
struct Decimal {
    nanos: i128,
    unit: Unit,
}

impl Display for Decimal {
    #[inline]
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        if self.nanos < 0 {
            formatter.write_str("-")?;
        }
        let magnitude = self.nanos.unsigned_abs();
        let per_unit = self.unit.nanos as u128;
        write!(formatter, "{}", magnitude / per_unit)?;
        let fraction = magnitude % per_unit;
        if fraction != 0 {
            let mut digits = self.unit.places;
            let mut fraction = fraction;
            while fraction % 10 == 0 {
                fraction /= 10;
                digits -= 1;
            }
            write!(formatter, ".{fraction:0digits$}")?;
        }
        Ok(())
    }
}

/// Names a value in a serialisation error: "the duration 1.5s", "the time
/// 2.5s before the Unix epoch".
struct Described {
    nanos: i128,
    is_point: bool,
}

impl Display for Described {
    #[inline]
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        let seconds = |nanos| Decimal {
            nanos,
            unit: SECONDS,
        };
        if !self.is_point {
            write!(formatter, "the duration {}s", seconds(self.nanos))
        } else if self.nanos < 0 {
            let before = seconds(-self.nanos);
            write!(formatter, "the time {before}s before the Unix epoch")
        } else {
            write!(
                formatter,
                "the time {}s after the Unix epoch",
                seconds(self.nanos)
            )
        }
    }
}

/// What a time adapter reads: a count of `unit` that `T` can hold.
struct InRange<T> {
    unit: Unit,
    marker: PhantomData<T>,
}

impl<T> InRange<T> {
    #[inline]
    fn new(unit: Unit) -> Self {
        Self {
            unit,
            marker: PhantomData,
        }
    }
}

impl<T: TimeValue> Expected for InRange<T> {
    #[inline]
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        if T::IS_POINT {
            write!(
                formatter,
                "a number of {} since the Unix epoch that {} can hold",
                self.unit.name,
                T::TYPE_NAME
            )
        } else {
            write!(
                formatter,
                "a non-negative number of {} that {} can hold",
                self.unit.name,
                T::TYPE_NAME
            )
        }
    }
}

/// The value `nanos` stands for, or an `invalid_value` error naming the input.
fn convert<T: TimeValue, E: serde::de::Error>(
    nanos: Option<i128>,
    unit: Unit,
    input: Unexpected<'_>,
) -> Result<T, E> {
    nanos
        .and_then(T::from_nanos)
        .ok_or_else(|| E::invalid_value(input, &InRange::<T>::new(unit)))
}

/// The value's count of nanoseconds, or a serialisation error saying why it
/// has none.
fn nanos_of<T: TimeValue, E: serde::ser::Error>(value: &T) -> Result<i128, E> {
    value
        .to_nanos()
        .map_err(|reason| E::custom(format_args!("cannot write this {}: {reason}", T::TYPE_NAME)))
}

/// The whole number of units in `nanos`, or an error naming the value and the
/// form when there is a fraction.
fn whole_units<T: TimeValue, E: serde::ser::Error>(
    nanos: i128,
    unit: Unit,
    form: &str,
) -> Result<i128, E> {
    if nanos % unit.nanos == 0 {
        Ok(nanos / unit.nanos)
    } else {
        Err(E::custom(format_args!(
            "cannot write {} as a whole number of {} ({form}): it has a fraction of a unit; \
             use the f64 or String form to keep it",
            Described {
                nanos,
                is_point: T::IS_POINT
            },
            unit.name,
        )))
    }
}

fn out_of_range<T: TimeValue, E: serde::ser::Error>(nanos: i128, unit: Unit, form: &str) -> E {
    let value = Described {
        nanos,
        is_point: T::IS_POINT,
    };
    if nanos < 0 {
        E::custom(format_args!(
            "cannot write {value} as {} in {form}, which has no negative values",
            unit.name
        ))
    } else {
        E::custom(format_args!(
            "cannot write {value} as {} in {form}: out of range",
            unit.name
        ))
    }
}

mod sealed {
    pub trait Sealed {}
    impl Sealed for u64 {}
    impl Sealed for i64 {}
    impl Sealed for f64 {}
    impl Sealed for alloc::string::String {}
    impl Sealed for crate::formats::Flexible {}
}

/// The form a time adapter such as [`Seconds`] writes its count in: `u64`
/// (the default), `i64`, `f64` or `String`.
///
/// * `u64` and `i64` write whole units. A value with a fraction of a unit is
///   a serialisation error, and so is a time before the Unix epoch in `u64`.
/// * `f64` writes the fraction too, as the `f64` nearest to the exact count.
///   Reading it takes the nanosecond nearest to the value the number holds
///   (ties to even), as `Duration::try_from_secs_f64` does for seconds, and
///   a length refuses every negative number, however small.
/// * `String` writes the exact decimal text, such as `"1.5"` or `"-0.25"`.
///   Reading it accepts an optional `-`, digits, and optionally a `.` and more
///   digits, down to nanoseconds.
///
/// Reading any form rejects NaN, infinities and values the target type
/// cannot hold. This trait is sealed; the crate implements it for the four
/// types above and for [`Flexible`](crate::formats::Flexible), which reads
/// any of them.
pub trait TimeForm: sealed::Sealed {
    #[doc(hidden)]
    fn serialize_time<T: TimeValue, S: Serializer>(
        value: &T,
        unit: Unit,
        serializer: S,
    ) -> Result<S::Ok, S::Error>;

    #[doc(hidden)]
    fn deserialize_time<'de, T: TimeValue, D: Deserializer<'de>>(
        deserializer: D,
        unit: Unit,
    ) -> Result<T, D::Error>;
}

impl TimeForm for u64 {
    fn serialize_time<T: TimeValue, S: Serializer>(
        value: &T,
        unit: Unit,
        serializer: S,
    ) -> Result<S::Ok, S::Error> {
        let nanos = nanos_of::<T, S::Error>(value)?;
        let units = whole_units::<T, S::Error>(nanos, unit, "u64")?;
        let units =
            u64::try_from(units).map_err(|_| out_of_range::<T, S::Error>(nanos, unit, "u64"))?;
        serializer.serialize_u64(units)
    }

    fn deserialize_time<'de, T: TimeValue, D: Deserializer<'de>>(
        deserializer: D,
        unit: Unit,
    ) -> Result<T, D::Error> {
        let units = u64::deserialize(deserializer)?;
        let nanos = i128::from(units) * unit.nanos;
        convert(Some(nanos), unit, Unexpected::Unsigned(units))
    }
}

impl TimeForm for i64 {
    fn serialize_time<T: TimeValue, S: Serializer>(
        value: &T,
        unit: Unit,
        serializer: S,
    ) -> Result<S::Ok, S::Error> {
        let nanos = nanos_of::<T, S::Error>(value)?;
        let units = whole_units::<T, S::Error>(nanos, unit, "i64")?;
        let units =
            i64::try_from(units).map_err(|_| out_of_range::<T, S::Error>(nanos, unit, "i64"))?;
        serializer.serialize_i64(units)
    }

    fn deserialize_time<'de, T: TimeValue, D: Deserializer<'de>>(
        deserializer: D,
        unit: Unit,
    ) -> Result<T, D::Error> {
        let units = i64::deserialize(deserializer)?;
        let nanos = i128::from(units) * unit.nanos;
        convert(Some(nanos), unit, Unexpected::Signed(units))
    }
}

impl TimeForm for f64 {
    fn serialize_time<T: TimeValue, S: Serializer>(
        value: &T,
        unit: Unit,
        serializer: S,
    ) -> Result<S::Ok, S::Error> {
        let nanos = nanos_of::<T, S::Error>(value)?;
        serializer.serialize_f64(nearest_f64(nanos, unit))
    }

    fn deserialize_time<'de, T: TimeValue, D: Deserializer<'de>>(
        deserializer: D,
        unit: Unit,
    ) -> Result<T, D::Error> {
        let units = f64::deserialize(deserializer)?;
        if !units.is_finite() {
            return Err(D::Error::invalid_value(
                Unexpected::Float(units),
                &FiniteNumber(unit),
            ));
        }
        // A length refuses every negative number, even one nearer to zero
        // than a nanosecond, as `Duration::try_from_secs_f64` does.
        let nanos = if units < 0.0 && !T::IS_POINT {
            None
        } else {
            nearest_nanos(units, unit)
        };
        convert(nanos, unit, Unexpected::Float(units))
    }
}

/// The count of nanoseconds nearest to `units` of `unit` (a finite float),
/// ties to even, computed exactly from the float's bits; `None` if it is far
/// outside the range of the supported types (about ±1.8e28 nanoseconds).
///
/// For seconds this is the rounding of `Duration::try_from_secs_f64`.
#[inline]
fn nearest_nanos(units: f64, unit: Unit) -> Option<i128> {
    let bits = units.to_bits();
    let negative = bits >> 63 == 1;
    let biased_exponent = ((bits >> 52) & 0x7ff) as i32;
    let fraction = bits & ((1 << 52) - 1);
    // |units| = mantissa * 2^exponent exactly.
    let (mantissa, exponent) = if biased_exponent == 0 {
        (fraction, -1074)
    } else {
        (fraction | 1 << 52, biased_exponent - 1075)
    };
    // Below 2^53 * 10^9 < 2^83, so shifts up to 44 places stay inside u128;
    // a larger exponent makes at least 2^97 nanoseconds, out of every range.
    let scaled = u128::from(mantissa) * unit.nanos as u128;
    let magnitude = if exponent >= 0 {
        if exponent > 44 {
            return None;
        }
        scaled << exponent
    } else {
        let shift = exponent.unsigned_abs();
        if shift >= 128 {
            // Less than half a nanosecond.
            0
        } else {
            let whole = scaled >> shift;
            let rest = scaled & ((1 << shift) - 1);
            let half = 1 << (shift - 1);
            if rest > half || (rest == half && whole & 1 == 1) {
                whole + 1
            } else {
                whole
            }
        }
    };
    let magnitude = i128::try_from(magnitude).ok()?;
    Some(if negative { -magnitude } else { magnitude })
}

/// The `f64` nearest to `nanos / unit`.
#[inline]
fn nearest_f64(nanos: i128, unit: Unit) -> f64 {
    // Both operands are exact here, and IEEE division rounds to nearest.
    if unit.nanos == 1 || nanos.unsigned_abs() <= 1 << 53 {
        return nanos as f64 / unit.nanos as f64;
    }
    // Beyond that, the exact decimal through core's correctly rounded parser.
    let mut text = DecimalText::default();
    match fmt::Write::write_fmt(&mut text, format_args!("{}", Decimal { nanos, unit })) {
        Ok(()) => text.as_str().parse().unwrap_or(f64::NAN),
        Err(_) => f64::NAN,
    }
}

/// Room for the decimal text of any `i128` count of a unit: at most 39
/// digits, a sign, a point and nine places.
struct DecimalText {
    bytes: [u8; 56],
    len: usize,
}

impl Default for DecimalText {
    #[inline]
    fn default() -> Self {
        Self {
            bytes: [0; 56],
            len: 0,
        }
    }
}

impl DecimalText {
    #[inline]
    fn as_str(&self) -> &str {
        core::str::from_utf8(&self.bytes[..self.len]).unwrap_or("")
    }
}

impl fmt::Write for DecimalText {
    #[inline]
    fn write_str(&mut self, text: &str) -> fmt::Result {
        let end = self.len + text.len();
        let room = self.bytes.get_mut(self.len..end).ok_or(fmt::Error)?;
        room.copy_from_slice(text.as_bytes());
        self.len = end;
        Ok(())
    }
}

struct FiniteNumber(Unit);

impl Expected for FiniteNumber {
    #[inline]
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(formatter, "a finite number of {}", self.0.name)
    }
}

impl TimeForm for String {
    fn serialize_time<T: TimeValue, S: Serializer>(
        value: &T,
        unit: Unit,
        serializer: S,
    ) -> Result<S::Ok, S::Error> {
        let nanos = nanos_of::<T, S::Error>(value)?;
        serializer.collect_str(&Decimal { nanos, unit })
    }

    fn deserialize_time<'de, T: TimeValue, D: Deserializer<'de>>(
        deserializer: D,
        unit: Unit,
    ) -> Result<T, D::Error> {
        deserializer.deserialize_str(DecimalVisitor {
            unit,
            marker: PhantomData,
        })
    }
}

struct DecimalVisitor<T> {
    unit: Unit,
    marker: PhantomData<T>,
}

impl<T: TimeValue> Visitor<'_> for DecimalVisitor<T> {
    type Value = T;

    #[inline]
    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(
            formatter,
            "a decimal number of {} as a string, such as \"1.5\"",
            self.unit.name
        )
    }

    fn visit_str<E: serde::de::Error>(self, text: &str) -> Result<T, E> {
        match parse_decimal(text, self.unit) {
            Ok(nanos) => convert(nanos, self.unit, Unexpected::Str(text)),
            Err(DecimalError::Malformed) => Err(E::invalid_value(Unexpected::Str(text), &self)),
            Err(DecimalError::TooPrecise) => Err(E::invalid_value(
                Unexpected::Str(text),
                &AtMostPlaces(self.unit),
            )),
        }
    }
}

struct AtMostPlaces(Unit);

impl Expected for AtMostPlaces {
    #[inline]
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self.0.places {
            0 => write!(formatter, "a whole number of {}", self.0.name),
            places => write!(
                formatter,
                "a number of {} with at most {places} decimal places (nanoseconds)",
                self.0.name
            ),
        }
    }
}

enum DecimalError {
    Malformed,
    TooPrecise,
}

/// Parses `-?[0-9]+(\.[0-9]+)?` as a count of `unit` into nanoseconds.
/// `Ok(None)` means the number is well formed but far out of range.
#[inline]
fn parse_decimal(text: &str, unit: Unit) -> Result<Option<i128>, DecimalError> {
    let (negative, magnitude) = match text.strip_prefix('-') {
        Some(rest) => (true, rest),
        None => (false, text),
    };
    let (whole, fraction) = match magnitude.split_once('.') {
        Some((whole, fraction)) if !fraction.is_empty() => (whole, fraction),
        Some(_) => return Err(DecimalError::Malformed),
        None => (magnitude, ""),
    };
    let all_digits = |part: &str| part.bytes().all(|byte| byte.is_ascii_digit());
    if whole.is_empty() || !all_digits(whole) || !all_digits(fraction) {
        return Err(DecimalError::Malformed);
    }
    let (kept, dropped) = fraction.split_at(fraction.len().min(unit.places));
    if dropped.bytes().any(|byte| byte != b'0') {
        return Err(DecimalError::TooPrecise);
    }
    let digits_value = |digits: &str| {
        digits.bytes().try_fold(0i128, |value, byte| {
            value.checked_mul(10)?.checked_add(i128::from(byte - b'0'))
        })
    };
    let mut fraction_nanos = digits_value(kept).unwrap_or(0);
    for _ in kept.len()..unit.places {
        fraction_nanos *= 10;
    }
    let nanos = digits_value(whole)
        .and_then(|whole| whole.checked_mul(unit.nanos))
        .and_then(|whole| whole.checked_add(fraction_nanos));
    Ok(nanos.map(|nanos| if negative { -nanos } else { nanos }))
}

macro_rules! time_adapter {
    ($(#[$doc:meta])* $name:ident, $unit:expr) => {
        $(#[$doc])*
        pub struct $name<F = u64>(PhantomData<F>);

        impl<F> Clone for $name<F> {
            #[inline]
            fn clone(&self) -> Self {
                *self
            }
        }

        impl<F> Copy for $name<F> {}

        impl<F> Default for $name<F> {
            #[inline]
            fn default() -> Self {
                Self(PhantomData)
            }
        }

        impl<F> fmt::Debug for $name<F> {
            #[inline]
            fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
                formatter.write_str(stringify!($name))
            }
        }

        time_adapter!(@impls $name, $unit, Duration);
        #[cfg(feature = "std")]
        time_adapter!(@impls $name, $unit, std::time::SystemTime);
        #[cfg(feature = "chrono")]
        time_adapter!(@impls $name, $unit, chrono::DateTime<chrono::Utc>);
        #[cfg(feature = "chrono")]
        time_adapter!(@impls $name, $unit, chrono::DateTime<chrono::FixedOffset>);
        #[cfg(feature = "chrono")]
        time_adapter!(@impls $name, $unit, chrono::NaiveDateTime);
        #[cfg(feature = "time")]
        time_adapter!(@impls $name, $unit, ::time::OffsetDateTime);
        #[cfg(feature = "time")]
        time_adapter!(@impls $name, $unit, ::time::PrimitiveDateTime);
    };
    (@impls $name:ident, $unit:expr, $target:ty) => {
        impl<F: TimeForm> SerializeAs<$target> for $name<F> {
            fn serialize_as<S: Serializer>(source: &$target, serializer: S) -> Result<S::Ok, S::Error> {
                F::serialize_time(source, $unit, serializer)
            }
        }

        impl<'de, F: TimeForm> DeserializeAs<'de, $target> for $name<F> {
            fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<$target, D::Error> {
                F::deserialize_time(deserializer, $unit)
            }
        }
    };
}

time_adapter! {
    /// Writes a `Duration` or a point in time as a number of seconds.
    ///
    /// A `Duration` is written as its length, a `SystemTime` as its offset
    /// from the Unix epoch (negative before it). The form `F` is one of
    /// [`TimeForm`](crate::formats::TimeForm)'s: `u64` (the default) and
    /// `i64` write whole seconds and refuse to write a fraction, `f64` and
    /// `String` keep it. With the `chrono` feature it also converts
    /// `DateTime<Utc>`, `DateTime<FixedOffset>` and `NaiveDateTime`, and with
    /// the `time` feature `OffsetDateTime` and `PrimitiveDateTime`; a
    /// `NaiveDateTime` or `PrimitiveDateTime` counts as UTC, and a fixed
    /// offset is not written (reading gives `+00:00`). None of the forms needs
    /// a self-describing data format.
    ///
    /// ```
    /// use std::time::{Duration, SystemTime, UNIX_EPOCH};
    ///
    /// use quillon::{As, Seconds};
    /// use serde::{Deserialize, Serialize};
    ///
    /// #[derive(Serialize, Deserialize, Debug, PartialEq)]
    /// struct Job {
    ///     #[serde(with = "As::<Seconds>")]
    ///     timeout: Duration,
    ///     #[serde(with = "As::<Option<Seconds<f64>>>")]
    ///     backoff: Option<Duration>,
    ///     #[serde(with = "As::<Seconds<i64>>")]
    ///     created: SystemTime,
    ///     #[serde(with = "As::<Vec<Seconds<String>>>")]
    ///     steps: Vec<Duration>,
    /// }
    ///
    /// let job = Job {
    ///     timeout: Duration::from_secs(30),
    ///     backoff: Some(Duration::from_millis(1500)),
    ///     created: UNIX_EPOCH - Duration::from_secs(60),
    ///     steps: vec![Duration::from_millis(250), Duration::from_secs(2)],
    /// };
    /// let json = serde_json::to_string(&job).unwrap();
    /// assert_eq!(
    ///     json,
    ///     r#"{"timeout":30,"backoff":1.5,"created":-60,"steps":["0.25","2"]}"#
    /// );
    /// assert_eq!(serde_json::from_str::<Job>(&json).unwrap(), job);
    ///
    /// // Whole seconds cannot hold 250 ms.
    /// #[derive(Serialize)]
    /// struct Whole(#[serde(with = "As::<Seconds>")] Duration);
    /// let error = serde_json::to_string(&Whole(Duration::from_millis(250))).unwrap_err();
    /// assert!(error.to_string().starts_with(
    ///     "cannot write the duration 0.25s as a whole number of seconds (u64)"
    /// ));
    /// ```
    Seconds, SECONDS
}

time_adapter! {
    /// Writes a `Duration` or a point in time as a number of milliseconds.
    ///
    /// The same as [`Seconds`] in another unit: the form `F` is `u64` (the
    /// default), `i64`, `f64` or `String`, points are offsets from the Unix
    /// epoch, and the integer forms refuse to write a fraction of a
    /// millisecond.
    ///
    /// ```
    /// use std::time::Duration;
    ///
    /// use quillon::{As, Millis};
    /// use serde::{Deserialize, Serialize};
    ///
    /// #[derive(Serialize, Deserialize, Debug, PartialEq)]
    /// struct Timing {
    ///     #[serde(with = "As::<Millis>")]
    ///     interval: Duration,
    ///     #[serde(with = "As::<Millis<f64>>")]
    ///     jitter: Duration,
    /// }
    ///
    /// let timing = Timing { interval: Duration::from_secs(2), jitter: Duration::from_micros(2500) };
    /// let json = serde_json::to_string(&timing).unwrap();
    /// assert_eq!(json, r#"{"interval":2000,"jitter":2.5}"#);
    /// assert_eq!(serde_json::from_str::<Timing>(&json).unwrap(), timing);
    /// ```
    Millis, MILLIS
}

time_adapter! {
    /// Writes a `Duration` or a point in time as a number of microseconds.
    ///
    /// The same as [`Seconds`] in another unit: the form `F` is `u64` (the
    /// default), `i64`, `f64` or `String`, points are offsets from the Unix
    /// epoch, and the integer forms refuse to write a fraction of a
    /// microsecond.
    ///
    /// ```
    /// use std::time::{Duration, UNIX_EPOCH};
    ///
    /// use quillon::{As, Micros};
    ///
    /// let mut out = Vec::new();
    /// let at = UNIX_EPOCH + Duration::from_nanos(1_500);
    /// As::<Micros<String>>::serialize(&at, &mut serde_json::Serializer::new(&mut out)).unwrap();
    /// assert_eq!(out, br#""1.5""#);
    /// ```
    Micros, MICROS
}

time_adapter! {
    /// Writes a `Duration` or a point in time as a number of nanoseconds.
    ///
    /// The same as [`Seconds`] in another unit. Every supported value is a
    /// whole number of nanoseconds, so the integer forms fail only on range:
    /// `u64` nanoseconds reach a little over 584 years.
    ///
    /// ```
    /// use std::time::Duration;
    ///
    /// use quillon::{As, Nanos};
    ///
    /// let mut de = serde_json::Deserializer::from_str("[1, 1000000000]");
    /// let lengths: Vec<Duration> = As::<Vec<Nanos>>::deserialize(&mut de).unwrap();
    /// assert_eq!(lengths, [Duration::from_nanos(1), Duration::from_secs(1)]);
    /// ```
    Nanos, NANOS
}

//! The `f64` form of the time adapters reads the nanosecond nearest to the
//! value the number holds, and writes the `f64` nearest to the length.

use std::time::{Duration, SystemTime, UNIX_EPOCH};

use proptest::prelude::*;
use quillon::{As, Micros, Millis, Nanos, Seconds};
use serde::de::value::{Error as ValueError, F64Deserializer};

/// The Duration an adapter reads from the number `units`, handed over as it
/// is (serde_json's own text parser may round a float's last digit).
fn read<A>(units: f64) -> Result<Duration, String>
where
    A: for<'de> quillon::DeserializeAs<'de, Duration>,
{
    As::<A>::deserialize(F64Deserializer::<ValueError>::new(units)).map_err(|e| e.to_string())
}

/// The number an adapter writes for `length`.
fn write<A: quillon::SerializeAs<Duration>>(length: Duration) -> f64 {
    let value = As::<A>::serialize(&length, serde_json::value::Serializer).unwrap();
    value.as_f64().unwrap()
}

/// The count of nanoseconds nearest to `units * 10^places_to_nanos` (ties to
/// even), worked out from the exact decimal expansion of `units`: a
/// reference that shares nothing with the adapter's bit arithmetic.
fn reference_nanos(units: f64, places_to_nanos: usize) -> Option<u128> {
    assert!(units >= 0.0);
    // Every f64 has at most 1074 decimal places, so this text is exact.
    let text = format!("{units:.1100}");
    let (whole, fraction) = text.split_once('.').unwrap();
    let digits = format!("{whole}{}", &fraction[..places_to_nanos]);
    let rest = &fraction[places_to_nanos..];
    let truncated: u128 = digits.parse().ok()?;
    let first = rest.as_bytes()[0];
    let beyond_half = rest[1..].bytes().any(|byte| byte != b'0');
    let up = first > b'5' || (first == b'5' && (beyond_half || truncated % 2 == 1));
    truncated.checked_add(u128::from(up))
}

fn duration_of(nanos: u128) -> Option<Duration> {
    let seconds = u64::try_from(nanos / 1_000_000_000).ok()?;
    Some(Duration::new(seconds, (nanos % 1_000_000_000) as u32))
}

#[test]
fn the_lengths_the_old_arithmetic_got_wrong() {
    let cases: [(f64, Duration); 5] = [
        (1e16, Duration::from_secs(10_000_000_000_000_000)),
        // 1.5e-9 is a little below one and a half nanoseconds.
        (1.5e-9, Duration::from_nanos(1)),
        (1e19, Duration::from_secs(10_000_000_000_000_000_000)),
        (
            9_999_999_999_999_997_952.0,
            Duration::from_secs(9_999_999_999_999_997_952),
        ),
        (0.1, Duration::from_millis(100)),
    ];
    for (seconds, length) in cases {
        assert_eq!(read::<Seconds<f64>>(seconds), Ok(length), "{seconds:e} s");
        assert_eq!(
            Duration::try_from_secs_f64(seconds),
            Ok(length),
            "std: {seconds:e} s"
        );
    }
    assert_eq!(
        read::<Millis<f64>>(1e16),
        Ok(Duration::from_secs(10_000_000_000_000))
    );
    // Each a little above a tie.
    assert_eq!(read::<Millis<f64>>(1.5e-6), Ok(Duration::from_nanos(2)));
    assert_eq!(read::<Micros<f64>>(2.5e-3), Ok(Duration::from_nanos(3)));
    assert_eq!(read::<Nanos<f64>>(0.5), Ok(Duration::ZERO));
    assert_eq!(read::<Nanos<f64>>(1.5), Ok(Duration::from_nanos(2)));
}

#[test]
fn a_length_refuses_every_negative_number() {
    for units in [-1e-10, -1e-300, -5e-324, -1.0] {
        let expected = "invalid value: floating point `";
        for error in [
            read::<Seconds<f64>>(units).unwrap_err(),
            read::<Millis<f64>>(units).unwrap_err(),
            read::<Nanos<f64>>(units).unwrap_err(),
        ] {
            assert!(error.starts_with(expected), "{units:e}: {error}");
            assert!(error.contains("a non-negative number of"), "{error}");
        }
        assert!(Duration::try_from_secs_f64(units).is_err());
    }
    // Negative zero is zero, for std too.
    assert_eq!(read::<Seconds<f64>>(-0.0), Ok(Duration::ZERO));
    assert_eq!(Duration::try_from_secs_f64(-0.0), Ok(Duration::ZERO));
    // A point in time before the epoch by less than half a nanosecond is the
    // epoch.
    let mut de = serde_json::Deserializer::from_str("-1e-10");
    let at: SystemTime = As::<Seconds<f64>>::deserialize(&mut de).unwrap();
    assert_eq!(at, UNIX_EPOCH);
    let mut de = serde_json::Deserializer::from_str("-1.5");
    let at: SystemTime = As::<Seconds<f64>>::deserialize(&mut de).unwrap();
    assert_eq!(at, UNIX_EPOCH - Duration::from_millis(1500));
}

/// Floats spread over every magnitude a length can have: random bit
/// patterns of non-negative finite floats below 2^64.
fn any_length_float() -> impl Strategy<Value = f64> {
    (0u64..0x43f0_0000_0000_0000).prop_map(f64::from_bits)
}

/// Floats with few significant digits, as people write them.
fn written_float() -> impl Strategy<Value = f64> {
    (0u64..10_000_000, -12i32..12)
        .prop_map(|(digits, exponent)| format!("{digits}e{exponent}").parse::<f64>().unwrap())
}

proptest! {
    #![proptest_config(ProptestConfig::with_cases(4000))]

    #[test]
    fn seconds_read_as_std_reads_them(units in prop_oneof![any_length_float(), written_float()]) {
        prop_assert_eq!(read::<Seconds<f64>>(units).ok(), Duration::try_from_secs_f64(units).ok());
        let expected = reference_nanos(units, 9).and_then(duration_of);
        prop_assert_eq!(read::<Seconds<f64>>(units).ok(), expected);
    }

    #[test]
    fn other_units_read_the_nearest_nanosecond(
        units in prop_oneof![any_length_float(), written_float()],
    ) {
        let cases = [
            (read::<Millis<f64>>(units).ok(), 6),
            (read::<Micros<f64>>(units).ok(), 3),
            (read::<Nanos<f64>>(units).ok(), 0),
        ];
        for (read, places) in cases {
            prop_assert_eq!(read, reference_nanos(units, places).and_then(duration_of));
        }
    }

    #[test]
    fn written_lengths_are_the_nearest_float_and_read_back(
        seconds in prop_oneof![0u64..1_000_000, any::<u64>()],
        nanos in 0u32..1_000_000_000,
    ) {
        let length = Duration::new(seconds, nanos);
        let exact = format!("{seconds}.{nanos:09}");
        let written = write::<Seconds<f64>>(length);
        prop_assert_eq!(written, exact.parse::<f64>().unwrap());
        let millis = format!("{}.{:06}", length.as_millis(), nanos % 1_000_000);
        prop_assert_eq!(write::<Millis<f64>>(length), millis.parse::<f64>().unwrap());
        // What is read back is the nanosecond nearest to what was written:
        // the length itself while a float can tell nanoseconds apart.
        let back = read::<Seconds<f64>>(written);
        if let Ok(back) = back {
            prop_assert_eq!(Some(back), reference_nanos(written, 9).and_then(duration_of));
        }
        if length.as_nanos() < 1 << 52 {
            prop_assert_eq!(read::<Seconds<f64>>(written), Ok(length));
            prop_assert_eq!(read::<Millis<f64>>(write::<Millis<f64>>(length)), Ok(length));
            prop_assert_eq!(read::<Nanos<f64>>(write::<Nanos<f64>>(length)), Ok(length));
        }
    }
}

//! Lengths of time as people write them: `HumanDuration`, through the
//! humantime crate.

use core::fmt;
use core::time::Duration;

use serde::de::{Expected, Unexpected, Visitor};
use serde::{Deserializer, Serializer};

use crate::{DeserializeAs, SerializeAs};

/// Writes a `Duration` the way people write one, such as `"1h 30m"` or
/// `"250ms"`, and reads that form back; for configuration files.
///
/// Needs the `humantime` feature, which brings in the humantime crate for the
/// grammar. Writing gives the units from years down to nanoseconds that the
/// value has, separated by spaces (`"1day 2h 5s"`, `"0s"` for no time); a
/// year counts 365.25 days and a month 30.44 days, both ways, so every value
/// reads back exactly. Reading takes numbers with units such as `ns`, `us`,
/// `ms`, `s`, `sec`, `m`, `min`, `h`, `hours`, `d`, `days`, `w`, `weeks`,
/// `months` and `years`, with or without spaces between them (`"1h30m"`). The
/// text is a string in every data format, so binary formats work too.
///
/// ```
/// use std::time::Duration;
///
/// use quillon::HumanDuration;
/// use serde::{Deserialize, Serialize};
///
/// #[derive(Serialize, Deserialize, Debug, PartialEq)]
/// struct Cache {
///     #[serde(with = "quillon::As::<HumanDuration>")]
///     ttl: Duration,
///     #[serde(with = "quillon::As::<Option<HumanDuration>>")]
///     retry_after: Option<Duration>,
/// }
///
/// let cache = Cache { ttl: Duration::from_secs(90 * 60), retry_after: Some(Duration::from_millis(250)) };
/// let json = serde_json::to_string(&cache).unwrap();
/// assert_eq!(json, r#"{"ttl":"1h 30m","retry_after":"250ms"}"#);
/// assert_eq!(serde_json::from_str::<Cache>(&json).unwrap(), cache);
///
/// let terse: Cache = serde_json::from_str(r#"{"ttl":"1h30m","retry_after":"2 sec"}"#).unwrap();
/// assert_eq!(terse.retry_after, Some(Duration::from_secs(2)));
///
/// let error = serde_json::from_str::<Cache>(r#"{"ttl":"90","retry_after":null}"#).unwrap_err();
/// assert!(error.to_string().starts_with(
///     r#"invalid value: string "90", expected a length of time such as "1h 30m" or "250ms" (time unit needed"#
/// ));
/// ```
#[derive(Clone, Copy, Debug, Default)]
pub struct HumanDuration;

/// What `HumanDuration` reads, with humantime's reason for refusing the
/// input.
struct ExpectedDuration(Option<humantime::DurationError>);

impl Expected for ExpectedDuration {
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str(r#"a length of time such as "1h 30m" or "250ms""#)?;
        match &self.0 {
            Some(reason) => write!(formatter, " ({reason})"),
            None => Ok(()),
        }
    }
}

impl SerializeAs<Duration> for HumanDuration {
    fn serialize_as<S: Serializer>(source: &Duration, serializer: S) -> Result<S::Ok, S::Error> {
        serializer.collect_str(&humantime::format_duration(*source))
    }
}

impl<'de> DeserializeAs<'de, Duration> for HumanDuration {
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<Duration, D::Error> {
        deserializer.deserialize_str(HumanDurationVisitor)
    }
}

struct HumanDurationVisitor;

impl Visitor<'_> for HumanDurationVisitor {
    type Value = Duration;

    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        ExpectedDuration(None).fmt(formatter)
    }

    fn visit_str<E: serde::de::Error>(self, text: &str) -> Result<Duration, E> {
        humantime::parse_duration(text).map_err(|reason| {
            E::invalid_value(Unexpected::Str(text), &ExpectedDuration(Some(reason)))
        })
    }
}

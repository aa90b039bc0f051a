use core::fmt::{self, Display};
use core::marker::PhantomData;
use core::str::FromStr;

use serde::de::{Error, Visitor};
use serde::{Deserializer, Serializer};

use crate::{DeserializeAs, SerializeAs};

/// Writes `None` as the empty string and `Some` as the value's `Display`
/// text; reads the empty string as `None` and any other string through
/// `FromStr`.
///
/// It converts an `Option<T>` as a whole, where `T` has `Display` and
/// `FromStr` impls. A parse error's `Display` text becomes the deserializer's
/// error message.
///
/// ```
/// use quillon::NoneAsEmptyString;
/// use serde::{Deserialize, Serialize};
///
/// #[derive(Serialize, Deserialize, Debug, PartialEq)]
/// struct Form {
///     #[serde(with = "quillon::As::<NoneAsEmptyString>")]
///     age: Option<u8>,
///     #[serde(with = "quillon::As::<NoneAsEmptyString>")]
///     nickname: Option<String>,
/// }
///
/// let form: Form = serde_json::from_str(r#"{"age":"31","nickname":""}"#).unwrap();
/// assert_eq!(form, Form { age: Some(31), nickname: None });
/// assert_eq!(serde_json::to_string(&form).unwrap(), r#"{"age":"31","nickname":""}"#);
/// ```
#[derive(Clone, Copy, Debug, Default)]
pub struct NoneAsEmptyString;

impl<T> SerializeAs<Option<T>> for NoneAsEmptyString
where
    T: Display,
{
    fn serialize_as<S: Serializer>(source: &Option<T>, serializer: S) -> Result<S::Ok, S::Error> {
        match source {
            Some(value) => serializer.collect_str(value),
            None => serializer.serialize_str(""),
        }
    }
}

impl<'de, T> DeserializeAs<'de, Option<T>> for NoneAsEmptyString
where
    T: FromStr,
    T::Err: Display,
{
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<Option<T>, D::Error> {
        deserializer.deserialize_str(OptionFromStrVisitor(PhantomData))
    }
}

struct OptionFromStrVisitor<T>(PhantomData<T>);

impl<T> Visitor<'_> for OptionFromStrVisitor<T>
where
    T: FromStr,
    T::Err: Display,
{
    type Value = Option<T>;

    fn expecting(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str("a string")
    }

    fn visit_str<E: Error>(self, value: &str) -> Result<Option<T>, E> {
        if value.is_empty() {
            Ok(None)
        } else {
            value.parse().map(Some).map_err(E::custom)
        }
    }
}

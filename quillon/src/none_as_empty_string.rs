use core::fmt::{self, Display};
use core::marker::PhantomData;
use core::str::FromStr;

use serde::de::{Error, Visitor};
use serde::{Deserializer, Serializer};

use crate::described::unparsed;
use crate::{DeserializeAs, SerializeAs};

/// Writes `None` as the empty string and `Some` as the value's `Display`
/// text; reads the empty string as `None` and any other string through
/// `FromStr`.
///
/// It converts an `Option<T>` as a whole, where `T` has `Display` and
/// `FromStr` impls. When the parse fails, the error names the input (its
/// first 40 characters), the type and the parse error's `Display` text.
///
/// The empty string always means `None`, so for an `Option<String>` (or any
/// type whose `Display` can write the empty string) a `Some("")` is written
/// as `""` and reads back as `None`, in every format. That is what the
/// adapter is for; to keep `Some("")` apart from `None`, leave the field a
/// plain `Option<String>`, which writes `None` as the format's null.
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
///
/// // An empty nickname is no nickname.
/// let empty = Form { age: None, nickname: Some(String::new()) };
/// let json = serde_json::to_string(&empty).unwrap();
/// assert_eq!(json, r#"{"age":"","nickname":""}"#);
/// assert_eq!(serde_json::from_str::<Form>(&json).unwrap().nickname, None);
///
/// let error = serde_json::from_str::<Form>(r#"{"age":"old","nickname":""}"#).unwrap_err();
/// assert_eq!(
///     error.to_string(),
///     "invalid value: string \"old\", expected a u8 parsed from a string: \
///      invalid digit found in string at line 1 column 12"
/// );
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
            value
                .parse()
                .map(Some)
                .map_err(|error| unparsed::<T, E>(value, &error))
        }
    }
}

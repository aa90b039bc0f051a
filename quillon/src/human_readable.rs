//! `IfHumanReadable`: one adapter for text formats, another for binary ones.

use serde::{Deserializer, Serializer};

use crate::own_adapter::generic_adapter;
use crate::{DeserializeAs, Same, SerializeAs};

generic_adapter! {
    /// Converts through `H` in human-readable formats and through `F`
    /// otherwise.
    ///
    /// serde formats say whether they are meant for people
    /// (`is_human_readable`): JSON, YAML and TOML are, compact binary formats
    /// usually are not. A value can so be text where text is expected and
    /// stay compact elsewhere.
    ///
    /// ```
    /// use quillon::{DisplayFromStr, IfHumanReadable};
    /// use serde::{Deserialize, Serialize};
    ///
    /// #[derive(Serialize, Deserialize, Debug, PartialEq)]
    /// struct Account {
    ///     // A string in JSON (where large integers lose precision in many
    ///     // readers), a plain integer in binary formats.
    ///     #[serde(with = "quillon::As::<IfHumanReadable<DisplayFromStr>>")]
    ///     id: u64,
    /// }
    ///
    /// let account = Account { id: u64::MAX };
    /// let json = serde_json::to_string(&account).unwrap();
    /// assert_eq!(json, r#"{"id":"18446744073709551615"}"#);
    /// assert_eq!(serde_json::from_str::<Account>(&json).unwrap(), account);
    /// ```
    pub struct IfHumanReadable<H, F = Same>;
}

impl<T, H, F> SerializeAs<T> for IfHumanReadable<H, F>
where
    T: ?Sized,
    H: SerializeAs<T>,
    F: SerializeAs<T>,
{
    fn serialize_as<S: Serializer>(source: &T, serializer: S) -> Result<S::Ok, S::Error> {
        if serializer.is_human_readable() {
            H::serialize_as(source, serializer)
        } else {
            F::serialize_as(source, serializer)
        }
    }
}

impl<'de, T, H, F> DeserializeAs<'de, T> for IfHumanReadable<H, F>
where
    H: DeserializeAs<'de, T>,
    F: DeserializeAs<'de, T>,
{
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<T, D::Error> {
        if deserializer.is_human_readable() {
            H::deserialize_as(deserializer)
        } else {
            F::deserialize_as(deserializer)
        }
    }
}

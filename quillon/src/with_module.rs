//! Adapter types from existing `with` modules: `adapter_from_module!`.

/// Declares an adapter type that converts a type through a module written
/// for serde's `with` attribute, so that the module's form can be used inside
/// `Vec<...>`, `Option<...>`, maps and every other adapter.
///
/// `adapter_from_module!(pub Name, Type, path::to::module);` declares a
/// zero-sized type `Name` (with the given visibility) whose
/// [`SerializeAs<Type>`](crate::SerializeAs) impl calls
/// `module::serialize(&Type, serializer)` and whose
/// [`DeserializeAs<Type>`](crate::DeserializeAs) impl calls
/// `module::deserialize(deserializer)`: the two functions every `with` module
/// has, such as chrono's `chrono::serde::ts_seconds`, time's
/// `time::serde::rfc3339` or one of your own. The module path is resolved
/// where the macro is called. Doc comments and attributes written before the
/// visibility go onto the type.
///
/// The adapter works in whatever formats the module works in.
///
/// ```
/// use std::collections::BTreeMap;
///
/// use serde::{Deserialize, Serialize};
///
/// /// A `with` module: a price in cents written as text with a decimal point.
/// mod cents_as_text {
///     use serde::{de::Error, Deserialize, Deserializer, Serializer};
///
///     pub fn serialize<S: Serializer>(cents: &u64, serializer: S) -> Result<S::Ok, S::Error> {
///         serializer.collect_str(&format_args!("{}.{:02}", cents / 100, cents % 100))
///     }
///
///     pub fn deserialize<'de, D: Deserializer<'de>>(deserializer: D) -> Result<u64, D::Error> {
///         let text = String::deserialize(deserializer)?;
///         let (units, cents) = text.split_once('.').ok_or_else(|| D::Error::custom("no point"))?;
///         let number = |digits: &str| digits.parse::<u64>().map_err(D::Error::custom);
///         Ok(number(units)? * 100 + number(cents)?)
///     }
/// }
///
/// quillon::adapter_from_module!(
///     /// Cents as text, for use inside containers.
///     pub CentsAsText, u64, cents_as_text
/// );
///
/// #[derive(Serialize, Deserialize, Debug, PartialEq)]
/// struct Invoice {
///     // The module alone serves a plain field...
///     #[serde(with = "cents_as_text")]
///     total: u64,
///     // ...and the adapter every container of one.
///     #[serde(with = "quillon::As::<Vec<CentsAsText>>")]
///     lines: Vec<u64>,
///     #[serde(with = "quillon::As::<Option<CentsAsText>>")]
///     discount: Option<u64>,
///     #[serde(with = "quillon::As::<BTreeMap<quillon::Same, CentsAsText>>")]
///     taxes: BTreeMap<String, u64>,
/// }
///
/// let invoice = Invoice {
///     total: 1250,
///     lines: vec![1000, 250],
///     discount: None,
///     taxes: BTreeMap::from([("vat".to_owned(), 205)]),
/// };
/// let json = serde_json::to_string(&invoice).unwrap();
/// assert_eq!(
///     json,
///     r#"{"total":"12.50","lines":["10.00","2.50"],"discount":null,"taxes":{"vat":"2.05"}}"#
/// );
/// assert_eq!(serde_json::from_str::<Invoice>(&json).unwrap(), invoice);
/// ```
#[macro_export]
macro_rules! adapter_from_module {
    (
        $(#[$meta:meta])+
        $vis:vis $name:ident, $target:ty, $module:path $(,)?
    ) => {
        $(#[$meta])+
        #[derive(Clone, Copy, Debug, Default)]
        $vis struct $name;

        $crate::adapter_from_module!(@impls $name, $target, $module);
    };
    ($vis:vis $name:ident, $target:ty, $module:path $(,)?) => {
        #[doc = concat!(
            "Converts a `", stringify!($target), "` through the `with` module `",
            stringify!($module), "`."
        )]
        #[derive(Clone, Copy, Debug, Default)]
        $vis struct $name;

        $crate::adapter_from_module!(@impls $name, $target, $module);
    };
    (@impls $name:ident, $target:ty, $module:path) => {
        impl $crate::SerializeAs<$target> for $name {
            fn serialize_as<__S: $crate::serde::Serializer>(
                source: &$target,
                serializer: __S,
            ) -> $crate::__private__::Result<__S::Ok, __S::Error> {
                use $module as __module;
                __module::serialize(source, serializer)
            }
        }

        impl<'de> $crate::DeserializeAs<'de, $target> for $name {
            fn deserialize_as<__D: $crate::serde::Deserializer<'de>>(
                deserializer: __D,
            ) -> $crate::__private__::Result<$target, __D::Error> {
                use $module as __module;
                __module::deserialize(deserializer)
            }
        }
    };
}

//! Adapter types from two functions (`adapter!`), and the declaration of the
//! crate's own generic adapter types.

/// Declares generic adapter types: zero-sized, never constructed by users,
/// with `Clone`, `Copy`, `Debug` and `Default` impls that do not depend on
/// their parameters.
macro_rules! generic_adapter {
    ($(
        $(#[$meta:meta])*
        pub struct $name:ident<$($param:ident $(= $default:ty)?),+>;
    )+) => {$(
        $(#[$meta])*
        pub struct $name<$($param $(= $default)?),+>(core::marker::PhantomData<($($param,)+)>);

        impl<$($param),+> Clone for $name<$($param),+> {
            fn clone(&self) -> Self {
                *self
            }
        }

        impl<$($param),+> Copy for $name<$($param),+> {}

        impl<$($param),+> core::fmt::Debug for $name<$($param),+> {
            fn fmt(&self, formatter: &mut core::fmt::Formatter<'_>) -> core::fmt::Result {
                formatter.write_str(stringify!($name))
            }
        }

        impl<$($param),+> Default for $name<$($param),+> {
            fn default() -> Self {
                Self(core::marker::PhantomData)
            }
        }
    )+};
}

pub(crate) use generic_adapter;

/// Defines an adapter type from a pair of conversion functions, so that a
/// one-off conversion needs no trait impls.
///
/// `adapter!(pub Name, Type, to_wire, from_wire);` declares a zero-sized
/// type `Name` (with the given visibility) that converts a `Type`:
///
/// * serializing calls `to_wire: fn(&Type) -> R` and writes the `R`;
/// * deserializing reads an `R` and calls `from_wire: fn(R) -> Result<Type,
///   E>`; an error's `Display` text becomes the deserializer's error.
///
/// `R` is any type with `Serialize` and `Deserialize` impls that owns its
/// data, and is inferred from the functions; `E` is any type with `Display`.
/// Doc comments and attributes written before the visibility go onto the
/// type.
///
/// ```
/// use std::time::{Duration, SystemTime, UNIX_EPOCH};
///
/// use serde::{Deserialize, Serialize};
///
/// const DAY: u64 = 24 * 60 * 60;
///
/// fn days_from_time(time: &SystemTime) -> u64 {
///     time.duration_since(UNIX_EPOCH).map_or(0, |since| since.as_secs() / DAY)
/// }
///
/// fn time_from_days(days: u64) -> Result<SystemTime, String> {
///     days.checked_mul(DAY)
///         .and_then(|seconds| UNIX_EPOCH.checked_add(Duration::from_secs(seconds)))
///         .ok_or_else(|| format!("{days} days is out of range"))
/// }
///
/// quillon::adapter!(
///     /// A point in time as whole days since the Unix epoch.
///     pub UnixDays, SystemTime, days_from_time, time_from_days
/// );
///
/// #[derive(Serialize, Deserialize, Debug, PartialEq)]
/// struct Licence {
///     #[serde(with = "quillon::As::<UnixDays>")]
///     expires: SystemTime,
///     #[serde(with = "quillon::As::<Option<UnixDays>>")]
///     renewed: Option<SystemTime>,
/// }
///
/// let licence = Licence {
///     expires: UNIX_EPOCH + Duration::from_secs(20_000 * DAY),
///     renewed: None,
/// };
/// let json = serde_json::to_string(&licence).unwrap();
/// assert_eq!(json, r#"{"expires":20000,"renewed":null}"#);
/// assert_eq!(serde_json::from_str::<Licence>(&json).unwrap(), licence);
///
/// let error = serde_json::from_str::<Licence>(&format!(r#"{{"expires":{},"renewed":null}}"#, u64::MAX))
///     .unwrap_err();
/// assert!(error.to_string().starts_with("18446744073709551615 days is out of range"));
/// ```
#[macro_export]
macro_rules! adapter {
    (
        $(#[$meta:meta])+
        $vis:vis $name:ident, $target:ty, $to_wire:expr, $from_wire:expr $(,)?
    ) => {
        $(#[$meta])+
        #[derive(Clone, Copy, Debug, Default)]
        $vis struct $name;

        $crate::adapter!(@impls $name, $target, $to_wire, $from_wire);
    };
    (
        $vis:vis $name:ident, $target:ty, $to_wire:expr, $from_wire:expr $(,)?
    ) => {
        #[doc = concat!(
            "Converts a `", stringify!($target), "` through `", stringify!($to_wire),
            "` and `", stringify!($from_wire), "`."
        )]
        #[derive(Clone, Copy, Debug, Default)]
        $vis struct $name;

        $crate::adapter!(@impls $name, $target, $to_wire, $from_wire);
    };
    (@impls $name:ident, $target:ty, $to_wire:expr, $from_wire:expr) => {
        impl $crate::SerializeAs<$target> for $name {
            fn serialize_as<__S: $crate::serde::Serializer>(
                source: &$target,
                serializer: __S,
            ) -> $crate::__private__::Result<__S::Ok, __S::Error> {
                $crate::__private_adapter::serialize_with(source, $to_wire, serializer)
            }
        }

        impl<'de> $crate::DeserializeAs<'de, $target> for $name {
            fn deserialize_as<__D: $crate::serde::Deserializer<'de>>(
                deserializer: __D,
            ) -> $crate::__private__::Result<$target, __D::Error> {
                $crate::__private_adapter::deserialize_with(deserializer, $from_wire)
            }
        }
    };
}

/// What the expansion of `adapter!` calls. Not a public interface.
pub mod support {
    use core::fmt::Display;

    use serde::de::DeserializeOwned;
    use serde::{Deserializer, Serialize, Serializer};

    /// Writes the wire value that `to_wire` makes of `source`.
    ///
    /// ```
    /// let mut out = Vec::new();
    /// let to_wire = |n: &u8| u16::from(*n) * 2;
    /// quillon::__private_adapter::serialize_with(&3, to_wire, &mut serde_json::Serializer::new(&mut out))
    ///     .unwrap();
    /// assert_eq!(out, b"6");
    /// ```
    pub fn serialize_with<T, R, S>(
        source: &T,
        to_wire: impl FnOnce(&T) -> R,
        serializer: S,
    ) -> Result<S::Ok, S::Error>
    where
        T: ?Sized,
        R: Serialize,
        S: Serializer,
    {
        to_wire(source).serialize(serializer)
    }

    /// Reads a wire value and converts it with `from_wire`.
    ///
    /// ```
    /// let mut de = serde_json::Deserializer::from_str("7");
    /// let from_wire = |n: u8| if n % 2 == 0 { Ok(n / 2) } else { Err("odd") };
    /// let error = quillon::__private_adapter::deserialize_with(&mut de, from_wire).unwrap_err();
    /// assert_eq!(error.to_string(), "odd");
    /// ```
    pub fn deserialize_with<'de, T, R, E, D>(
        deserializer: D,
        from_wire: impl FnOnce(R) -> Result<T, E>,
    ) -> Result<T, D::Error>
    where
        R: DeserializeOwned,
        E: Display,
        D: Deserializer<'de>,
    {
        let wire = R::deserialize(deserializer)?;
        from_wire(wire).map_err(serde::de::Error::custom)
    }
}

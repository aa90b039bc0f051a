//! The deserialising half of an adapter. The standard containers' impls
//! live in `containers`, one module per container family.

use core::mem::size_of;

use serde::Deserializer;

/// Deserializes a `T` the way the implementing adapter says.
///
/// The counterpart of [`SerializeAs`](crate::SerializeAs). `'de` is the
/// lifetime of the data being read, as in serde's `Deserialize<'de>`; an
/// adapter that borrows from the input, like [`BorrowCow`](crate::BorrowCow),
/// ties its target's lifetime to it. Use [`As`](crate::As) to call an adapter
/// from a serde attribute.
///
/// ```
/// use quillon::{As, DeserializeAs};
/// use serde::{Deserialize, Deserializer};
///
/// /// Reads a number from its hexadecimal text.
/// struct Hex;
///
/// impl<'de> DeserializeAs<'de, u32> for Hex {
///     fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<u32, D::Error> {
///         let text = String::deserialize(deserializer)?;
///         let digits = text.trim_start_matches("0x");
///         u32::from_str_radix(digits, 16).map_err(serde::de::Error::custom)
///     }
/// }
///
/// let mut deserializer = serde_json::Deserializer::from_str(r#"["0xff","10"]"#);
/// let numbers: Vec<u32> = As::<Vec<Hex>>::deserialize(&mut deserializer).unwrap();
/// assert_eq!(numbers, [255, 16]);
/// ```
pub trait DeserializeAs<'de, T> {
    /// Reads a `T` from `deserializer`.
    ///
    /// ```
    /// use quillon::{DeserializeAs, DisplayFromStr};
    ///
    /// let mut deserializer = serde_json::Deserializer::from_str(r#""-3""#);
    /// let n = <DisplayFromStr as DeserializeAs<i8>>::deserialize_as(&mut deserializer).unwrap();
    /// assert_eq!(n, -3);
    /// ```
    fn deserialize_as<D: Deserializer<'de>>(deserializer: D) -> Result<T, D::Error>;
}

/// Bounds a preallocation by the input's size hint, so that a hostile hint
/// cannot make us reserve more than about a megabyte up front.
pub(crate) fn cautious_capacity<T>(hint: Option<usize>) -> usize {
    const MAX_PREALLOCATED_BYTES: usize = 1024 * 1024;
    let per_element = size_of::<T>().max(1);
    hint.unwrap_or(0).min(MAX_PREALLOCATED_BYTES / per_element)
}

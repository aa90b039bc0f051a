//! The serialising half of an adapter. The standard containers' impls live
//! in `containers`, one module per container family.

use serde::Serializer;

/// Serializes a `T` the way the implementing adapter says.
///
/// An adapter is a type that is never constructed; it only selects code. The
/// standard containers implement this trait over adapters of their elements,
/// so `Vec<A>` serializes a `Vec<T>` by serializing each element the way `A`
/// says. Use [`As`](crate::As) to call an adapter from a serde attribute.
///
/// ```
/// use quillon::{As, SerializeAs};
/// use serde::Serializer;
///
/// /// Writes a number as its hexadecimal text.
/// struct Hex;
///
/// impl SerializeAs<u32> for Hex {
///     fn serialize_as<S: Serializer>(source: &u32, serializer: S) -> Result<S::Ok, S::Error> {
///         serializer.collect_str(&format_args!("{source:#x}"))
///     }
/// }
///
/// let mut out = Vec::new();
/// As::<[Hex; 2]>::serialize(&[255, 16], &mut serde_json::Serializer::new(&mut out)).unwrap();
/// assert_eq!(out, br#"["0xff","0x10"]"#);
/// ```
pub trait SerializeAs<T: ?Sized> {
    /// Serializes `source` into `serializer`.
    ///
    /// ```
    /// use quillon::{DisplayFromStr, SerializeAs};
    ///
    /// let mut out = Vec::new();
    /// <DisplayFromStr as SerializeAs<f64>>::serialize_as(
    ///     &1.5,
    ///     &mut serde_json::Serializer::new(&mut out),
    /// )
    /// .unwrap();
    /// assert_eq!(out, br#""1.5""#);
    /// ```
    fn serialize_as<S: Serializer>(source: &T, serializer: S) -> Result<S::Ok, S::Error>;
}

//! A held string map key read as a number or a boolean, the way serde_json
//! reads its own map keys when the key type asks for one: the text is a JSON
//! number and nothing else, or `true` or `false`.
//!
//! A JSON map's keys are always strings; serde_json parses them only when
//! the key type asks for a number or a boolean. A held value no longer knows
//! the request was coming, so its replay parses the held text the same way.

use serde::de::{Error, Unexpected, Visitor};

/// Whether `text` starts with a minus, and the rest.
#[inline]
fn split_sign(text: &str) -> (bool, &str) {
    match text.strip_prefix('-') {
        Some(rest) => (true, rest),
        None => (false, text),
    }
}

/// The digits of a JSON integer part at the start of `text` and what
/// follows, or `None` if there are none or they start with a needless zero.
#[inline]
fn integer_part(text: &str) -> Option<(&str, &str)> {
    let end = text
        .bytes()
        .position(|byte| !byte.is_ascii_digit())
        .unwrap_or(text.len());
    let (digits, rest) = text.split_at(end);
    match digits.as_bytes() {
        [] | [b'0', _, ..] => None,
        _ => Some((digits, rest)),
    }
}

/// Whether `text` is a run of at least one digit, then nothing.
#[inline]
fn only_digits(text: &str) -> bool {
    !text.is_empty() && text.bytes().all(|byte| byte.is_ascii_digit())
}

/// Whether `rest` (what follows an integer part) is a JSON fraction and
/// exponent, each optional, and nothing more.
#[inline]
fn is_float_tail(rest: &str) -> bool {
    let (fraction, exponent) = match rest.find(['e', 'E']) {
        Some(at) => (&rest[..at], Some(&rest[at + 1..])),
        None => (rest, None),
    };
    let fraction_ok = fraction.is_empty() || fraction.strip_prefix('.').map_or(false, only_digits);
    let exponent_ok = exponent.map_or(true, |exponent| {
        only_digits(exponent.strip_prefix(['+', '-']).unwrap_or(exponent))
    });
    fraction_ok && exponent_ok
}

/// Reads the text of a key as serde_json reads a number key, for the integer
/// and float requests up to 64 bits.
pub(super) fn visit_number<'de, V: Visitor<'de>, E: Error>(
    text: &str,
    visitor: V,
) -> Result<V::Value, E> {
    let (negative, unsigned) = split_sign(text);
    let Some((digits, rest)) = integer_part(unsigned) else {
        return Err(E::invalid_type(Unexpected::Str(text), &visitor));
    };
    if rest.is_empty() {
        match (negative, digits.parse::<u64>()) {
            (false, Ok(value)) => return visitor.visit_u64(value),
            // serde_json reads `-0` as a float, and integers below i64::MIN too.
            (true, Ok(magnitude)) if magnitude != 0 && magnitude <= 1 << 63 => {
                return visitor.visit_i64((magnitude as i64).wrapping_neg());
            }
            _ => {}
        }
    } else if !is_float_tail(rest) {
        return Err(E::invalid_type(Unexpected::Str(text), &visitor));
    }
    match text.parse::<f64>() {
        Ok(value) if value.is_finite() => visitor.visit_f64(value),
        _ => Err(E::invalid_value(Unexpected::Str(text), &visitor)),
    }
}

/// The sign and digits of a key that is a JSON integer and nothing else.
#[inline]
fn integer_key(text: &str) -> Option<(bool, &str)> {
    let (negative, unsigned) = split_sign(text);
    match integer_part(unsigned) {
        Some((digits, "")) => Some((negative, digits)),
        _ => None,
    }
}

/// Reads the text of a key as serde_json reads an `i128` key.
pub(super) fn visit_i128<'de, V: Visitor<'de>, E: Error>(
    text: &str,
    visitor: V,
) -> Result<V::Value, E> {
    let parsed = integer_key(text).and_then(|(negative, digits)| {
        let magnitude = digits.parse::<u128>().ok()?;
        match (negative, i128::try_from(magnitude)) {
            (_, Ok(value)) => Some(if negative { -value } else { value }),
            // Only the magnitude of i128::MIN is beyond i128::MAX.
            (true, Err(_)) if magnitude == i128::MIN.unsigned_abs() => Some(i128::MIN),
            _ => None,
        }
    });
    match parsed {
        Some(value) => visitor.visit_i128(value),
        None => Err(E::invalid_value(Unexpected::Str(text), &visitor)),
    }
}

/// Reads the text of a key as serde_json reads a `u128` key.
pub(super) fn visit_u128<'de, V: Visitor<'de>, E: Error>(
    text: &str,
    visitor: V,
) -> Result<V::Value, E> {
    match integer_key(text) {
        Some((false, digits)) => match digits.parse::<u128>() {
            Ok(value) => visitor.visit_u128(value),
            Err(_) => Err(E::invalid_value(Unexpected::Str(text), &visitor)),
        },
        _ => Err(E::invalid_value(Unexpected::Str(text), &visitor)),
    }
}

/// Reads the text of a key as serde_json reads a `bool` key.
pub(super) fn visit_bool<'de, V: Visitor<'de>, E: Error>(
    text: &str,
    visitor: V,
) -> Result<V::Value, E> {
    match text {
        "true" => visitor.visit_bool(true),
        "false" => visitor.visit_bool(false),
        _ => Err(E::invalid_type(Unexpected::Str(text), &visitor)),
    }
}

//! The converting adapters' errors name the input, the target type and, in a
//! sequence, the element, in serde's own words.

mod through_formats;

use std::net::Ipv4Addr;
use std::str::FromStr;

use quillon::formats::Comma;
use quillon::{As, DisplayFromStr, NoneAsEmptyString, Separated, TryFromInto};
use serde::{Deserialize, Serialize};
use through_formats::adapter_error_of as error_of;

/// A generic type, to see how its name is written.
#[derive(Debug)]
struct Tagged<T>(T);

impl<T: FromStr> FromStr for Tagged<T> {
    type Err = &'static str;
    fn from_str(text: &str) -> Result<Self, Self::Err> {
        text.strip_prefix('#')
            .and_then(|rest| rest.parse().ok())
            .map(Tagged)
            .ok_or("no tag")
    }
}

#[test]
fn display_from_str_names_the_input_and_the_type() {
    let cases = [
        (
            error_of::<DisplayFromStr, u32>(r#""19.99""#),
            r#"invalid value: string "19.99", expected a u32 parsed from a string: invalid digit found in string"#,
        ),
        (
            error_of::<DisplayFromStr, i64>(r#""""#),
            r#"invalid value: string "", expected an i64 parsed from a string: cannot parse integer from empty string"#,
        ),
        (
            error_of::<DisplayFromStr, f64>(r#""one""#),
            r#"invalid value: string "one", expected an f64 parsed from a string: invalid float literal"#,
        ),
        (
            error_of::<DisplayFromStr, Ipv4Addr>(r#""10.0.0""#),
            r#"invalid value: string "10.0.0", expected an Ipv4Addr parsed from a string: invalid IPv4 address syntax"#,
        ),
        (
            error_of::<DisplayFromStr, Tagged<Ipv4Addr>>(r#""7""#),
            r#"invalid value: string "7", expected a Tagged<Ipv4Addr> parsed from a string: no tag"#,
        ),
        (
            error_of::<DisplayFromStr, bool>(r#""yes\"no""#),
            r#"invalid value: string "yes\"no", expected a bool parsed from a string: provided string was not `true` or `false`"#,
        ),
    ];
    for (message, expected) in cases {
        assert_eq!(message, expected);
    }
}

#[test]
fn long_inputs_are_cut_after_forty_characters() {
    let long = "9".repeat(45);
    assert_eq!(
        error_of::<DisplayFromStr, u8>(&format!("\"{long}\"")),
        format!(
            "invalid value: string \"{}...\", expected a u8 parsed from a string: \
             number too large to fit in target type",
            "9".repeat(40)
        )
    );
    // Cut at a character, not a byte.
    let wide = "é".repeat(41);
    assert_eq!(
        error_of::<DisplayFromStr, u8>(&format!("\"{wide}\"")),
        format!(
            "invalid value: string \"{}...\", expected a u8 parsed from a string: \
             invalid digit found in string",
            "é".repeat(40)
        )
    );
    // Forty characters are shown whole.
    let forty = "x".repeat(40);
    assert!(
        error_of::<DisplayFromStr, u8>(&format!("\"{forty}\"")).contains(&format!("\"{forty}\","))
    );
}

#[test]
fn none_as_empty_string_names_the_input_and_the_type() {
    assert_eq!(
        error_of::<NoneAsEmptyString, Option<u16>>(r#""8o""#),
        r#"invalid value: string "8o", expected a u16 parsed from a string: invalid digit found in string"#
    );
}

#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Profile {
    #[serde(with = "As::<NoneAsEmptyString>")]
    nickname: Option<String>,
}

#[test]
fn none_as_empty_string_reads_some_empty_back_as_none_in_every_format() {
    let empty = Profile {
        nickname: Some(String::new()),
    };
    let none = Profile { nickname: None };
    let json = serde_json::to_string(&empty).unwrap();
    assert_eq!(json, r#"{"nickname":""}"#);
    assert_eq!(serde_json::from_str::<Profile>(&json).unwrap(), none);
    let bytes = postcard::to_allocvec(&empty).unwrap();
    assert_eq!(postcard::from_bytes::<Profile>(&bytes).unwrap(), none);
    let mut cbor = Vec::new();
    ciborium::into_writer(&empty, &mut cbor).unwrap();
    assert_eq!(
        ciborium::from_reader::<Profile, _>(cbor.as_slice()).unwrap(),
        none
    );
    // The plain Option keeps the two apart.
    let plain: Option<String> = serde_json::from_str(r#""""#).unwrap();
    assert_eq!(plain, Some(String::new()));
}

#[test]
fn separated_names_the_element_that_failed() {
    let cases = [
        (
            error_of::<Separated<Comma>, Vec<u32>>(r#""1, 2""#),
            r#"element 2 of the separated string: invalid value: string " 2", expected a u32 parsed from a string: invalid digit found in string"#,
        ),
        (
            error_of::<Separated<Comma>, Vec<u32>>(r#""x""#),
            r#"element 1 of the separated string: invalid value: string "x", expected a u32 parsed from a string: invalid digit found in string"#,
        ),
        (
            error_of::<Separated<Comma, DisplayFromStr>, Vec<bool>>(r#""true,true,no""#),
            r#"element 3 of the separated string: invalid value: string "no", expected a bool parsed from a string: provided string was not `true` or `false`"#,
        ),
    ];
    for (message, expected) in cases {
        assert_eq!(message, expected);
    }
}

/// A string type that takes at most three characters.
#[derive(Debug)]
struct Code(String);

impl TryFrom<String> for Code {
    type Error = &'static str;
    fn try_from(text: String) -> Result<Self, Self::Error> {
        if text.chars().count() <= 3 {
            Ok(Code(text))
        } else {
            Err("a code has at most three characters")
        }
    }
}

#[test]
fn try_from_into_names_the_value_read_and_both_types() {
    let cases = [
        (
            error_of::<TryFromInto<u32>, u8>("300"),
            "invalid value: integer `300`, expected a u8 converted from a u32: \
             out of range integral type conversion attempted",
        ),
        (
            error_of::<TryFromInto<i64>, u16>("-2"),
            "invalid value: integer `-2`, expected a u16 converted from an i64: \
             out of range integral type conversion attempted",
        ),
        (
            error_of::<TryFromInto<String>, Code>(r#""abcd""#),
            "invalid value: string \"abcd\", expected a Code converted from a String: \
             a code has at most three characters",
        ),
    ];
    for (message, expected) in cases {
        assert_eq!(message, expected);
    }
    let long = "z".repeat(50);
    assert!(
        error_of::<TryFromInto<String>, Code>(&format!("\"{long}\""))
            .starts_with(&format!("invalid value: string \"{}...\"", "z".repeat(40)))
    );
    let mut de = serde_json::Deserializer::from_str(r#""abc""#);
    let code: Code = As::<TryFromInto<String>>::deserialize(&mut de).unwrap();
    assert_eq!(code.0, "abc");
}

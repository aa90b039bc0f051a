//! Adapters for input that is not always written the same way:
//! NumberOrString, BoolFromInt<Flexible>, BytesOrString in CBOR, and the
//! Flexible modes of Hex and Base64.

mod through_formats;

use std::fmt::{self, Debug, Display};
use std::marker::PhantomData;
use std::str::FromStr;

use quillon::formats::{Flexible, PreferNumber, PreferString};
use quillon::{BoolFromInt, BytesOrString, DeserializeAs, NumberOrString};
use serde::{Deserialize, Serialize};
use through_formats::{cbor_round_trip, from_json, from_value, json_round_trip, In, Out};

/// What `A` reads from the CBOR encoding of `wire`.
fn from_cbor<A, T>(wire: &impl Serialize) -> Result<T, String>
where
    A: for<'de> DeserializeAs<'de, T>,
{
    let mut bytes = Vec::new();
    ciborium::into_writer(wire, &mut bytes).unwrap();
    ciborium::from_reader::<In<T, A>, _>(bytes.as_slice())
        .map(|read| read.0)
        .map_err(|error| error.to_string())
}

/// An amount of cents, read from a number of cents or from text such as
/// "12.50".
#[derive(Debug, PartialEq, Serialize, Deserialize)]
#[serde(transparent)]
struct Cents(u64);

impl FromStr for Cents {
    type Err = String;

    fn from_str(text: &str) -> Result<Self, String> {
        let (units, cents) = text.split_once('.').ok_or("no decimal point")?;
        let units: u64 = units.parse().map_err(|_| "bad units")?;
        let cents: u64 = cents.parse().map_err(|_| "bad cents")?;
        Ok(Cents(units * 100 + cents))
    }
}

impl Display for Cents {
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(formatter, "{}.{:02}", self.0 / 100, self.0 % 100)
    }
}

#[test]
fn number_or_string_reads_either_form_and_writes_the_preferred_one() {
    type Number = NumberOrString<PreferNumber>;
    type Text = NumberOrString<PreferString>;
    json_round_trip::<Number, u64>(&u64::MAX, "18446744073709551615");
    json_round_trip::<Text, u64>(&u64::MAX, r#""18446744073709551615""#);
    json_round_trip::<NumberOrString, i8>(&-5, "-5");
    json_round_trip::<Text, f64>(&0.5, r#""0.5""#);
    json_round_trip::<Vec<Number>, Vec<Cents>>(&vec![Cents(1250)], "[1250]");
    json_round_trip::<Option<Text>, Option<Cents>>(&Some(Cents(1250)), r#""12.50""#);
    for (json, value) in [("7", 7u8), (r#""7""#, 7), ("255", 255)] {
        assert_eq!(from_json::<Number, u8>(json), Ok(value), "{json}");
    }
    assert_eq!(from_json::<Number, f32>("2"), Ok(2.0));
    assert_eq!(from_json::<Number, f64>(r#""1e3""#), Ok(1000.0));
    assert_eq!(from_json::<Number, Cents>(r#""12.50""#), Ok(Cents(1250)));
    assert_eq!(from_json::<Number, Cents>("1250"), Ok(Cents(1250)));
    assert_eq!(
        from_json::<Number, i128>(r#""-170141183460469231731687303715884105728""#),
        Ok(i128::MIN)
    );

    let cases = [
        ("300", "invalid value: integer `300`, expected u8"),
        ("-1", "invalid value: integer `-1`, expected u8"),
        ("1.5", "invalid type: floating point `1.5`, expected u8"),
        (
            r#""300""#,
            r#"invalid value: string "300", expected a u8 as a number or a string: number too large to fit in target type"#,
        ),
        (
            r#""""#,
            r#"invalid value: string "", expected a u8 as a number or a string: cannot parse integer from empty string"#,
        ),
        (
            "true",
            "invalid type: boolean `true`, expected a u8 as a number or a string",
        ),
        (
            "null",
            "invalid type: null, expected a u8 as a number or a string",
        ),
    ];
    for (json, message) in cases {
        assert_eq!(
            from_json::<Number, u8>(json),
            Err(message.to_owned()),
            "{json}"
        );
    }
    assert_eq!(
        from_json::<Number, Cents>(r#""12""#),
        Err(format!(
            r#"invalid value: string "12", expected a {} as a number or a string: no decimal point"#,
            std::any::type_name::<Cents>()
        ))
    );
}

#[test]
fn number_or_string_reads_both_forms_from_binary_self_describing_formats() {
    type Number = NumberOrString;
    assert_eq!(from_cbor::<Number, u32>(&"12"), Ok(12));
    assert_eq!(from_cbor::<Number, u32>(&12u8), Ok(12));
    assert_eq!(from_cbor::<Number, i64>(&-12i64), Ok(-12));
    assert_eq!(from_cbor::<Number, f64>(&"0.25"), Ok(0.25));
    assert_eq!(from_cbor::<Number, u128>(&u128::MAX), Ok(u128::MAX));
    cbor_round_trip::<Number, u64>(&u64::MAX);
    cbor_round_trip::<NumberOrString<PreferString>, u64>(&u64::MAX);
    cbor_round_trip::<NumberOrString<PreferString>, Cents>(&Cents(7));
    // postcard cannot say whether it holds a number or a string.
    let bytes = postcard::to_allocvec(&Out::<u32, Number>(&5, PhantomData)).unwrap();
    assert!(postcard::from_bytes::<In<u32, Number>>(&bytes).is_err());
}

#[test]
fn flexible_bool_from_int_also_reads_booleans_and_strings_in_text_formats() {
    type Lenient = BoolFromInt<Flexible>;
    let cases = [
        ("0", false),
        ("3", true),
        ("true", true),
        ("false", false),
        (r#""0""#, false),
        (r#""1""#, true),
        (r#""-2""#, true),
        (r#""true""#, true),
        (r#""false""#, false),
    ];
    for (json, value) in cases {
        assert_eq!(from_json::<Lenient, bool>(json), Ok(value), "{json}");
        let tree: serde_json::Value = serde_json::from_str(json).unwrap();
        assert_eq!(from_value::<Lenient, bool>(tree), Ok(value), "{json}");
    }
    let expected = "expected an integer, a boolean or a string holding one";
    for (json, unexpected) in [
        (r#""yes""#, r#"invalid value: string "yes""#),
        (r#""True""#, r#"invalid value: string "True""#),
        (r#""""#, r#"invalid value: string """#),
        ("1.0", "invalid type: floating point `1.0`"),
        ("[]", "invalid type: sequence"),
    ] {
        assert_eq!(
            from_json::<Lenient, bool>(json),
            Err(format!("{unexpected}, {expected}")),
            "{json}"
        );
    }
    // The strict mode still takes 0 and 1 only.
    assert_eq!(
        from_json::<BoolFromInt, bool>(r#""1""#),
        Err(r#"invalid type: string "1", expected 0 or 1"#.to_owned())
    );
    // Binary formats read the u8 written, postcard included.
    through_formats::postcard_round_trip_as::<Lenient, bool>(&true);
    cbor_round_trip::<Lenient, bool>(&false);
    assert_eq!(from_cbor::<Lenient, bool>(&7u8), Ok(true));
}

#[test]
fn bytes_or_string_reads_text_from_cbor_when_flexible() {
    assert_eq!(
        from_cbor::<BytesOrString<Flexible>, Vec<u8>>(&"hé"),
        Ok("hé".as_bytes().to_vec())
    );
    assert_eq!(
        from_cbor::<BytesOrString<Flexible>, [u8; 2]>(&serde_bytes_like(b"hi")),
        Ok(*b"hi")
    );
    assert_eq!(
        from_cbor::<BytesOrString<Flexible>, Vec<u8>>(&[1u8, 2]),
        Ok(vec![1, 2])
    );
    assert_eq!(
        from_cbor::<BytesOrString<Flexible>, Box<[u8]>>(&true),
        Err("Semantic(None, \"invalid type: boolean `true`, expected a string, bytes or a sequence of bytes\")".to_owned())
    );
    cbor_round_trip::<BytesOrString<Flexible>, Vec<u8>>(&vec![0, 255]);
    // The default mode asks CBOR for bytes, as Bytes does, and so refuses
    // text while reading everything else.
    assert!(from_cbor::<BytesOrString, Vec<u8>>(&"hi").is_err());
    assert_eq!(
        from_cbor::<BytesOrString, Vec<u8>>(&[1u8, 2]),
        Ok(vec![1, 2])
    );
    // Bytes asks CBOR for bytes, and so refuses text.
    assert!(from_cbor::<quillon::Bytes, Vec<u8>>(&"hi").is_err());
}

/// A value that serializes as bytes.
fn serde_bytes_like(bytes: &'static [u8]) -> impl Serialize {
    struct AsBytes(&'static [u8]);
    impl Serialize for AsBytes {
        fn serialize<S: serde::Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
            serializer.serialize_bytes(self.0)
        }
    }
    AsBytes(bytes)
}

#[cfg(feature = "hex")]
#[test]
fn flexible_hex_reads_an_optional_0x_prefix() {
    use quillon::{Hex, HexUpper};

    for json in [r#""0xcafe""#, r#""0XCAFE""#, r#""cafe""#] {
        assert_eq!(
            from_json::<Hex<Flexible>, Vec<u8>>(json),
            Ok(vec![0xca, 0xfe]),
            "{json}"
        );
        assert_eq!(
            from_json::<HexUpper<Flexible>, [u8; 2]>(json),
            Ok([0xca, 0xfe]),
            "{json}"
        );
    }
    assert_eq!(from_json::<Hex<Flexible>, Vec<u8>>(r#""0x""#), Ok(vec![]));
    json_round_trip::<Hex<Flexible>, Vec<u8>>(&vec![0xca, 0xfe], r#""cafe""#);
    json_round_trip::<HexUpper<Flexible>, Vec<u8>>(&vec![0xca, 0xfe], r#""CAFE""#);
    let expected = "expected hexadecimal text, with or without 0x";
    assert_eq!(
        from_json::<Hex<Flexible>, Vec<u8>>(r#""0xcafg""#),
        Err(format!(
            r#"invalid value: string "0xcafg", {expected} (invalid character 'g' at position 5)"#
        ))
    );
    assert_eq!(
        from_json::<Hex<Flexible>, Vec<u8>>(r#""0x0x00""#),
        Err(format!(
            r#"invalid value: string "0x0x00", {expected} (invalid character 'x' at position 3)"#
        ))
    );
    // Strict reads no prefix.
    assert_eq!(
        from_json::<Hex, Vec<u8>>(r#""0xca""#),
        Err(r#"invalid value: string "0xca", expected hexadecimal text (invalid character 'x' at position 1)"#.to_owned())
    );
    through_formats::postcard_round_trip_as::<Hex<Flexible>, Vec<u8>>(&vec![1, 2]);
    cbor_round_trip::<HexUpper<Flexible>, Vec<u8>>(&vec![1, 2]);
}

#[cfg(feature = "base64")]
#[test]
fn flexible_base64_reads_wrapped_text_with_or_without_padding() {
    use quillon::formats::{Padded, Standard, Unpadded, UrlSafe};
    use quillon::Base64;

    type Lenient = Base64<Standard, Padded, Flexible>;
    for json in [
        r#""aGVsbG8gd29ybGQ=""#,
        r#""aGVsbG8gd29ybGQ""#,
        r#""aGVsbG8g\nd29ybGQ=\n""#,
        r#""aGVs bG8g\r\nd29y\tbGQ""#,
        r#""\n aGVsbG8gd29ybGQ= \n""#,
    ] {
        assert_eq!(
            from_json::<Lenient, Vec<u8>>(json),
            Ok(b"hello world".to_vec()),
            "{json}"
        );
    }
    // Writing keeps the configured padding.
    json_round_trip::<Lenient, Vec<u8>>(&vec![0xfb, 0xff], r#""+/8=""#);
    json_round_trip::<Base64<UrlSafe, Unpadded, Flexible>, Vec<u8>>(&vec![0xfb, 0xff], r#""-_8""#);
    assert_eq!(
        from_json::<Base64<UrlSafe, Unpadded, Flexible>, Vec<u8>>(r#""-_8=""#),
        Ok(vec![0xfb, 0xff])
    );
    let cases = [
        (r#""aGVs\nbG8*""#, "(invalid character '*' at position 8)"),
        (
            r#""+/9=""#,
            "(the last character '9' at position 2 carries bits beyond the data)",
        ),
        (
            r#""\n\n+/9""#,
            "(the last character '9' at position 4 carries bits beyond the data)",
        ),
        (r#""-_8=""#, "(invalid character '-' at position 0)"),
        (r#""a""#, "(invalid length)"),
    ];
    for (json, reason) in cases {
        let text: String = serde_json::from_str(json).unwrap();
        assert_eq!(
            from_json::<Lenient, Vec<u8>>(json),
            Err(format!(
                "invalid value: string {text:?}, expected base64 text in the standard alphabet {reason}"
            )),
            "{json}"
        );
    }
    // Strict still refuses whitespace.
    assert!(from_json::<Base64, Vec<u8>>(r#""aGVsbG8g\nd29ybGQ=""#).is_err());
    through_formats::postcard_round_trip_as::<Lenient, Vec<u8>>(&vec![1, 2, 3]);
    cbor_round_trip::<Lenient, Vec<u8>>(&vec![1, 2, 3]);
    assert_eq!(
        through_formats::to_json::<Lenient, [u8; 1]>(&[0xfb]).as_deref(),
        Ok(r#""+w==""#)
    );
}

#[test]
fn the_new_adapters_and_markers_are_zero_sized_and_copyable() {
    fn check<T: Clone + Copy + Debug + Default>(name: &str) {
        assert_eq!(std::mem::size_of::<T>(), 0, "{name}");
        let value = T::default();
        let copy = value;
        assert_eq!(format!("{:?}", copy.clone()), name);
    }
    /// A parameter with none of the traits.
    struct Bare;
    check::<NumberOrString>("NumberOrString");
    check::<NumberOrString<Bare>>("NumberOrString");
    check::<quillon::AbsentOrNull<Bare>>("AbsentOrNull");
    #[cfg(feature = "text-time")]
    check::<quillon::Rfc3339>("Rfc3339");
    #[cfg(feature = "text-time")]
    check::<quillon::Iso8601>("Iso8601");
    check::<PreferNumber>("PreferNumber");
    check::<PreferString>("PreferString");
    #[cfg(feature = "humantime")]
    check::<quillon::HumanDuration>("HumanDuration");
    #[cfg(feature = "hex")]
    check::<quillon::Hex<Flexible>>("Hex");
    #[cfg(feature = "hex")]
    check::<quillon::HexUpper<Bare>>("HexUpper");
    #[cfg(feature = "base64")]
    check::<quillon::Base64<quillon::formats::UrlSafe, quillon::formats::Unpadded, Flexible>>(
        "Base64",
    );
}

#[test]
fn number_or_string_round_trips_sampled_numbers_in_both_forms() {
    let mut state = 0x2545_f491_4f6c_dd1du64;
    let mut next = move || {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        state
    };
    for _ in 0..5_000 {
        let whole = next() >> (next() % 64);
        let signed = next() as i64 >> (next() % 64);
        let float = f64::from_bits(next());
        let float = if float.is_finite() { float } else { 0.5 };
        json_round_trip::<NumberOrString<PreferString>, u64>(&whole, &format!("\"{whole}\""));
        json_round_trip::<NumberOrString, i64>(&signed, &signed.to_string());
        cbor_round_trip::<NumberOrString<PreferString>, i64>(&signed);
        cbor_round_trip::<NumberOrString, u64>(&whole);
        // Display and FromStr of f64 are exact inverses.
        cbor_round_trip::<NumberOrString<PreferString>, f64>(&float);
        assert_eq!(
            from_json::<NumberOrString, f64>(&format!("\"{float}\"")),
            Ok(float)
        );
    }
}

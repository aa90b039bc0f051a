//! Bytes, BytesOrString, Hex, HexUpper and Base64 on every buffer type: JSON
//! text, errors, and postcard round trips.

mod through_formats;

use std::borrow::Cow;
use std::fmt::Debug;
use std::marker::PhantomData;

use quillon::formats::Flexible;
use quillon::{Bytes, BytesOrString, DeserializeAs, SerializeAs};
use serde::{Deserialize, Serialize};
use serde_json::json;
use through_formats::{from_json, from_value, json_round_trip, postcard_round_trip_as};

/// Every buffer type holding `bytes`, written as `json` and read back.
#[track_caller]
fn every_buffer_round_trips<A>(bytes: [u8; 3], json: &str)
where
    A: SerializeAs<Vec<u8>> + for<'de> DeserializeAs<'de, Vec<u8>>,
    A: SerializeAs<Box<[u8]>> + for<'de> DeserializeAs<'de, Box<[u8]>>,
    A: SerializeAs<Cow<'static, [u8]>> + for<'de> DeserializeAs<'de, Cow<'static, [u8]>>,
    A: SerializeAs<[u8; 3]> + for<'de> DeserializeAs<'de, [u8; 3]>,
{
    json_round_trip::<A, _>(&bytes.to_vec(), json);
    json_round_trip::<A, _>(&Box::<[u8]>::from(bytes), json);
    json_round_trip::<A, _>(&Cow::<[u8]>::Owned(bytes.to_vec()), json);
    json_round_trip::<A, _>(&bytes, json);
    postcard_round_trip_as::<A, _>(&bytes.to_vec());
    postcard_round_trip_as::<A, _>(&Box::<[u8]>::from(bytes));
    postcard_round_trip_as::<A, _>(&Cow::<[u8]>::Owned(bytes.to_vec()));
    postcard_round_trip_as::<A, _>(&bytes);
    postcard_round_trip_as::<A, _>(&Vec::new());
}

/// The error reading `json` as a buffer of each type gives; all four must
/// agree except that arrays also check the length.
#[track_caller]
fn error_for_every_buffer<A>(json: &str, expected: &str)
where
    A: for<'de> DeserializeAs<'de, Vec<u8>>,
    A: for<'de> DeserializeAs<'de, Box<[u8]>>,
    A: for<'de> DeserializeAs<'de, Cow<'static, [u8]>>,
    A: for<'de> DeserializeAs<'de, [u8; 3]>,
{
    fn error<A: for<'de> DeserializeAs<'de, T>, T: Debug>(json: &str) -> String {
        from_json::<A, T>(json).unwrap_err()
    }
    assert_eq!(error::<A, Vec<u8>>(json), expected);
    assert_eq!(error::<A, Box<[u8]>>(json), expected);
    assert_eq!(error::<A, Cow<'static, [u8]>>(json), expected);
    assert_eq!(error::<A, [u8; 3]>(json), expected);
}

#[test]
fn bytes_round_trip_on_every_buffer_type() {
    every_buffer_round_trips::<Bytes>([0, 127, 255], "[0,127,255]");
    let bytes = [0, 127, 255];
    let json = "[0,127,255]";
    json_round_trip::<BytesOrString, _>(&bytes.to_vec(), json);
    json_round_trip::<BytesOrString, _>(&Box::<[u8]>::from(bytes), json);
    json_round_trip::<BytesOrString, _>(&Cow::<[u8]>::Owned(bytes.to_vec()), json);
    json_round_trip::<BytesOrString, _>(&bytes, json);
    // In a binary format the default mode asks for bytes, which postcard
    // reads; the Flexible mode asks what the format holds, which postcard
    // cannot say.
    postcard_round_trip_as::<BytesOrString, _>(&bytes);
    let written = postcard::to_allocvec(&through_formats::Out::<_, BytesOrString>(
        &bytes,
        PhantomData,
    ))
    .unwrap();
    assert!(
        postcard::from_bytes::<through_formats::In<[u8; 3], BytesOrString<Flexible>>>(&written)
            .is_err()
    );
}

#[test]
fn bytes_read_byte_strings_and_sequences_but_not_text() {
    // A byte string: what a format with a bytes type hands over.
    let bytes = serde::de::value::BytesDeserializer::<serde::de::value::Error>::new(b"ab");
    let read: Vec<u8> = <Bytes as DeserializeAs<Vec<u8>>>::deserialize_as(bytes).unwrap();
    assert_eq!(read, b"ab");
    assert_eq!(from_value::<Bytes, Vec<u8>>(json!([1, 2])), Ok(vec![1, 2]));
    // serde_json's text reader offers a string to a bytes reader as bytes; its
    // Value does not.
    assert_eq!(from_json::<Bytes, Vec<u8>>(r#""ab""#), Ok(b"ab".to_vec()));
    assert_eq!(
        from_value::<Bytes, Vec<u8>>(json!("ab")),
        Err(r#"invalid type: string "ab", expected bytes or a sequence of bytes"#.to_owned())
    );
    assert_eq!(
        from_value::<Bytes, Vec<u8>>(json!(7)),
        Err("invalid type: integer `7`, expected bytes or a sequence of bytes".to_owned())
    );
    error_for_every_buffer::<Bytes>("[1,256,3]", "invalid value: integer `256`, expected u8");
    error_for_every_buffer::<Bytes>("[1,-1,3]", "invalid value: integer `-1`, expected u8");
    error_for_every_buffer::<Bytes>(
        r#"{"a":1}"#,
        "invalid type: map, expected bytes or a sequence of bytes",
    );
}

#[test]
fn bytes_or_string_reads_text_as_its_utf8_bytes() {
    assert_eq!(
        from_value::<BytesOrString, Vec<u8>>(json!("hé")),
        Ok("hé".as_bytes().to_vec())
    );
    assert_eq!(
        from_json::<BytesOrString, Box<[u8]>>(r#""a\nb""#),
        Ok(Box::from(&b"a\nb"[..]))
    );
    assert_eq!(from_json::<BytesOrString, [u8; 3]>(r#""abc""#), Ok(*b"abc"));
    assert_eq!(
        from_value::<BytesOrString, Vec<u8>>(json!([104, 105])),
        Ok(b"hi".to_vec())
    );
    assert_eq!(
        from_value::<BytesOrString, Vec<u8>>(json!(true)),
        Err(
            "invalid type: boolean `true`, expected a string, bytes or a sequence of bytes"
                .to_owned()
        )
    );
}

#[test]
fn arrays_take_exactly_their_length() {
    assert_eq!(
        from_json::<Bytes, [u8; 3]>("[1,2]"),
        Err("invalid length 2, expected 3 bytes".to_owned())
    );
    assert_eq!(
        from_json::<Bytes, [u8; 1]>("[1,2]"),
        Err("invalid length 2, expected 1 byte".to_owned())
    );
    assert_eq!(
        from_json::<BytesOrString, [u8; 2]>(r#""abc""#),
        Err("invalid length 3, expected 2 bytes".to_owned())
    );
    assert_eq!(from_json::<Bytes, [u8; 0]>("[]"), Ok([]));
}

#[quillon::serde_as]
#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Blob {
    #[serde_as(as = "Bytes")]
    data: Vec<u8>,
    #[serde_as(as = "Option<Bytes>")]
    signature: Option<[u8; 2]>,
    #[serde_as(as = "Vec<BytesOrString>")]
    chunks: Vec<Box<[u8]>>,
}

#[test]
fn adapters_nest_inside_containers_under_serde_as() {
    let blob = Blob {
        data: vec![1, 2],
        signature: Some([9, 8]),
        chunks: vec![Box::from(&b"x"[..])],
    };
    let json = serde_json::to_string(&blob).unwrap();
    assert_eq!(json, r#"{"data":[1,2],"signature":[9,8],"chunks":[[120]]}"#);
    assert_eq!(serde_json::from_str::<Blob>(&json).unwrap(), blob);
    let bytes = postcard::to_allocvec(&blob).unwrap();
    assert_eq!(postcard::from_bytes::<Blob>(&bytes).unwrap(), blob);
    // Bytes go to postcard as one length and the raw bytes.
    assert_eq!(&bytes[..3], [2, 1, 2]);
}

#[cfg(feature = "hex")]
mod hex_text {
    use quillon::{Hex, HexUpper};

    use super::*;

    #[test]
    fn hex_writes_lowercase_and_reads_either_case() {
        every_buffer_round_trips::<Hex>([0x0a, 0xbc, 0xff], r#""0abcff""#);
        every_buffer_round_trips::<HexUpper>([0x0a, 0xbc, 0xff], r#""0ABCFF""#);
        assert_eq!(
            from_json::<Hex, Vec<u8>>(r#""0ABcfF""#),
            Ok(vec![0x0a, 0xbc, 0xff])
        );
        assert_eq!(
            from_json::<HexUpper, Vec<u8>>(r#""0abcff""#),
            Ok(vec![0x0a, 0xbc, 0xff])
        );
        assert_eq!(from_json::<Hex, Vec<u8>>(r#""""#), Ok(vec![]));
    }

    #[test]
    fn hex_errors_name_the_text_and_the_fault() {
        for adapter_error in [
            from_json::<Hex, Vec<u8>>(r#""0g""#),
            from_json::<HexUpper, Vec<u8>>(r#""0g""#),
        ] {
            assert_eq!(
                adapter_error,
                Err(r#"invalid value: string "0g", expected hexadecimal text (invalid character 'g' at position 1)"#.to_owned())
            );
        }
        error_for_every_buffer::<Hex>(
            r#""abc""#,
            r#"invalid value: string "abc", expected hexadecimal text (odd number of digits)"#,
        );
        error_for_every_buffer::<Hex>(
            "[1,2,3]",
            "invalid type: sequence, expected hexadecimal text",
        );
        assert_eq!(
            from_json::<Hex, [u8; 3]>(r#""abcd""#),
            Err("invalid length 2, expected 3 bytes".to_owned())
        );
    }
}

#[cfg(feature = "base64")]
mod base64_text {
    use quillon::formats::{Padded, Standard, Unpadded, UrlSafe};
    use quillon::Base64;

    use super::*;

    #[test]
    fn each_alphabet_and_padding_round_trips() {
        // 0xfb 0xff 0xbf uses both characters that differ between alphabets.
        every_buffer_round_trips::<Base64>([0xfb, 0xff, 0xbf], r#""+/+/""#);
        every_buffer_round_trips::<Base64<UrlSafe>>([0xfb, 0xff, 0xbf], r#""-_-_""#);
        json_round_trip::<Base64<Standard, Padded>, Vec<u8>>(&vec![0xfb, 0xff], r#""+/8=""#);
        json_round_trip::<Base64<Standard, Unpadded>, Vec<u8>>(&vec![0xfb, 0xff], r#""+/8""#);
        json_round_trip::<Base64<UrlSafe, Padded>, Vec<u8>>(&vec![0xfb], r#""-w==""#);
        json_round_trip::<Base64<UrlSafe, Unpadded>, [u8; 1]>(&[0xfb], r#""-w""#);
        json_round_trip::<Base64, Vec<u8>>(&b"hello".to_vec(), r#""aGVsbG8=""#);
        postcard_round_trip_as::<Base64<UrlSafe, Unpadded>, Vec<u8>>(&vec![0xfb, 0xff]);
    }

    #[test]
    fn reading_accepts_only_the_configured_form() {
        let cases: [(Result<Vec<u8>, String>, &str); 7] = [
            (
                from_json::<Base64, Vec<u8>>(r#""-_8=""#),
                r#"invalid value: string "-_8=", expected padded base64 text in the standard alphabet (invalid character '-' at position 0)"#,
            ),
            (
                from_json::<Base64<UrlSafe>, Vec<u8>>(r#""+/8=""#),
                r#"invalid value: string "+/8=", expected padded base64 text in the URL-safe alphabet (invalid character '+' at position 0)"#,
            ),
            (
                from_json::<Base64, Vec<u8>>(r#""+/8""#),
                r#"invalid value: string "+/8", expected padded base64 text in the standard alphabet (wrong padding)"#,
            ),
            (
                from_json::<Base64<Standard, Unpadded>, Vec<u8>>(r#""+/8=""#),
                r#"invalid value: string "+/8=", expected unpadded base64 text in the standard alphabet (wrong padding)"#,
            ),
            (
                from_json::<Base64, Vec<u8>>(r#""+/9=""#),
                r#"invalid value: string "+/9=", expected padded base64 text in the standard alphabet (the last character '9' at position 2 carries bits beyond the data)"#,
            ),
            (
                from_json::<Base64<Standard, Unpadded>, Vec<u8>>(r#""a""#),
                r#"invalid value: string "a", expected unpadded base64 text in the standard alphabet (invalid length)"#,
            ),
            (
                from_json::<Base64, Vec<u8>>("[1]"),
                "invalid type: sequence, expected padded base64 text in the standard alphabet",
            ),
        ];
        for (result, expected) in cases {
            assert_eq!(result, Err(expected.to_owned()));
        }
        assert_eq!(
            from_json::<Base64, [u8; 3]>(r#""+/8=""#),
            Err("invalid length 2, expected 3 bytes".to_owned())
        );
    }
}

//! The macros' generated code names items below `::quillon`. These tests spell
//! out such code by hand, so a missing or changed runtime item breaks here
//! rather than in every user's expansion.

use std::borrow::Cow;
use std::fmt;
use std::str::FromStr;

#[derive(Debug, PartialEq)]
struct Id(u32);

impl FromStr for Id {
    type Err = String;
    fn from_str(s: &str) -> Result<Self, String> {
        s.strip_prefix('#')
            .and_then(|digits| digits.parse().ok())
            .map(Id)
            .ok_or_else(|| format!("bad id {s:?}"))
    }
}

impl fmt::Display for Id {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "#{}", self.0)
    }
}

// What `#[derive(SerializeDisplay)]` writes for `Id`.
#[automatically_derived]
impl ::quillon::serde::Serialize for Id
where
    Self: ::quillon::__private__::Display,
{
    fn serialize<__S>(&self, serializer: __S) -> ::quillon::__private__::Result<__S::Ok, __S::Error>
    where
        __S: ::quillon::serde::Serializer,
    {
        serializer.collect_str(&self)
    }
}

// What `#[derive(DeserializeFromStr)]` writes for `Id`.
#[automatically_derived]
impl<'de> ::quillon::serde::Deserialize<'de> for Id
where
    Self: ::quillon::__private__::FromStr,
    <Self as ::quillon::__private__::FromStr>::Err: ::quillon::__private__::Display,
{
    fn deserialize<__D>(deserializer: __D) -> ::quillon::__private__::Result<Self, __D::Error>
    where
        __D: ::quillon::serde::Deserializer<'de>,
    {
        struct Helper<__S>(::quillon::__private__::PhantomData<__S>);
        impl<'de, __S> ::quillon::serde::de::Visitor<'de> for Helper<__S>
        where
            __S: ::quillon::__private__::FromStr,
            <__S as ::quillon::__private__::FromStr>::Err: ::quillon::__private__::Display,
        {
            type Value = __S;
            fn expecting(
                &self,
                formatter: &mut ::quillon::core::fmt::Formatter<'_>,
            ) -> ::quillon::core::fmt::Result {
                ::quillon::__private__::Display::fmt("a string", formatter)
            }
            fn visit_str<__E>(self, value: &str) -> ::quillon::__private__::Result<Self::Value, __E>
            where
                __E: ::quillon::serde::de::Error,
            {
                value
                    .parse::<Self::Value>()
                    .map_err(::quillon::serde::de::Error::custom)
            }
            fn visit_bytes<__E>(
                self,
                value: &[u8],
            ) -> ::quillon::__private__::Result<Self::Value, __E>
            where
                __E: ::quillon::serde::de::Error,
            {
                let utf8 = ::quillon::core::str::from_utf8(value)
                    .map_err(::quillon::serde::de::Error::custom)?;
                self.visit_str(utf8)
            }
        }
        deserializer.deserialize_str(Helper(::quillon::__private__::PhantomData))
    }
}

#[test]
fn string_conversion_impls_resolve_through_the_runtime_crate() {
    assert_eq!(serde_json::to_string(&Id(7)).unwrap(), r##""#7""##);
    assert_eq!(serde_json::from_str::<Id>(r##""#7""##).unwrap(), Id(7));
    assert_eq!(
        serde_json::from_str::<Id>(r#""7""#)
            .unwrap_err()
            .to_string(),
        "bad id \"7\" at line 1 column 3"
    );
    assert_eq!(
        serde_json::from_str::<Id>("7").unwrap_err().to_string(),
        "invalid type: integer `7`, expected a string at line 1 column 1"
    );
}

// What `#[serde_as]` writes for a struct whose fields use `_`, `BorrowCow`,
// an `Option` conversion and split directions.
#[derive(
    serde::Serialize,
    serde::Deserialize,
    Debug,
    PartialEq,
    ::quillon::__private_consume_serde_as_attributes,
)]
struct Rewritten<'a> {
    #[serde_as(r#as = "Vec<_>")]
    #[serde(with = ":: quillon :: As :: < Vec < :: quillon :: Same > >")]
    ids: Vec<Id>,
    #[serde_as(r#as = "BorrowCow")]
    #[serde(borrow)]
    #[serde(with = "::quillon::As::<::quillon::BorrowCow>")]
    name: Cow<'a, str>,
    #[serde_as(r#as = "Option<quillon::DisplayFromStr>")]
    #[serde(default)]
    #[serde(with = "::quillon::As::<Option<quillon::DisplayFromStr>>")]
    limit: Option<u8>,
    #[serde_as(deserialize_as = "quillon::DisplayFromStr", serialize_as = "_")]
    #[serde(deserialize_with = "::quillon::As::<quillon::DisplayFromStr>::deserialize")]
    #[serde(serialize_with = "::quillon::As::<::quillon::Same>::serialize")]
    count: u16,
}

#[test]
fn serde_as_attributes_resolve_through_the_runtime_crate() {
    let json = r##"{"ids":["#1","#2"],"name":"n","count":"3"}"##;
    let value: Rewritten = serde_json::from_str(json).unwrap();
    assert_eq!(value.ids, [Id(1), Id(2)]);
    assert!(matches!(value.name, Cow::Borrowed("n")));
    assert_eq!(value.limit, None);
    assert_eq!(value.count, 3);
    assert_eq!(
        serde_json::to_string(&value).unwrap(),
        r##"{"ids":["#1","#2"],"name":"n","limit":null,"count":3}"##
    );
}

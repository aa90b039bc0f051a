
enum E {
    A(
        #[cfg_attr(feature = "x", serialize_always)]
        #[serde(skip_serializing_if = "Option::is_none")]
        Option<u8>,
    ),
    B {
        #[cfg_attr(feature = "x", serialize_always)]
        #[serde(skip_serializing_if = "g")]
        a: Option<u8>,
        #[cfg_attr(feature = "x", serialize_always)]
        b: u8,
    },
}

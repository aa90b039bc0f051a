
struct S {
    #[cfg_attr(feature = "c", serde_as(as = "Vec<_>"), serde(with = "m"))]
    #[cfg_attr(feature = "d", serde_as())]
    #[cfg_attr(feature = "e", serde_as(as = "X", serialize_as = "Y"))]
    #[cfg_attr(feature = "f", serde_as(as = "X", deserialize_as = "Y"), serde(deserialize_with = "f"))]
    c: Vec<u8>,
    #[serde_as]
    #[serde_as(as = "_", as = "_", r#as = 1, serialize_as)]
    d: u8,
}

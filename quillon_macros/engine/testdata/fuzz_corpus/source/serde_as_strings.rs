crate = $("::q"), schemars = "true"
struct S { #[serde_as(as = "Vec<\x5F>")] a: Vec<u8>, #[serde_as(as = "[\u{5f}; 2]")] b: [u8; 2], #[serde_as(as = r#"HashMap<_, "x">"#)] c: M, #[serde_as(as = "Option<\
    _>", no_default)] d: Option<u8>, #[serde_as(deserialize_as = "fn(_) -> _", serialize_as = "&'a _")] e: u8, #[serde_as = "x"] f: u8, #[serde_as("lit", 1)] g: u8, #[serde(default = 1, with = b"x", borrow = "'a + 'b")] h: u8 }

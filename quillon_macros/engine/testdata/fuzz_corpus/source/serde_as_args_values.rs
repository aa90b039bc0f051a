crate = 1, schemars = "x", unknown
struct S { #[serde_as(as = "_")] a: u8 }

crate = = "x"
struct S { #[serde_as(as = "_")] a: u8 }

Option => #[serde(default)], _ => #[serde_as(as = "_")]
#[doc = "x"]
#[derive(=)]
#[derive(Serialize)]
struct S {
    #[serde_as(as = "Option<_>")]
    b: Option<u8>,
}

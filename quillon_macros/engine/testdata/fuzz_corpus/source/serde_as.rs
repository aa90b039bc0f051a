crate = "::my::quillon", schemars = true
#[derive(Serialize, Deserialize)]
struct S<'a> {
    #[serde_as(as = "Vec<(_, DisplayFromStr)>")]
    v: Vec<(u32, u64)>,
    #[serde_as(deserialize_as = "BorrowCow", serialize_as = "_")]
    #[serde(borrow)]
    c: Cow<'a, str>,
    #[serde_as(as = "Option<_>", no_default)]
    o: Option<u8>,
    #[serde(with = "x")]
    w: u8,
}

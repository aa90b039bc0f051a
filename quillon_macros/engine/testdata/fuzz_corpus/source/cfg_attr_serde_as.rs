crate = "::quillon"
#[derive(Serialize, Deserialize)]
struct S<'a> {
    #[cfg_attr(feature = "a", serde_as(as = "Option<DisplayFromStr>"))]
    #[cfg_attr(feature = "a", serde(rename = "x"))]
    #[serde(default)]
    a: Option<u32>,
    #[cfg_attr(all(unix, feature = "b"), cfg_attr(test, serde_as(deserialize_as = "BorrowCow", serialize_as = "_")), doc = "d",)]
    b: Cow<'a, str>,
    #[cfg_attr(feature = "c", serde_as(as = "Option<_>", no_default), serde(borrow))]
    #[cfg_attr(not(feature = "c"), serde_as(as = "Option<DisplayFromStr>"))]
    #[serde_as(deserialize_as = "Option<_>")]
    c: Option<u8>,
    #[cfg_attr(x, ,)]
    #[cfg_attr(, serde_as(as = "_"))]
    #[cfg_attr(y)]
    #[cfg_attr(z, 1 + 2, serde_as(as = "_"), serde_as)]
    #[cfg_attr = "q"]
    e: u8,
}

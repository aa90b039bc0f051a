
#[derive(Serialize)]
enum E {
    A {
        #[cfg_attr(feature = "always", serialize_always)]
        a: Option<u8>,
        #[cfg_attr(all(), cfg_attr(unix, serialize_always, doc = "x"), serialize_always)]
        #[cfg_attr(windows, serialize_always,)]
        b: Option<u8>,
        #[cfg_attr(feature = "x", serialize_always, allow(unused))]
        #[cfg_attr(feature = "y", serde(rename = "c"))]
        c: Option<u8>,
    },
    B(#[cfg_attr(test, serialize_always)] Option<u8>, #[cfg_attr(x, y)] Option<u8>),
}


#[derive(Serialize)]
/// A record.
pub struct S<'a, T: Clone = u8> where T: Default {
    a: Option<u8>,
    #[serialize_always]
    b: std::option::Option<&'a str>,
    #[serde(skip_serializing_if = "Vec::is_empty", rename = "c")]
    c: Option<Vec<T>>,
    pub(crate) d: ::core::option::Option<fn(u8) -> u8>,
}

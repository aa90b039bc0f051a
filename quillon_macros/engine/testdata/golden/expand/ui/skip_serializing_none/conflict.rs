use quillon::skip_serializing_none;

#[skip_serializing_none]
#[derive(serde::Serialize)]
struct Named {
    #[serialize_always]
    #[serde(skip_serializing_if = "Option::is_some")]
    a: Option<u8>,
}

#[skip_serializing_none]
#[derive(serde::Serialize)]
struct Tuple(
    #[serialize_always]
    #[serde(skip_serializing_if = "Option::is_some")]
    Option<u8>,
);

fn main() {}

// Item templates of the e2e tests' macro_rules! bodies, with their
// $metavariables, as quillon-expand reads them.

// from e2e/tests/syntax_corpus.rs, line 864
#[skip_serializing_none]
#[serde_as]
#[apply($ty => #[serde(default)])]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
#[repr(u8)]
enum $name {
    $($variant = $value,)*
    Carrying { value: $ty } = 200,
}

// from e2e/tests/syntax_corpus.rs, line 901
#[quillon::skip_serializing_none]
#[quillon::serde_as]
#[quillon::apply(<u8 as crate::Tr>::A => #[serde(rename = "assoc")])]
#[derive(Serialize)]
pub struct Paths {
    pub a: <u8 as $tr>::A,
    #[serde(rename = $rename)]
    pub b: Option<u8>,
    pub(in $vis_path) c: u8,
    #[$attr]
    pub d: Option<u8>,
}

// from e2e/tests/syntax_corpus.rs, line 914
#[quillon::skip_serializing_none]
#[derive(Clone, Copy)]
#[repr(u8)]
pub enum Qualified {
    N = <u8 as $tr>::N,
}
// from e2e/tests/macro_forwarding.rs, line 29
#[serde_as]
#[derive(Serialize)]
struct $name {
    #[serde_as($key)]
    value: u8,
}

// from e2e/tests/macro_forwarding.rs, line 42
#[apply($pattern => #[serde(rename = "renamed")])]
#[derive(Serialize)]
struct Matched {
    value: Option<String>,
}

// from e2e/tests/token_bridge.rs, line 34
#[skip_serializing_none]
#[derive(Serialize)]
struct $name {
    value: Option<$field_type>,
    array: [u8; $len],
}

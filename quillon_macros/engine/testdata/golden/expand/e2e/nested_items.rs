// Items that the e2e tests nest in modules (quillon-expand expands top-level
// items only), hoisted to the top level.

// from e2e/tests/syntax_corpus.rs, line 43
#[quillon::skip_serializing_none]
#[quillon::serde_as]
#[quillon::apply(_ => #[serde(default)])]
#[derive(Debug, Default, PartialEq, Serialize, Deserialize)]
pub struct Visible {
    pub public: Option<u8>,
    pub(crate) krate: Option<u8>,
    pub(super) sup: u8,
    pub(self) slf: Option<u8>,
    pub(in crate::outer) path: Option<String>,
    pub(in crate::outer::inner) own: u8,
    inherited: u8,
}

// from e2e/tests/syntax_corpus.rs, line 57
#[quillon::skip_serializing_none]
#[derive(Serialize)]
pub(crate) struct CrateUnit;

// from e2e/tests/syntax_corpus.rs, line 61
#[quillon::serde_as]
#[derive(Serialize)]
pub(super) struct SuperTuple(pub(super) u8, pub(in crate::outer) Option<u8>);

// from e2e/tests/syntax_corpus.rs, line 65
#[quillon::apply(Option<_> => #[serde(default)])]
#[derive(Serialize, Deserialize)]
pub(in crate::outer) enum PathEnum {
    A { x: Option<u8> },
}

// from e2e/tests/syntax_corpus.rs, line 71
#[quillon::skip_serializing_none]
#[derive(Serialize)]
pub(self) struct SelfBraces {}


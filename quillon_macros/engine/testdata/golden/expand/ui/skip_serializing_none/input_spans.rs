// Errors in the rewritten item point at the user's own tokens.
use quillon::skip_serializing_none;

#[skip_serializing_none]
#[derive(serde::Serialize)]
struct Spans {
    first: Option<Missing>,
    second: Vec<
        Option<AlsoMissing>,
    >,
}

fn main() {}

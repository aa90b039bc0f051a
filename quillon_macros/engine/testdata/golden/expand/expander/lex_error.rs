// A lex error ends the run: nothing is expanded.
#[skip_serializing_none]
struct S {
    a: Option<u8>,
}

const C: &str = "unterminated;

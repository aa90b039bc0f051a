//! Compile-fail cases: every `tests/ui/<macro>/<case>.rs` must fail to
//! compile with exactly the diagnostics in the `.stderr` file beside it.
//!
//! After changing a message on purpose, regenerate the snapshots with
//! `TRYBUILD=overwrite cargo test -p quillon-e2e --test ui` and review the diff.

#[test]
fn ui() {
    let cases = trybuild::TestCases::new();
    cases.compile_fail("tests/ui/**/*.rs");
}

//! The `macros` feature is the only way to the proc-macro crate: without it
//! the runtime crate builds no proc macro (and so no C++), for code that
//! names the adapters in serde's own attributes.

use std::path::Path;
use std::process::Command;

/// The packages of the runtime crate's build with `args` (normal and build
/// dependencies, proc macros included), one name per line.
fn packages(args: &[&str]) -> String {
    let manifest = Path::new(env!("CARGO_MANIFEST_DIR")).join("Cargo.toml");
    let cargo = std::env::var_os("CARGO").unwrap_or_else(|| "cargo".into());
    let output = Command::new(cargo)
        .args(["tree", "--quiet", "--manifest-path"])
        .arg(&manifest)
        .args(["-p", "quillon", "-e", "normal,build", "--prefix", "none"])
        .args(["--format", "{p}"])
        .args(args)
        .output()
        .expect("cargo runs");
    assert!(
        output.status.success(),
        "cargo tree {args:?} failed:\n{}",
        String::from_utf8_lossy(&output.stderr)
    );
    String::from_utf8(output.stdout).unwrap()
}

#[test]
fn only_the_macros_feature_brings_in_the_proc_macro_crate() {
    for features in ["std", "alloc", "std,hex,base64,json"] {
        let tree = packages(&["--no-default-features", "--features", features]);
        assert!(
            !tree.contains("quillon_macros") && !tree.contains("serde_derive"),
            "features {features} build a proc-macro crate:\n{tree}"
        );
    }
    assert!(packages(&[]).contains("quillon_macros"));
    assert!(
        packages(&["--no-default-features", "--features", "alloc,macros"])
            .contains("quillon_macros")
    );
}

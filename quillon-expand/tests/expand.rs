//! Runs the built `quillon-expand` on the README's example and on broken
//! input.

use std::io::Write;
use std::path::{Path, PathBuf};
use std::process::{Command, Output, Stdio};

const EXPANDER: &str = env!("CARGO_BIN_EXE_quillon-expand");

fn readme() -> String {
    let path = Path::new(env!("CARGO_MANIFEST_DIR")).join("../README.md");
    std::fs::read_to_string(&path).unwrap_or_else(|e| panic!("{}: {e}", path.display()))
}

/// The first ```rust block after the heading `heading` of the README.
fn rust_block_after(readme: &str, heading: &str) -> String {
    let section = &readme[readme
        .find(heading)
        .unwrap_or_else(|| panic!("README has no `{heading}`"))..];
    let start = section.find("```rust\n").expect("a rust block") + "```rust\n".len();
    let end = section[start..].find("```").expect("the block's end");
    section[start..start + end].to_string()
}

/// A file in the test's own temporary directory.
fn temp_file(name: &str, text: &str) -> PathBuf {
    let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("quillon-expand-tests");
    std::fs::create_dir_all(&dir).unwrap();
    let path = dir.join(name);
    std::fs::write(&path, text).unwrap();
    path
}

fn run(args: &[&str], stdin: &str, path_var: Option<&str>) -> Output {
    let mut command = Command::new(EXPANDER);
    command
        .args(args)
        .stdin(Stdio::piped())
        .stdout(Stdio::piped())
        .stderr(Stdio::piped());
    if let Some(path_var) = path_var {
        command.env("PATH", path_var);
    }
    let mut child = command.spawn().expect("run quillon-expand");
    child
        .stdin
        .take()
        .unwrap()
        .write_all(stdin.as_bytes())
        .unwrap();
    child.wait_with_output().unwrap()
}

fn stdout(output: &Output) -> String {
    assert!(
        output.status.success(),
        "{:?}: {}",
        output.status,
        String::from_utf8_lossy(&output.stderr)
    );
    String::from_utf8(output.stdout.clone()).unwrap()
}

/// What the engine writes for the README's struct, unformatted.
const EXPANDED_CONFIG: &str = "# [derive (Serialize , Deserialize)] \
# [derive (:: quillon :: __private_consume_serde_as_attributes)] struct Config { \
# [serde_as (r#as = \"Option<DisplayFromStr>\")] # [serde (default)] \
# [serde (with = \"::quillon::As::<Option<DisplayFromStr>>\")] \
# [serde (skip_serializing_if = \"Option::is_none\")] port : Option < u16 >, \
# [serde (skip_serializing_if = \"Option::is_none\")] name : Option < String >, }\n";

#[test]
fn expands_the_readme_example_from_a_file_and_from_stdin() {
    let example = rust_block_after(&readme(), "## Example");
    let file = temp_file("example.rs", &example);
    let from_file = stdout(&run(&["--no-format", file.to_str().unwrap()], "", None));
    let from_stdin = stdout(&run(&["--no-format", "-"], &example, None));
    let from_stdin_no_file = stdout(&run(&["--no-format"], &example, None));
    assert!(from_file.contains(EXPANDED_CONFIG), "{from_file}");
    assert_eq!(from_stdin, from_file);
    assert_eq!(from_stdin_no_file, from_file);
    // Without rustfmt on PATH the output is the same, unformatted.
    assert_eq!(stdout(&run(&["-"], &example, Some(""))), from_file);
}

#[test]
fn formatted_output_is_what_the_readme_shows() {
    let readme = readme();
    let example = rust_block_after(&readme, "## Example");
    let shown = rust_block_after(&readme, "## Seeing what the macros generate");
    let rustfmt_runs = Command::new("rustfmt")
        .arg("--version")
        .output()
        .is_ok_and(|output| output.status.success());
    if !rustfmt_runs {
        eprintln!("rustfmt is not available: the formatted output is not checked");
        return;
    }
    let formatted = stdout(&run(&["-"], &example, None));
    assert!(
        formatted.contains(&shown),
        "README shows\n{shown}\nquillon-expand prints\n{formatted}"
    );
}

#[test]
fn errors_and_usage() {
    let broken = temp_file(
        "broken.rs",
        "#[serde_as]\nstruct A {\n    #[serde_as(as = 5)]\n    a: u8,\n}\n",
    );
    let broken = broken.to_str().unwrap();
    let output = run(&[broken], "", None);
    assert_eq!(output.status.code(), Some(1));
    assert!(output.stdout.is_empty());
    let stderr = String::from_utf8_lossy(&output.stderr);
    assert!(
        stderr.starts_with(&format!("{broken}:3:")) && stderr.contains(": error: "),
        "{stderr}"
    );

    for args in [
        &["--bogus"][..],
        &["a.rs", "b.rs"],
        &["/nonexistent/quillon.rs"],
    ] {
        let output = run(args, "", None);
        assert_eq!(output.status.code(), Some(2), "{args:?}");
        assert!(output.stdout.is_empty(), "{args:?}");
        assert!(!output.stderr.is_empty(), "{args:?}");
    }
    let help = stdout(&run(&["--help"], "", None));
    assert!(help.starts_with("usage: quillon-expand [--no-format] [FILE | -]"));
}

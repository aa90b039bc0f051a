//! Builds `tests/no_std/lib.rs`, a `#![no_std]` crate, against quillon with
//! `default-features = false`.
//!
//! Cargo unifies features across one build: a no_std crate in this workspace
//! would get quillon's `std` feature back from the other members. So the
//! check builds a project of its own, generated under the test's scratch
//! directory, with its own target directory (reused by later runs) and the
//! workspace's lock file, so that it resolves to the same dependency versions.

use std::path::{Path, PathBuf};
use std::process::{Command, Stdio};
use std::time::{Duration, Instant};
use std::{fs, thread};

/// Generous for a cold build of the macro crate and serde on two cores.
const BUILD_TIMEOUT: Duration = Duration::from_secs(600);

fn project(scratch: &Path, runtime: &Path) -> PathBuf {
    let project = scratch.join("no_std_user");
    fs::create_dir_all(&project).unwrap();
    let source = runtime.join("tests/no_std/lib.rs");
    let manifest = format!(
        r#"[package]
name = "no_std_user"
version = "0.0.0"
edition = "2021"
publish = false

[lib]
path = {source:?}

[dependencies]
quillon = {{ path = {runtime:?}, default-features = false, features = ["alloc", "macros", "hex", "base64", "indexmap", "hashbrown", "smallvec"] }}
indexmap = {{ version = "2", default-features = false }}
hashbrown = {{ version = "0.17", default-features = false }}
smallvec = {{ version = "1.13", features = ["const_generics"] }}
serde = {{ version = "1", default-features = false, features = ["alloc", "derive"] }}

# Not a member of the repository's workspace.
[workspace]
"#,
        source = source.display().to_string(),
        runtime = runtime.display().to_string(),
    );
    fs::write(project.join("Cargo.toml"), manifest).unwrap();
    let workspace_lock = runtime.parent().unwrap().join("Cargo.lock");
    fs::copy(workspace_lock, project.join("Cargo.lock")).unwrap();
    project
}

#[test]
fn a_no_std_crate_builds_against_the_runtime_without_std() {
    let runtime = Path::new(env!("CARGO_MANIFEST_DIR"));
    let scratch = Path::new(env!("CARGO_TARGET_TMPDIR"));
    let project = project(scratch, runtime);
    let cargo = std::env::var_os("CARGO").unwrap_or_else(|| "cargo".into());
    let log_path = project.join("build.log");
    let log = fs::File::create(&log_path).unwrap();
    let mut build = Command::new(cargo)
        .arg("build")
        .arg("--quiet")
        .arg("--manifest-path")
        .arg(project.join("Cargo.toml"))
        .arg("--target-dir")
        .arg(scratch.join("no_std_target"))
        // The outer build's settings for this package do not apply here.
        .env_remove("CARGO_TARGET_DIR")
        .env_remove("CARGO_BUILD_TARGET_DIR")
        .stdin(Stdio::null())
        .stdout(log.try_clone().unwrap())
        .stderr(log)
        .spawn()
        .expect("cargo runs");
    let started = Instant::now();
    let status = loop {
        if let Some(status) = build.try_wait().unwrap() {
            break status;
        }
        if started.elapsed() > BUILD_TIMEOUT {
            build.kill().unwrap();
            build.wait().unwrap();
            panic!("the no_std build took over {BUILD_TIMEOUT:?}");
        }
        thread::sleep(Duration::from_millis(100));
    };
    let output = fs::read_to_string(&log_path).unwrap();
    assert!(
        status.success(),
        "the no_std build failed ({status}):\n{output}"
    );
    assert!(
        !output.contains("warning"),
        "the no_std build warned:\n{output}"
    );
}

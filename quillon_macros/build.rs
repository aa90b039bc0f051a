//! Compiles the C++ engine into a static library linked into the macro crate
//! (the build logic is in `build/engine.rs`, shared with `quillon-expand`).
//! The Rust side of the engine's tables is kept in `src/tables/`, checked
//! against the engine by `tests/tables.rs`.

#[path = "build/engine.rs"]
mod engine;

use std::env;
use std::path::PathBuf;

/// Optimisation level of the engine, as in `-O<level>`: the level whose
/// compile time in every cold build and expansion speed add up to the least
/// (bench/README.md has the measurements). For GCC and the compilers other
/// than Clang, `-Og`: `-O0` would cut a sixth of the compile and make the
/// engine's expansions 3.4 times as costly.
const OPT_LEVEL: &str = "g";

/// The level with Clang: its `-Og` is `-O1`, whose compile takes 3.6 times
/// as long as `-O0` (three seconds more in every cold build) to make the
/// engine's expansions a quarter as costly.
const CLANG_OPT_LEVEL: &str = "0";

/// Most unity files compiled at once (never more than Cargo's job count).
/// More split the code generation finer but parse the headers once more
/// each; bench/README.md has the measurements behind the limit.
const MAX_UNITS: usize = 4;

fn main() {
    let manifest_dir =
        PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-changed=build/engine.rs");
    let src = manifest_dir.join("engine").join("src");

    // A proc-macro library with a missing engine symbol would only fail when
    // the compiler loads it, with an unhelpful "can't find crate"; fail the
    // link instead.
    if env::var("CARGO_CFG_TARGET_OS").as_deref() == Ok("linux") {
        println!("cargo:rustc-link-arg=-Wl,--no-undefined");
    }

    engine::build(&engine::Engine {
        src: &src,
        opt_level: OPT_LEVEL,
        clang_opt_level: CLANG_OPT_LEVEL,
        gcc_flags: engine::GCC_FLAGS,
        max_units: MAX_UNITS,
        extra_sources: &[],
        defines: &[],
        library: "quillon_engine",
    });
}

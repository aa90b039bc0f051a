//! Compiles the C++ engine, the expander's command line
//! (`engine/src/tools/quillon_expand.cpp`) and what it reads back from an
//! expansion (`engine/src/tools/recognise.cpp`) with the macro crate's build
//! logic.

#[path = "../quillon_macros/build/engine.rs"]
mod engine;

use std::env;
use std::path::PathBuf;

/// Optimisation level and most unity files, as for the macro crate.
const OPT_LEVEL: &str = "g";
const CLANG_OPT_LEVEL: &str = "0";
const MAX_UNITS: usize = 4;

fn main() {
    let manifest_dir =
        PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let src = manifest_dir.join("../quillon_macros/engine/src");
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-changed=../quillon_macros/build/engine.rs");
    engine::build(&engine::Engine {
        src: &src,
        opt_level: OPT_LEVEL,
        clang_opt_level: CLANG_OPT_LEVEL,
        gcc_flags: engine::GCC_FLAGS,
        max_units: MAX_UNITS,
        // Their own translation units: their file-local names could clash
        // with the engine's in a unity file.
        extra_sources: &[
            src.join("tools").join("quillon_expand.cpp"),
            src.join("tools").join("recognise.cpp"),
            src.join("tools").join("expansion.cpp"),
        ],
        // `main` is the Rust side's.
        defines: &["QUILLON_EXPAND_NO_MAIN"],
        library: "quillon_expand_engine",
    });
}

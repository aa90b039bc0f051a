//! Compiles the C++ engine into a static library linked into the macro crate.
//!
//! The engine sources (every `.cpp` below `engine/src` except tests, tools and
//! test support) are grouped into a few unity files written to OUT_DIR, each
//! including a share of the sources, and the unity files are compiled in
//! parallel. One unity file parses the standard headers once instead of once
//! per source, which saves most of the work of a per-file build; a few of them
//! compiled side by side split the code generation, the larger half of the
//! remaining work. The README records the measurements behind this choice.

use std::fmt::Write as _;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::{env, fs, thread};

/// Directories directly below `engine/src` that hold no library code.
const EXCLUDED_DIRS: &[&str] = &["tools", "testing"];

/// Optimisation level of the engine, as in `-O<level>`. `g` compiles about
/// a second faster than `1` on two cores and keeps expansion well ahead of a
/// syn-based macro; `1` expands about twice as fast again and `2` buys
/// nothing over `1`; `0` makes expansion several times slower.
const OPT_LEVEL: &str = "g";

/// Most unity files compiled at once. More split the code generation finer
/// but parse the headers once more each.
const MAX_UNITS: usize = 8;

fn main() {
    let manifest_dir =
        PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let src = manifest_dir.join("engine").join("src");
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-changed={}", src.display());

    let sources = collect_sources(&src);
    assert!(
        !sources.is_empty(),
        "no engine sources found in {}",
        src.display()
    );

    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|jobs| jobs.parse::<usize>().ok())
        .or_else(|| thread::available_parallelism().ok().map(usize::from))
        .unwrap_or(1);
    let units = write_units(&sources, jobs.clamp(1, MAX_UNITS), &out_dir);

    // A proc-macro library with a missing engine symbol would only fail when
    // the compiler loads it, with an unhelpful "can't find crate"; fail the
    // link instead.
    if env::var("CARGO_CFG_TARGET_OS").as_deref() == Ok("linux") {
        println!("cargo:rustc-link-arg=-Wl,--no-undefined");
    }

    let mut build = cc::Build::new();
    build
        .cpp(true)
        .std("c++20")
        .include(&src)
        .opt_level_str(OPT_LEVEL)
        .debug(false)
        .warnings(false);
    let compiler = build.get_compiler();
    if compiler.is_like_msvc() {
        // The parallel driver below speaks the GCC/Clang command line only.
        build.files(&units).compile("quillon_engine");
        return;
    }
    let objects: Vec<PathBuf> = units.iter().map(|unit| unit.with_extension("o")).collect();
    let failures: Vec<String> = thread::scope(|scope| {
        let running: Vec<_> = units
            .iter()
            .zip(&objects)
            .map(|(unit, object)| {
                let mut command = compiler.to_command();
                command.arg("-c").arg(unit).arg("-o").arg(object);
                scope.spawn(move || run(command))
            })
            .collect();
        running
            .into_iter()
            .filter_map(|handle| handle.join().expect("compiler thread").err())
            .collect()
    });
    if !failures.is_empty() {
        for failure in &failures {
            eprintln!("{failure}");
        }
        panic!("the C++ engine failed to compile");
    }
    build.objects(&objects).compile("quillon_engine");
}

/// Runs one compiler command; on failure returns the command and its output.
fn run(mut command: Command) -> Result<(), String> {
    let output = command
        .output()
        .map_err(|e| format!("cannot run {command:?}: {e}"))?;
    if output.status.success() {
        return Ok(());
    }
    Err(format!(
        "{command:?} failed ({})\n{}{}",
        output.status,
        String::from_utf8_lossy(&output.stdout),
        String::from_utf8_lossy(&output.stderr)
    ))
}

/// Library sources below `src` in path order, skipping tests, fuzz targets,
/// tools and test support.
fn collect_sources(src: &Path) -> Vec<PathBuf> {
    let mut sources = Vec::new();
    let mut pending = vec![src.to_path_buf()];
    while let Some(dir) = pending.pop() {
        let entries =
            fs::read_dir(&dir).unwrap_or_else(|e| panic!("cannot read {}: {e}", dir.display()));
        for entry in entries {
            let path = entry.expect("directory entry").path();
            let name = path.file_name().and_then(|n| n.to_str()).unwrap_or("");
            if path.is_dir() {
                if !(dir == src && EXCLUDED_DIRS.contains(&name)) {
                    pending.push(path);
                }
            } else if name.ends_with(".cpp")
                && !name.ends_with("_test.cpp")
                && !name.ends_with("_fuzz.cpp")
                && name != "unity.cpp"
            {
                sources.push(path);
            }
        }
    }
    sources.sort();
    sources
}

/// Splits `sources` into at most `count` unity files of similar size (largest
/// source first into the smallest unit), each including its sources in path
/// order, and returns their paths.
fn write_units(sources: &[PathBuf], count: usize, out_dir: &Path) -> Vec<PathBuf> {
    let count = count.min(sources.len());
    let mut by_size: Vec<(u64, usize)> = sources
        .iter()
        .enumerate()
        .map(|(index, path)| (fs::metadata(path).map(|m| m.len()).unwrap_or(0), index))
        .collect();
    by_size.sort_by(|a, b| b.cmp(a));
    let mut load = vec![0u64; count];
    let mut members: Vec<Vec<usize>> = vec![Vec::new(); count];
    for (size, index) in by_size {
        let unit = (0..count)
            .min_by_key(|&unit| (load[unit], unit))
            .expect("at least one unit");
        load[unit] += size;
        members[unit].push(index);
    }
    members
        .iter_mut()
        .enumerate()
        .map(|(unit, indices)| {
            indices.sort_unstable();
            let mut text = String::from("// Generated by build.rs: a share of the engine sources in one translation unit.\n");
            for &index in indices.iter() {
                writeln!(text, "#include \"{}\"", escape_include(&sources[index])).unwrap();
            }
            let path = out_dir.join(format!("quillon_engine_unit{unit}.cpp"));
            write_if_changed(&path, &text);
            path
        })
        .collect()
}

/// A path as the body of a C string literal.
fn escape_include(path: &Path) -> String {
    let text = path.to_str().expect("engine source paths must be UTF-8");
    text.replace('\\', "\\\\").replace('"', "\\\"")
}

/// Rewrites `path` only when its contents change.
fn write_if_changed(path: &Path, text: &str) {
    if fs::read_to_string(path).ok().as_deref() != Some(text) {
        fs::write(path, text).unwrap_or_else(|e| panic!("cannot write {}: {e}", path.display()));
    }
}

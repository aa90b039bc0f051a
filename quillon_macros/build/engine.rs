//! Compiles the C++ engine with the host's C++ compiler.
//!
//! Shared by the build scripts of `quillon_macros` and `quillon-expand`
//! (each includes this file with `#[path]`). Both are built for the host: a
//! proc-macro crate always is, and the expander is a host tool. So the
//! compiler is the host's, found the way Cargo's own conventions name it:
//!
//! - `CXX_<host triple>` (also with `_` for `-`), `HOST_CXX`, `CXX`, else
//!   `c++`; the value may start with a wrapper (`ccache g++`);
//! - flags from `CXXFLAGS_<host triple>`, `HOST_CXXFLAGS` or `CXXFLAGS`,
//!   split at white space and placed after ours, so they can override them;
//! - the archiver from `AR_<host triple>`, `HOST_AR` or `AR`, else `ar`.
//!
//! The engine sources (every `.cpp` below `engine/src` that
//! `engine/library_sources.txt` does not exclude, the file CMake reads too:
//! tests, fuzz targets, tools and test support) are grouped into a few unity files
//! written to OUT_DIR, each including a share of the sources, compiled side
//! by side, and put into one static archive. One unity file parses the
//! standard headers once instead of once per source; a few of them compiled
//! at once split the code generation, the larger part of the work.
//!
//! There are as many unity files as job slots the script holds (at most the
//! caller's `max_units`), and never more compilers running than slots. A
//! build script runs in one of Cargo's slots; more are taken from Cargo's
//! jobserver (`CARGO_MAKEFLAGS`), only those free when the script starts
//! (it never waits for one), and given back as soon as the compilers are
//! done, also when the build fails. Without a jobserver it can read without
//! waiting (outside Cargo, or where an inherited pipe cannot be opened
//! anew), `NUM_JOBS` allows up to two. `QUILLON_BUILD_VERBOSE=1` prints the
//! slots and each compiler's start and end to the script's output
//! (`cargo build -vv` shows it).
//!
//! A failed compile prints the command line and the compiler's output, and
//! nothing else. Where the host compiler is MSVC, the `cc` crate drives it.
//!
//! This file is compiled in every cold build, unoptimised, before anything
//! of the engine can start, so it is written in plain loops over a few
//! types: each closure handed to an iterator adapter, each `Vec` of another
//! element type and each generic helper of the standard library (sorting,
//! number parsing, string patterns, joining) is code the compiler generates
//! anew here. The helpers at the end of the file do that work once.

use std::path::{Path, PathBuf};
use std::{env, fs};

/// What to build.
pub struct Engine<'a> {
    /// The engine's `src` directory, also the include directory.
    pub src: &'a Path,
    /// Optimisation level, as in `-O<level>` (`0`, `1`, `2`, `s`, `g`).
    pub opt_level: &'a str,
    /// The level where the compiler is Clang (or based on it), whose code
    /// generation costs differ from GCC's.
    pub clang_opt_level: &'a str,
    /// Flags after the level where the compiler is GCC (passes to leave out
    /// or add at that level); none where the environment's flags set a
    /// level of their own.
    pub gcc_flags: &'a [&'a str],
    /// Most unity files; fewer when Cargo's job count is lower.
    pub max_units: usize,
    /// Sources compiled as translation units of their own, after the engine.
    pub extra_sources: &'a [PathBuf],
    /// Preprocessor definitions (`NAME` or `NAME=VALUE`) for every unit.
    pub defines: &'a [&'a str],
    /// Name of the static archive, as in `lib<name>.a`.
    pub library: &'a str,
}

/// GCC's passes at `-Og`, changed for the engine: with these the one unit
/// compiles in 0.92 of the instructions, and no macro's engine instructions
/// per call rise by more than 0.02 % (inlining the functions called once
/// pays for the passes left out); bench/README.md has the measurements.
/// Only GCC gets them; the macro crate and the expander both pass these.
pub const GCC_FLAGS: &[&str] = &[
    "-finline-functions-called-once",
    "-fno-forward-propagate",
    "-fno-tree-ccp",
    "-fno-tree-copy-prop",
    "-fno-ipa-pure-const",
    "-fno-ipa-reference",
    "-fno-ipa-reference-addressable",
    "-fno-ipa-profile",
    "-fno-combine-stack-adjustments",
    "-fno-compare-elim",
    "-fno-defer-pop",
];

/// Builds `engine` and tells Cargo to link the archive and the C++ standard
/// library.
pub fn build(engine: &Engine) {
    println!("cargo:rerun-if-changed={}", engine.src.display());
    for source in engine.extra_sources {
        println!("cargo:rerun-if-changed={}", source.display());
    }
    let sources = collect_sources(engine.src);
    if sources.is_empty() {
        fail(&format!(
            "no engine sources found in {}",
            engine.src.display()
        ));
    }
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR is set by Cargo"));
    let jobs = match env::var("NUM_JOBS") {
        Ok(text) => parse_decimal(&text).unwrap_or(1).max(1),
        Err(_) => 1,
    };
    let wanted = jobs.min(engine.max_units).max(1);
    let flags = env::var("CARGO_MAKEFLAGS").unwrap_or_default();
    let slots = job_slots::Slots::take(
        job_slots::Server::parse(&flags),
        wanted,
        wanted.min(UNMANAGED_SLOTS),
    );
    if verbose() {
        eprintln!(
            "quillon build: NUM_JOBS {jobs}, CARGO_MAKEFLAGS `{flags}`: {} job slot(s): {}",
            slots.count(),
            slots.describe()
        );
    }
    let mut units = write_units(&sources, slots.count(), &out_dir);
    for source in engine.extra_sources {
        units.push(source.clone());
    }
    driver::compile(engine, &units, slots, &out_dir);
}

/// Most compilers run at once without a jobserver that shows how many of
/// `NUM_JOBS` other jobs are using.
const UNMANAGED_SLOTS: usize = 2;

/// Whether `QUILLON_BUILD_VERBOSE` asks for the slots and compiler runs.
fn verbose() -> bool {
    match env::var_os("QUILLON_BUILD_VERBOSE") {
        Some(value) => !value.is_empty() && value != "0",
        None => false,
    }
}

/// Cargo's job slots for the compilers: the one the build script runs in,
/// and as many more as Cargo's jobserver has free when asked.
///
/// The jobserver is a pipe or named FIFO holding one byte per free slot
/// besides the implicit one every process that Cargo starts has. Taking a
/// slot is reading a byte, giving it back is writing the byte back. Reading
/// here never waits: the pipe is opened anew, non-blocking, so that the
/// descriptor Cargo shares with every other job keeps its mode. A `Slots`
/// writes its bytes back when dropped, and `fail` unwinds so that it is.
pub mod job_slots {
    use super::{after_prefix, parse_decimal, words};
    use std::fs::File;
    use std::io::{self, Read, Write};
    use std::time::{Duration, Instant};

    /// Where a jobserver keeps its tokens, as `--jobserver-auth=` names it.
    #[derive(Debug, PartialEq, Eq)]
    pub enum Server<'a> {
        /// `R,W`: the read and write ends of a pipe this process inherited.
        Pipe { read: i32, write: i32 },
        /// `fifo:PATH`: a named FIFO.
        Fifo(&'a str),
    }

    impl<'a> Server<'a> {
        /// The jobserver named in Make-style flags (`CARGO_MAKEFLAGS`): the
        /// last `--jobserver-auth=` or older `--jobserver-fds=` option, as
        /// Make reads them. `None` when there is none, or one that is not
        /// understood.
        pub fn parse(flags: &'a str) -> Option<Server<'a>> {
            let mut last = None;
            for word in words(flags) {
                if let Some(value) = after_prefix(word, "--jobserver-auth=") {
                    last = Some(value);
                } else if let Some(value) = after_prefix(word, "--jobserver-fds=") {
                    last = Some(value);
                }
            }
            let value = last?;
            if let Some(path) = after_prefix(value, "fifo:") {
                return if path.is_empty() {
                    None
                } else {
                    Some(Server::Fifo(path))
                };
            }
            let (read, write) = value.split_once(',')?;
            Some(Server::Pipe {
                read: descriptor(read)?,
                write: descriptor(write)?,
            })
        }
    }

    /// A file descriptor written in decimal.
    fn descriptor(text: &str) -> Option<i32> {
        let value = parse_decimal(text)?;
        if value > i32::MAX as usize {
            return None;
        }
        Some(value as i32)
    }

    /// The slots held: the implicit one and the tokens taken.
    pub struct Slots {
        count: usize,
        /// The bytes taken and where they go back; empty when none were.
        tokens: Vec<u8>,
        give_back: Option<File>,
        /// Where the slots came from, for the verbose output.
        note: String,
    }

    impl Slots {
        /// Takes up to `wanted` slots in all, the implicit one included,
        /// without waiting. Without a jobserver, or one that cannot be read
        /// without waiting, holds `unmanaged` slots instead (at most
        /// `wanted`).
        pub fn take(server: Option<Server>, wanted: usize, unmanaged: usize) -> Slots {
            let wanted = wanted.max(1);
            let Some(server) = server else {
                return Slots::unmanaged(unmanaged, wanted, "no jobserver".to_string());
            };
            if wanted == 1 {
                return Slots::unmanaged(1, 1, "one wanted".to_string());
            }
            let (mut read, write) = match open(&server) {
                Ok(ends) => ends,
                Err(e) => {
                    let note = format!("jobserver {server:?} not usable: {e}");
                    return Slots::unmanaged(unmanaged, wanted, note);
                }
            };
            let mut tokens = Vec::new();
            let mut byte = [0u8; 1];
            let why = loop {
                if tokens.len() + 1 >= wanted {
                    break "as many as wanted".to_string();
                }
                match read.read(&mut byte) {
                    Ok(0) => break "the jobserver is closed".to_string(),
                    Ok(_) => tokens.push(byte[0]),
                    Err(e) if e.kind() == io::ErrorKind::Interrupted => {}
                    Err(e) if e.kind() == io::ErrorKind::WouldBlock => {
                        break "no more free".to_string()
                    }
                    Err(e) => break format!("reading it failed: {e}"),
                }
            };
            Slots {
                count: 1 + tokens.len(),
                note: format!("{} taken from jobserver {server:?}, {why}", tokens.len()),
                tokens,
                give_back: Some(write),
            }
        }

        /// `count` slots (at least one, at most `wanted`) held without a
        /// jobserver.
        fn unmanaged(count: usize, wanted: usize, note: String) -> Slots {
            Slots {
                count: count.clamp(1, wanted),
                tokens: Vec::new(),
                give_back: None,
                note,
            }
        }

        /// Slots held, the implicit one included.
        pub fn count(&self) -> usize {
            self.count
        }

        /// Where the slots came from.
        pub fn describe(&self) -> &str {
            &self.note
        }
    }

    impl Drop for Slots {
        fn drop(&mut self) {
            let Some(file) = self.give_back.as_mut() else {
                return;
            };
            // The pipe had room for these bytes a moment ago; should it be
            // full for a moment (it is open non-blocking), try again.
            let deadline = Instant::now() + Duration::from_secs(10);
            let mut rest = &self.tokens[..];
            while !rest.is_empty() {
                match file.write(rest) {
                    Ok(0) => break,
                    Ok(written) => rest = &rest[written..],
                    Err(e) if e.kind() == io::ErrorKind::Interrupted => {}
                    Err(e)
                        if e.kind() == io::ErrorKind::WouldBlock && Instant::now() < deadline =>
                    {
                        std::thread::sleep(Duration::from_millis(1));
                    }
                    Err(_) => break,
                }
            }
            if !rest.is_empty() {
                eprintln!(
                    "warning: quillon's build could not give {} job slot(s) back to Cargo",
                    rest.len()
                );
            }
        }
    }

    /// The `O_NONBLOCK` flag of `open(2)` where it is known.
    #[cfg(all(
        target_os = "linux",
        not(any(
            target_arch = "mips",
            target_arch = "mips64",
            target_arch = "sparc",
            target_arch = "sparc64"
        ))
    ))]
    const NON_BLOCKING: Option<i32> = Some(0o4000);
    #[cfg(any(
        target_os = "macos",
        target_os = "ios",
        target_os = "freebsd",
        target_os = "netbsd",
        target_os = "openbsd",
        target_os = "dragonfly"
    ))]
    const NON_BLOCKING: Option<i32> = Some(0x4);
    #[cfg(not(any(
        all(
            target_os = "linux",
            not(any(
                target_arch = "mips",
                target_arch = "mips64",
                target_arch = "sparc",
                target_arch = "sparc64"
            ))
        ),
        target_os = "macos",
        target_os = "ios",
        target_os = "freebsd",
        target_os = "netbsd",
        target_os = "openbsd",
        target_os = "dragonfly"
    )))]
    const NON_BLOCKING: Option<i32> = None;

    /// The jobserver's two ends, opened anew and non-blocking.
    #[cfg(unix)]
    fn open(server: &Server) -> Result<(File, File), String> {
        let Some(non_blocking) = NON_BLOCKING else {
            return Err("no non-blocking open known".to_string());
        };
        match server {
            // The read end first: a FIFO opened non-blocking for writing
            // needs a reader.
            Server::Fifo(path) => Ok((
                open_pipe(path, false, non_blocking)?,
                open_pipe(path, true, non_blocking)?,
            )),
            // Linux opens an inherited pipe anew through /proc, with a mode
            // of its own; elsewhere that path would share the descriptor's.
            Server::Pipe { read, write } if cfg!(target_os = "linux") => Ok((
                open_pipe(&format!("/proc/self/fd/{read}"), false, non_blocking)?,
                open_pipe(&format!("/proc/self/fd/{write}"), true, non_blocking)?,
            )),
            Server::Pipe { .. } => {
                Err("an inherited pipe cannot be opened anew on this host".to_string())
            }
        }
    }

    /// The FIFO at `path`, opened for reading or writing with `flags`.
    #[cfg(unix)]
    fn open_pipe(path: &str, write: bool, flags: i32) -> Result<File, String> {
        use std::fs::OpenOptions;
        use std::os::unix::fs::{FileTypeExt, OpenOptionsExt};
        match std::fs::metadata(path) {
            Ok(metadata) if metadata.file_type().is_fifo() => {}
            Ok(_) => return Err("not a pipe".to_string()),
            Err(e) => return Err(e.to_string()),
        }
        match OpenOptions::new()
            .read(!write)
            .write(write)
            .custom_flags(flags)
            .open(path)
        {
            Ok(file) => Ok(file),
            Err(e) => Err(e.to_string()),
        }
    }

    #[cfg(not(unix))]
    fn open(_server: &Server) -> Result<(File, File), String> {
        Err("no jobserver client on this host".to_string())
    }
}

/// MSVC: the `cc` crate knows its command line and environment.
#[cfg(target_env = "msvc")]
mod driver {
    use super::{job_slots::Slots, Engine};
    use std::path::{Path, PathBuf};

    /// `cc` takes its own share of Cargo's jobserver.
    pub fn compile(engine: &Engine, units: &[PathBuf], slots: Slots, _out_dir: &Path) {
        drop(slots);
        let mut build = cc::Build::new();
        build
            .cpp(true)
            .std("c++20")
            .include(engine.src)
            .opt_level_str(engine.opt_level)
            .debug(false)
            .warnings(false)
            .files(units);
        for define in engine.defines {
            let (name, value) = match define.split_once('=') {
                Some((name, value)) => (name, Some(value)),
                None => (*define, None),
            };
            build.define(name, value);
        }
        build.compile(engine.library);
    }
}

/// GCC, Clang and compilers that take their command line.
#[cfg(not(target_env = "msvc"))]
mod driver {
    use super::{fail, job_slots::Slots, verbose, words, write_if_changed, Engine};
    use std::env;
    use std::ffi::OsString;
    use std::fs::{self, File};
    use std::path::{Path, PathBuf};
    use std::process::{Child, Command};

    /// Compiles `units` with one compiler per slot at most, gives the slots
    /// back, then archives the objects and prints the link flags.
    pub fn compile(engine: &Engine, units: &[PathBuf], slots: Slots, out_dir: &Path) {
        let toolchain = Toolchain::from_env();
        // The optimisation level goes in at 1 once the probe has named the
        // compiler.
        let mut flags = vec![
            "-std=c++20".to_string(),
            format!("-I{}", engine.src.display()),
        ];
        // The objects end up in a shared library (the proc macro).
        if env::var("CARGO_CFG_TARGET_OS").as_deref() != Ok("windows") {
            flags.push("-fPIC".to_string());
        }
        flags.extend(engine.defines.iter().map(|define| format!("-D{define}")));
        flags.extend(toolchain.flags.iter().cloned());

        let mut objects = Vec::new();
        for unit in units {
            let stem = unit.file_stem().expect("source file name");
            objects.push(out_dir.join(stem).with_extension("o"));
        }
        let probe = out_dir.join("quillon_stdlib_probe.cpp");
        write_if_changed(&probe, STDLIB_PROBE);

        // The probe first, alone (it takes milliseconds): it names the
        // compiler family, which picks the level, and its standard library.
        let probe_command = toolchain.compiler_command(&flags, &["-E", "-P"], &probe);
        let probed = run_all(&mut [probe_command], 1, &out_dir.join("quillon_probe"));
        let probed = String::from_utf8_lossy(&probed[0]);
        let probed_value = |key: &str| probed_line_value(&probed, key);
        let stdlib = probed_value("quillon_cxx_stdlib ").unwrap_or_else(|| "stdc++".to_string());
        let family = probed_value("quillon_cxx_family ");
        let level = match family.as_deref() {
            Some("clang") => engine.clang_opt_level,
            _ => engine.opt_level,
        };
        let mut level_flags = format!("-O{level}");
        // The passes are chosen for the engine's level: a level given in the
        // environment's flags (which come later and win) drops them too.
        let level_from_env = toolchain.flags.iter().any(|flag| flag.starts_with("-O"));
        if family.as_deref() == Some("gcc") && !level_from_env {
            for flag in engine.gcc_flags {
                level_flags.push(' ');
                level_flags.push_str(flag);
            }
        }
        flags.splice(1..1, level_flags.split(' ').map(str::to_string));
        if verbose() {
            eprintln!("quillon build: {stdlib}, {level_flags}");
        }

        let mut commands = Vec::new();
        for (unit, object) in units.iter().zip(&objects) {
            let mut command = toolchain.compiler_command(&flags, &["-c"], unit);
            command.arg("-o").arg(object);
            commands.push(command);
        }
        run_all(
            &mut commands,
            slots.count(),
            &out_dir.join("quillon_compile"),
        );
        // The rest is quick and runs one command at a time.
        drop(slots);

        let archive = out_dir.join(format!("lib{}.a", engine.library));
        // `ar` adds to an existing archive; a stale member from a build with
        // more units would then be linked twice.
        if archive.exists() {
            if let Err(e) = fs::remove_file(&archive) {
                fail(&format!("cannot remove {}: {e}", archive.display()));
            }
        }
        let mut command = Command::new(&toolchain.archiver);
        command.arg("crs").arg(&archive);
        for object in &objects {
            command.arg(object);
        }
        run_all(&mut [command], 1, &out_dir.join("quillon_archive"));

        println!("cargo:rustc-link-search=native={}", out_dir.display());
        println!("cargo:rustc-link-lib=static={}", engine.library);
        // Rust links with the C compiler, which may not search the directory of
        // the C++ compiler's own standard library; name it when the compiler
        // knows it.
        let library_file = match env::var("CARGO_CFG_TARGET_OS").as_deref() {
            Ok("macos" | "ios") => format!("lib{stdlib}.dylib"),
            Ok("windows") => format!("lib{stdlib}.a"),
            _ => format!("lib{stdlib}.so"),
        };
        let mut command = toolchain.compiler_command(&flags, &[], Path::new(""));
        command.arg(format!("-print-file-name={library_file}"));
        if let Ok(output) = command.output() {
            let path = PathBuf::from(String::from_utf8_lossy(&output.stdout).trim());
            if output.status.success() && path.is_absolute() {
                if let Some(dir) = path.parent() {
                    println!("cargo:rustc-link-search=native={}", dir.display());
                }
            }
        }
        println!("cargo:rustc-link-lib=dylib={stdlib}");
    }

    /// The text after `key` on the first line of the probe's output that
    /// starts with it (after white space), trimmed.
    fn probed_line_value(probed: &str, key: &str) -> Option<String> {
        for line in probed.lines() {
            if let Some(value) = super::after_prefix(line.trim(), key) {
                return Some(value.trim().to_string());
            }
        }
        None
    }

    /// Preprocessed, names the C++ standard library the compiler uses, and
    /// Clang (Apple's and other compilers built on it define `__clang__`).
    const STDLIB_PROBE: &str = concat!(
        "#include <cstddef>\n",
        "#if defined(_LIBCPP_VERSION)\n",
        "quillon_cxx_stdlib c++\n",
        "#elif defined(__GLIBCXX__)\n",
        "quillon_cxx_stdlib stdc++\n",
        "#endif\n",
        "#if defined(__clang__)\n",
        "quillon_cxx_family clang\n",
        "#elif defined(__GNUC__) && !defined(__INTEL_COMPILER)\n",
        "quillon_cxx_family gcc\n",
        "#endif\n",
    );

    /// The host's C++ compiler and archiver, as the environment names them.
    struct Toolchain {
        /// The compiler, possibly after a wrapper, and the arguments written
        /// with it in the variable.
        compiler: Vec<String>,
        /// Extra compiler flags from the environment.
        flags: Vec<String>,
        archiver: OsString,
    }

    impl Toolchain {
        fn from_env() -> Toolchain {
            let mut compiler = Vec::new();
            if let Some(value) = host_var("CXX") {
                for word in words(&value.to_string_lossy()) {
                    compiler.push(word.to_string());
                }
            }
            if compiler.is_empty() {
                compiler.push("c++".to_string());
            }
            let mut flags = Vec::new();
            if let Some(value) = host_var("CXXFLAGS") {
                for word in words(&value.to_string_lossy()) {
                    flags.push(word.to_string());
                }
            }
            let archiver = match host_var("AR") {
                Some(value) if !value.is_empty() => value,
                _ => OsString::from("ar"),
            };
            Toolchain {
                compiler,
                flags,
                archiver,
            }
        }

        /// `<compiler> <flags> <mode> <input>`; no input when `input` is empty.
        fn compiler_command(&self, flags: &[String], mode: &[&str], input: &Path) -> Command {
            let mut command = Command::new(&self.compiler[0]);
            for word in &self.compiler[1..] {
                command.arg(word);
            }
            for flag in flags {
                command.arg(flag);
            }
            for word in mode {
                command.arg(word);
            }
            if !input.as_os_str().is_empty() {
                command.arg(input);
            }
            command
        }
    }

    /// The first of `<NAME>_<host>`, `<NAME>_<host with _>`, `HOST_<NAME>` and
    /// `<NAME>` that is set; each is watched for changes.
    fn host_var(name: &str) -> Option<OsString> {
        let host = env::var("HOST").unwrap_or_default();
        let mut host_underscored = String::with_capacity(host.len());
        for c in host.chars() {
            host_underscored.push(if c == '-' { '_' } else { c });
        }
        let names = [
            format!("{name}_{host}"),
            format!("{name}_{host_underscored}"),
            format!("HOST_{name}"),
            name.to_string(),
        ];
        let mut found = None;
        for candidate in &names {
            println!("cargo:rerun-if-env-changed={candidate}");
            if found.is_none() {
                found = env::var_os(candidate);
            }
        }
        found
    }

    /// Runs `commands` with at most `jobs` at once, in order of the list, and
    /// returns what each wrote to its standard output, in the same order.
    /// After a failure nothing new starts, and the build stops with the
    /// command line and output of each command that failed.
    ///
    /// The commands are waited for in the order they started, which wastes
    /// no slot when they are queued longest first. Their output goes to
    /// files named after `logs` (`<logs><index>.out` and `.err`), so that none
    /// waits on a full pipe meanwhile.
    fn run_all(commands: &mut [Command], jobs: usize, logs: &Path) -> Vec<Vec<u8>> {
        let jobs = jobs.max(1);
        let log_stem = match logs.file_name() {
            Some(name) => name.to_string_lossy().into_owned(),
            None => String::new(),
        };
        let mut index = 0;
        // In start order; the first is waited for next.
        let mut running: Vec<Running> = Vec::new();
        let mut stdouts = Vec::new();
        let mut failures = String::new();
        loop {
            while failures.is_empty() && running.len() < jobs && index < commands.len() {
                let log = logs.with_file_name(format!("{log_stem}{index}"));
                match Running::start(&mut commands[index], &log) {
                    Ok(job) => {
                        running.push(job);
                        if verbose() {
                            eprintln!(
                                "quillon build: started command {index}, {} of at most {jobs} running",
                                running.len(),
                            );
                        }
                    }
                    Err(failure) => add_failure(&mut failures, &failure),
                }
                index += 1;
            }
            if running.is_empty() {
                break;
            }
            let finished = running.remove(0).finish();
            if verbose() {
                eprintln!(
                    "quillon build: a command finished, {} running",
                    running.len()
                );
            }
            match finished {
                Ok(stdout) => stdouts.push(stdout),
                Err(failure) => add_failure(&mut failures, &failure),
            }
        }
        if !failures.is_empty() {
            fail(&failures);
        }
        stdouts
    }

    /// Appends `failure` to the failures reported so far, one a line.
    fn add_failure(failures: &mut String, failure: &str) {
        if !failures.is_empty() {
            failures.push('\n');
        }
        failures.push_str(failure);
    }

    /// A started command whose output goes to two files.
    struct Running {
        child: Child,
        line: String,
        stdout: PathBuf,
        stderr: PathBuf,
    }

    impl Running {
        fn start(command: &mut Command, log: &Path) -> Result<Running, String> {
            let line = command_line(command);
            let stdout = log.with_extension("out");
            let stderr = log.with_extension("err");
            command.stdout(create_log(&stdout)?);
            command.stderr(create_log(&stderr)?);
            match command.spawn() {
                Ok(child) => Ok(Running {
                    child,
                    line,
                    stdout,
                    stderr,
                }),
                Err(e) => Err(format!("cannot run `{line}`: {e}")),
            }
        }

        /// Waits for the command; returns its standard output, or on failure
        /// its command line and output.
        fn finish(mut self) -> Result<Vec<u8>, String> {
            let status = match self.child.wait() {
                Ok(status) => status,
                Err(e) => return Err(format!("cannot wait for `{}`: {e}", self.line)),
            };
            let stdout = fs::read(&self.stdout).unwrap_or_default();
            if status.success() {
                return Ok(stdout);
            }
            let stderr = fs::read(&self.stderr).unwrap_or_default();
            Err(format!(
                "`{}` failed ({status})\n{}{}",
                self.line,
                String::from_utf8_lossy(&stdout),
                String::from_utf8_lossy(&stderr)
            ))
        }
    }

    /// A new file for a command's output.
    fn create_log(path: &Path) -> Result<File, String> {
        match File::create(path) {
            Ok(file) => Ok(file),
            Err(e) => Err(format!("cannot write {}: {e}", path.display())),
        }
    }

    /// The program and arguments of `command`, quoted where they contain spaces.
    fn command_line(command: &Command) -> String {
        let mut line = String::new();
        push_word(&mut line, &command.get_program().to_string_lossy());
        for word in command.get_args() {
            line.push(' ');
            push_word(&mut line, &word.to_string_lossy());
        }
        line
    }

    /// Whether `text` contains white space.
    fn has_whitespace(text: &str) -> bool {
        for c in text.chars() {
            if c.is_whitespace() {
                return true;
            }
        }
        false
    }

    /// `word`, in single quotes when it is empty or contains white space.
    fn push_word(line: &mut String, word: &str) {
        if word.is_empty() || has_whitespace(word) {
            line.push('\'');
            line.push_str(word);
            line.push('\'');
        } else {
            line.push_str(word);
        }
    }
}

/// Prints `message` and ends the build script with a failure, without a
/// panic's message and backtrace hint. It unwinds rather than exits, so that
/// the job slots held go back to Cargo on the way out.
fn fail(message: &str) -> ! {
    eprintln!("error: {message}");
    eprintln!(
        "error: building quillon's C++ engine failed; it needs a C++20 compiler \
         (g++ 12 or clang 14 or later; CXX names it when it is not `c++`) and an \
         archiver (AR, when it is not `ar`)"
    );
    std::panic::resume_unwind(Box::new(()));
}

/// Library sources below `src` in path order: every `.cpp` file that the
/// rules of `library_sources.txt`, next to `src`, do not exclude.
pub(crate) fn collect_sources(src: &Path) -> Vec<PathBuf> {
    let rules_path = src.parent().unwrap_or(src).join("library_sources.txt");
    println!("cargo:rerun-if-changed={}", rules_path.display());
    let rules = match fs::read_to_string(&rules_path) {
        Ok(rules) => rules,
        Err(e) => fail(&format!("cannot read {}: {e}", rules_path.display())),
    };
    let exclusions = match SourceExclusions::parse(&rules) {
        Ok(exclusions) => exclusions,
        Err(line) => fail(&format!(
            "{}: cannot read the line `{line}`",
            rules_path.display()
        )),
    };
    let mut sources = Vec::new();
    let mut pending = vec![src.to_path_buf()];
    while let Some(dir) = pending.pop() {
        let entries = match fs::read_dir(&dir) {
            Ok(entries) => entries,
            Err(e) => fail(&format!("cannot read {}: {e}", dir.display())),
        };
        for entry in entries {
            let path = entry.expect("directory entry").path();
            let name = match path.file_name() {
                Some(name) => name.to_str().unwrap_or(""),
                None => "",
            };
            if path.is_dir() {
                if !(dir == src && is_listed(&exclusions.folders, name)) {
                    pending.push(path);
                }
            } else if before_suffix(name, ".cpp").is_some() && !exclusions.excludes_file(name) {
                sources.push(path);
            }
        }
    }
    sort_paths(&mut sources);
    sources
}

/// The lines of `library_sources.txt`: `<folder>/` excludes a folder directly
/// below `src`, `*<suffix>` every file whose name ends in `<suffix>`; `#`
/// starts a comment line.
pub(crate) struct SourceExclusions {
    pub(crate) folders: Vec<String>,
    pub(crate) suffixes: Vec<String>,
}

impl SourceExclusions {
    /// The rules of `text`, or the first line that is none.
    pub(crate) fn parse(text: &str) -> Result<SourceExclusions, &str> {
        let mut exclusions = SourceExclusions {
            folders: Vec::new(),
            suffixes: Vec::new(),
        };
        for line in text.lines() {
            let line = line.trim();
            if line.is_empty() || line.as_bytes()[0] == b'#' {
                continue;
            }
            if let Some(suffix) = after_prefix(line, "*") {
                if !suffix.is_empty() {
                    exclusions.suffixes.push(suffix.to_string());
                    continue;
                }
            }
            match before_suffix(line, "/") {
                Some(folder) if !folder.is_empty() && !has_byte(folder, b'/') => {
                    exclusions.folders.push(folder.to_string());
                }
                _ => return Err(line),
            }
        }
        Ok(exclusions)
    }

    /// Whether a file named `name` is excluded by its suffix.
    fn excludes_file(&self, name: &str) -> bool {
        for suffix in &self.suffixes {
            if before_suffix(name, suffix).is_some() {
                return true;
            }
        }
        false
    }
}

/// Whether `names` holds `name`.
fn is_listed(names: &[String], name: &str) -> bool {
    for listed in names {
        if listed == name {
            return true;
        }
    }
    false
}

/// Splits `sources` into at most `count` unity files of similar size (largest
/// source first into the smallest unit), each including its sources in path
/// order, and returns their paths, largest first.
pub(crate) fn write_units(sources: &[PathBuf], count: usize, out_dir: &Path) -> Vec<PathBuf> {
    let count = count.min(sources.len());
    let mut sizes = Vec::with_capacity(sources.len());
    let mut by_size = Vec::with_capacity(sources.len());
    // The unit of each source, set below.
    let mut unit_of = Vec::with_capacity(sources.len());
    for (index, path) in sources.iter().enumerate() {
        sizes.push(match fs::metadata(path) {
            Ok(metadata) => metadata.len(),
            Err(_) => 0,
        });
        by_size.push(index);
        unit_of.push(0);
    }
    // Largest first; of the same size, the later source first.
    sort_indices(&mut by_size, &|a, b| (sizes[a], a) > (sizes[b], b));
    let mut load = Vec::with_capacity(count);
    let mut order = Vec::with_capacity(count);
    for unit in 0..count {
        load.push(0u64);
        order.push(unit);
    }
    for &index in &by_size {
        // The least loaded unit; of those, the first.
        let mut unit = 0;
        for candidate in 1..count {
            if load[candidate] < load[unit] {
                unit = candidate;
            }
        }
        load[unit] += sizes[index];
        unit_of[index] = unit;
    }
    // Most loaded first; of the same load, the first unit first.
    sort_indices(&mut order, &|a, b| (load[a], b) > (load[b], a));
    let mut paths = Vec::with_capacity(count);
    for unit in order {
        let mut text = String::from(
            "// Generated by build.rs: a share of the engine sources in one translation unit.\n",
        );
        // The unit's sources in path order, the order of `sources`.
        for (index, source) in sources.iter().enumerate() {
            if unit_of[index] == unit {
                text.push_str("#include \"");
                push_escaped_include(&mut text, source);
                text.push_str("\"\n");
            }
        }
        let path = out_dir.join(format!("quillon_engine_unit{unit}.cpp"));
        write_if_changed(&path, &text);
        paths.push(path);
    }
    paths
}

/// Sorts `paths` in place, by insertion. The standard library's sorts are
/// generic code compiled anew for every element type and comparison: for
/// the few lists of a few dozen entries here they were a quarter of this
/// build script's own compile, which comes before everything else on the
/// build's critical path.
fn sort_paths(paths: &mut [PathBuf]) {
    for sorted in 1..paths.len() {
        let mut at = sorted;
        while at > 0 && paths[at] < paths[at - 1] {
            paths.swap(at, at - 1);
            at -= 1;
        }
    }
}

/// Sorts `indices` in place, by insertion, so that `before(a, b)` holds for
/// every `a` placed before `b`. The comparison is a trait object so that
/// every sort shares this one function.
fn sort_indices(indices: &mut [usize], before: &dyn Fn(usize, usize) -> bool) {
    for sorted in 1..indices.len() {
        let mut at = sorted;
        while at > 0 && before(indices[at], indices[at - 1]) {
            indices.swap(at, at - 1);
            at -= 1;
        }
    }
}

/// Appends `path` as the body of a C string literal.
fn push_escaped_include(text: &mut String, path: &Path) {
    let Some(path_text) = path.to_str() else {
        fail(&format!(
            "engine source path is not UTF-8: {}",
            path.display()
        ));
    };
    for c in path_text.chars() {
        if c == '\\' || c == '"' {
            text.push('\\');
        }
        text.push(c);
    }
}

/// Rewrites `path` only when its contents change.
fn write_if_changed(path: &Path, text: &str) {
    if let Ok(old) = fs::read_to_string(path) {
        if old == text {
            return;
        }
    }
    if let Err(e) = fs::write(path, text) {
        fail(&format!("cannot write {}: {e}", path.display()));
    }
}

/// The words of `text` between runs of white space, as Make and Cargo's C
/// conventions split a variable.
pub(crate) fn words(text: &str) -> Vec<&str> {
    let mut found = Vec::new();
    let mut start = None;
    for (at, c) in text.char_indices() {
        if c.is_whitespace() {
            if let Some(from) = start {
                found.push(&text[from..at]);
                start = None;
            }
        } else if start.is_none() {
            start = Some(at);
        }
    }
    if let Some(from) = start {
        found.push(&text[from..]);
    }
    found
}

/// `text` without `prefix`, when it starts with it.
pub(crate) fn after_prefix<'a>(text: &'a str, prefix: &str) -> Option<&'a str> {
    if text.len() >= prefix.len() && text.as_bytes()[..prefix.len()] == *prefix.as_bytes() {
        // Equal bytes: the prefix ends where one of `text`'s characters does.
        Some(&text[prefix.len()..])
    } else {
        None
    }
}

/// `text` without `suffix`, when it ends with it.
pub(crate) fn before_suffix<'a>(text: &'a str, suffix: &str) -> Option<&'a str> {
    let bytes = text.as_bytes();
    if bytes.len() >= suffix.len() && bytes[bytes.len() - suffix.len()..] == *suffix.as_bytes() {
        // Equal bytes: the suffix starts where one of `text`'s characters does.
        Some(&text[..text.len() - suffix.len()])
    } else {
        None
    }
}

/// Whether `text` contains `byte`.
fn has_byte(text: &str, byte: u8) -> bool {
    for &each in text.as_bytes() {
        if each == byte {
            return true;
        }
    }
    false
}

/// A count written in decimal with an optional `+`, as `usize`'s `FromStr`
/// reads it; `None` for anything else or what does not fit.
pub(crate) fn parse_decimal(text: &str) -> Option<usize> {
    let digits = after_prefix(text, "+").unwrap_or(text);
    if digits.is_empty() {
        return None;
    }
    let mut value: usize = 0;
    for &byte in digits.as_bytes() {
        if !byte.is_ascii_digit() {
            return None;
        }
        value = value
            .checked_mul(10)?
            .checked_add(usize::from(byte - b'0'))?;
    }
    Some(value)
}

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

use std::cmp::Reverse;
use std::fmt::Write as _;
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
    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|jobs| jobs.parse::<usize>().ok())
        .unwrap_or(1)
        .max(1);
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
    units.extend(engine.extra_sources.iter().cloned());
    driver::compile(engine, &units, slots, &out_dir);
}

/// Most compilers run at once without a jobserver that shows how many of
/// `NUM_JOBS` other jobs are using.
const UNMANAGED_SLOTS: usize = 2;

/// Whether `QUILLON_BUILD_VERBOSE` asks for the slots and compiler runs.
fn verbose() -> bool {
    env::var_os("QUILLON_BUILD_VERBOSE").map_or(false, |value| !value.is_empty() && value != "0")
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
            let value = flags
                .split_whitespace()
                .filter_map(|word| {
                    word.strip_prefix("--jobserver-auth=")
                        .or_else(|| word.strip_prefix("--jobserver-fds="))
                })
                .next_back()?;
            if let Some(path) = value.strip_prefix("fifo:") {
                return if path.is_empty() {
                    None
                } else {
                    Some(Server::Fifo(path))
                };
            }
            let (read, write) = value.split_once(',')?;
            let read = read.parse::<i32>().ok().filter(|fd| *fd >= 0)?;
            let write = write.parse::<i32>().ok().filter(|fd| *fd >= 0)?;
            Some(Server::Pipe { read, write })
        }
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
            let unmanaged = |note: String| Slots {
                count: unmanaged.clamp(1, wanted),
                tokens: Vec::new(),
                give_back: None,
                note,
            };
            let Some(server) = server else {
                return unmanaged("no jobserver".to_string());
            };
            if wanted == 1 {
                return Slots {
                    count: 1,
                    tokens: Vec::new(),
                    give_back: None,
                    note: "one wanted".to_string(),
                };
            }
            let (mut read, write) = match open(&server) {
                Ok(ends) => ends,
                Err(e) => return unmanaged(format!("jobserver {server:?} not usable: {e}")),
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
    fn open(server: &Server) -> io::Result<(File, File)> {
        use std::fs::OpenOptions;
        use std::os::unix::fs::{FileTypeExt, OpenOptionsExt};
        let unsupported = |what: &str| io::Error::new(io::ErrorKind::Other, what.to_string());
        let non_blocking = NON_BLOCKING.ok_or_else(|| unsupported("no non-blocking open known"))?;
        let open_pipe = |path: &str, write: bool| -> io::Result<File> {
            if !std::fs::metadata(path)?.file_type().is_fifo() {
                return Err(unsupported("not a pipe"));
            }
            OpenOptions::new()
                .read(!write)
                .write(write)
                .custom_flags(non_blocking)
                .open(path)
        };
        match server {
            // The read end first: a FIFO opened non-blocking for writing
            // needs a reader.
            Server::Fifo(path) => Ok((open_pipe(path, false)?, open_pipe(path, true)?)),
            // Linux opens an inherited pipe anew through /proc, with a mode
            // of its own; elsewhere that path would share the descriptor's.
            Server::Pipe { read, write } if cfg!(target_os = "linux") => Ok((
                open_pipe(&format!("/proc/self/fd/{read}"), false)?,
                open_pipe(&format!("/proc/self/fd/{write}"), true)?,
            )),
            Server::Pipe { .. } => Err(unsupported(
                "an inherited pipe cannot be opened anew on this host",
            )),
        }
    }

    #[cfg(not(unix))]
    fn open(_server: &Server) -> io::Result<(File, File)> {
        Err(io::Error::new(
            io::ErrorKind::Other,
            "no jobserver client on this host",
        ))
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
    use super::{fail, job_slots::Slots, verbose, write_if_changed, Engine};
    use std::collections::VecDeque;
    use std::env;
    use std::ffi::OsString;
    use std::fmt::Write as _;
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

        let objects: Vec<PathBuf> = units
            .iter()
            .map(|unit| {
                let stem = unit.file_stem().expect("source file name");
                out_dir.join(stem).with_extension("o")
            })
            .collect();
        let probe = out_dir.join("quillon_stdlib_probe.cpp");
        write_if_changed(&probe, STDLIB_PROBE);

        // The probe first, alone (it takes milliseconds): it names the
        // compiler family, which picks the level, and its standard library.
        let probe_command = toolchain.compiler_command(&flags, &["-E", "-P"], &probe);
        let probed = run_all(vec![probe_command], 1, &out_dir.join("quillon_probe"));
        let probed = String::from_utf8_lossy(&probed[0]);
        let probed_value = |key: &str| {
            probed
                .lines()
                .find_map(|line| line.trim().strip_prefix(key))
                .map(|value| value.trim().to_string())
        };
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
        run_all(commands, slots.count(), &out_dir.join("quillon_compile"));
        // The rest is quick and runs one command at a time.
        drop(slots);

        let archive = out_dir.join(format!("lib{}.a", engine.library));
        // `ar` adds to an existing archive; a stale member from a build with
        // more units would then be linked twice.
        if archive.exists() {
            fs::remove_file(&archive)
                .unwrap_or_else(|e| fail(&format!("cannot remove {}: {e}", archive.display())));
        }
        let mut command = Command::new(&toolchain.archiver);
        command.arg("crs").arg(&archive).args(&objects);
        run_all(vec![command], 1, &out_dir.join("quillon_archive"));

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
        compiler: Vec<OsString>,
        /// Extra compiler flags from the environment.
        flags: Vec<String>,
        archiver: OsString,
    }

    impl Toolchain {
        fn from_env() -> Toolchain {
            let compiler = host_var("CXX")
                .map(|value| {
                    split_words(&value.to_string_lossy())
                        .into_iter()
                        .map(OsString::from)
                        .collect::<Vec<_>>()
                })
                .filter(|words| !words.is_empty())
                .unwrap_or_else(|| vec![OsString::from("c++")]);
            let flags = host_var("CXXFLAGS")
                .map(|value| split_words(&value.to_string_lossy()))
                .unwrap_or_default();
            let archiver = host_var("AR")
                .filter(|value| !value.is_empty())
                .unwrap_or_else(|| OsString::from("ar"));
            Toolchain {
                compiler,
                flags,
                archiver,
            }
        }

        /// `<compiler> <flags> <mode> <input>`; no input when `input` is empty.
        fn compiler_command(&self, flags: &[String], mode: &[&str], input: &Path) -> Command {
            let mut command = Command::new(&self.compiler[0]);
            command.args(&self.compiler[1..]).args(flags).args(mode);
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
        let names = [
            format!("{name}_{host}"),
            format!("{name}_{}", host.replace('-', "_")),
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

    /// Splits at white space, as Make and Cargo's C conventions do.
    fn split_words(text: &str) -> Vec<String> {
        text.split_whitespace().map(str::to_string).collect()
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
    fn run_all(commands: Vec<Command>, jobs: usize, logs: &Path) -> Vec<Vec<u8>> {
        let mut pending = commands.into_iter().enumerate();
        let mut running = VecDeque::new();
        let mut stdouts = Vec::new();
        let mut failures = Vec::new();
        loop {
            while failures.is_empty() && running.len() < jobs.max(1) {
                let Some((index, command)) = pending.next() else {
                    break;
                };
                let log = logs.with_file_name(format!(
                    "{}{index}",
                    logs.file_name().unwrap().to_string_lossy()
                ));
                match Running::start(command, &log) {
                    Ok(job) => {
                        running.push_back(job);
                        if verbose() {
                            eprintln!(
                                "quillon build: started command {index}, {} of at most {} running",
                                running.len(),
                                jobs.max(1)
                            );
                        }
                    }
                    Err(failure) => failures.push(failure),
                }
            }
            let Some(job) = running.pop_front() else {
                break;
            };
            let finished = job.finish();
            if verbose() {
                eprintln!(
                    "quillon build: a command finished, {} running",
                    running.len()
                );
            }
            match finished {
                Ok(stdout) => stdouts.push(stdout),
                Err(failure) => failures.push(failure),
            }
        }
        if !failures.is_empty() {
            fail(&failures.join("\n"));
        }
        stdouts
    }

    /// A started command whose output goes to two files.
    struct Running {
        child: Child,
        line: String,
        stdout: PathBuf,
        stderr: PathBuf,
    }

    impl Running {
        fn start(mut command: Command, log: &Path) -> Result<Running, String> {
            let line = command_line(&command);
            let stdout = log.with_extension("out");
            let stderr = log.with_extension("err");
            let create = |path: &Path| {
                File::create(path).map_err(|e| format!("cannot write {}: {e}", path.display()))
            };
            command.stdout(create(&stdout)?).stderr(create(&stderr)?);
            let child = command
                .spawn()
                .map_err(|e| format!("cannot run `{line}`: {e}"))?;
            Ok(Running {
                child,
                line,
                stdout,
                stderr,
            })
        }

        /// Waits for the command; returns its standard output, or on failure
        /// its command line and output.
        fn finish(mut self) -> Result<Vec<u8>, String> {
            let status = self
                .child
                .wait()
                .map_err(|e| format!("cannot wait for `{}`: {e}", self.line))?;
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

    /// The program and arguments of `command`, quoted where they contain spaces.
    fn command_line(command: &Command) -> String {
        let mut line = String::new();
        let words = std::iter::once(command.get_program()).chain(command.get_args());
        for (index, word) in words.enumerate() {
            if index > 0 {
                line.push(' ');
            }
            let word = word.to_string_lossy();
            if word.is_empty() || word.contains(char::is_whitespace) {
                write!(line, "'{word}'").unwrap();
            } else {
                line.push_str(&word);
            }
        }
        line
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
fn collect_sources(src: &Path) -> Vec<PathBuf> {
    let rules_path = src.parent().unwrap_or(src).join("library_sources.txt");
    println!("cargo:rerun-if-changed={}", rules_path.display());
    let rules = fs::read_to_string(&rules_path)
        .unwrap_or_else(|e| fail(&format!("cannot read {}: {e}", rules_path.display())));
    let exclusions = SourceExclusions::parse(&rules).unwrap_or_else(|line| {
        fail(&format!(
            "{}: cannot read the line `{line}`",
            rules_path.display()
        ))
    });
    let mut sources = Vec::new();
    let mut pending = vec![src.to_path_buf()];
    while let Some(dir) = pending.pop() {
        let entries = fs::read_dir(&dir)
            .unwrap_or_else(|e| fail(&format!("cannot read {}: {e}", dir.display())));
        for entry in entries {
            let path = entry.expect("directory entry").path();
            let name = path.file_name().and_then(|n| n.to_str()).unwrap_or("");
            if path.is_dir() {
                if !(dir == src && exclusions.folders.iter().any(|folder| folder == name)) {
                    pending.push(path);
                }
            } else if name.ends_with(".cpp")
                && !exclusions
                    .suffixes
                    .iter()
                    .any(|suffix| name.ends_with(suffix.as_str()))
            {
                sources.push(path);
            }
        }
    }
    sort_short(&mut sources);
    sources
}

/// The lines of `library_sources.txt`: `<folder>/` excludes a folder directly
/// below `src`, `*<suffix>` every file whose name ends in `<suffix>`; `#`
/// starts a comment line.
struct SourceExclusions {
    folders: Vec<String>,
    suffixes: Vec<String>,
}

impl SourceExclusions {
    /// The rules of `text`, or the first line that is none.
    fn parse(text: &str) -> Result<SourceExclusions, &str> {
        let mut exclusions = SourceExclusions {
            folders: Vec::new(),
            suffixes: Vec::new(),
        };
        for line in text.lines().map(str::trim) {
            if line.is_empty() || line.starts_with('#') {
                continue;
            }
            if let Some(suffix) = line.strip_prefix('*').filter(|s| !s.is_empty()) {
                exclusions.suffixes.push(suffix.to_string());
            } else if let Some(folder) = line
                .strip_suffix('/')
                .filter(|f| !f.is_empty() && !f.contains('/'))
            {
                exclusions.folders.push(folder.to_string());
            } else {
                return Err(line);
            }
        }
        Ok(exclusions)
    }
}

/// Splits `sources` into at most `count` unity files of similar size (largest
/// source first into the smallest unit), each including its sources in path
/// order, and returns their paths, largest first.
fn write_units(sources: &[PathBuf], count: usize, out_dir: &Path) -> Vec<PathBuf> {
    let count = count.min(sources.len());
    let mut by_size: Vec<(Reverse<u64>, Reverse<usize>)> = sources
        .iter()
        .enumerate()
        .map(|(index, path)| {
            let size = fs::metadata(path).map(|m| m.len()).unwrap_or(0);
            (Reverse(size), Reverse(index))
        })
        .collect();
    sort_short(&mut by_size);
    let mut load = vec![0u64; count];
    let mut members: Vec<Vec<usize>> = vec![Vec::new(); count];
    for (Reverse(size), Reverse(index)) in by_size {
        let unit = (0..count)
            .min_by_key(|&unit| (load[unit], unit))
            .expect("at least one unit");
        load[unit] += size;
        members[unit].push(index);
    }
    let mut order: Vec<(Reverse<u64>, usize)> =
        (0..count).map(|unit| (Reverse(load[unit]), unit)).collect();
    sort_short(&mut order);
    order
        .into_iter()
        .map(|(_, unit)| {
            let indices = &mut members[unit];
            sort_short(indices);
            let mut text = String::from(
                "// Generated by build.rs: a share of the engine sources in one translation unit.\n",
            );
            for &index in indices.iter() {
                writeln!(text, "#include \"{}\"", escape_include(&sources[index])).unwrap();
            }
            let path = out_dir.join(format!("quillon_engine_unit{unit}.cpp"));
            write_if_changed(&path, &text);
            path
        })
        .collect()
}

/// Sorts a short list in place, by insertion. The standard library's sorts
/// are generic code compiled anew for every element type: for the few lists
/// of a few dozen entries here they were a quarter of this build script's
/// own compile, which comes before everything else on the build's critical
/// path.
fn sort_short<T: Ord>(items: &mut [T]) {
    for sorted in 1..items.len() {
        let mut at = sorted;
        while at > 0 && items[at] < items[at - 1] {
            items.swap(at, at - 1);
            at -= 1;
        }
    }
}

/// A path as the body of a C string literal.
fn escape_include(path: &Path) -> String {
    let text = path.to_str().unwrap_or_else(|| {
        fail(&format!(
            "engine source path is not UTF-8: {}",
            path.display()
        ))
    });
    text.replace('\\', "\\\\").replace('"', "\\\"")
}

/// Rewrites `path` only when its contents change.
fn write_if_changed(path: &Path, text: &str) {
    if fs::read_to_string(path).ok().as_deref() != Some(text) {
        fs::write(path, text)
            .unwrap_or_else(|e| fail(&format!("cannot write {}: {e}", path.display())));
    }
}

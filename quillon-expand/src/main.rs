//! `quillon-expand`: shows what quillon's macros generate.
//!
//! ```text
//! quillon-expand [--no-format] [FILE | -]
//! ```
//!
//! Reads Rust source from FILE (standard input for `-` or no FILE), expands
//! quillon's macros on each top-level item and prints the result, formatted
//! by `rustfmt` when it is on `PATH`. Compile errors go to stderr as
//! `FILE:LINE:COL: error: MESSAGE`, with exit status 1.
//!
//! The expansion is the engine's own command line
//! (`quillon_macros/engine/src/tools/quillon_expand.cpp`), linked in by the
//! build script; this side reads the options and runs `rustfmt`.

use std::ffi::{c_char, c_int, c_void, CString, OsString};
use std::io::{self, Read, Write};
use std::process::{Command, ExitCode, Stdio};
use std::{env, thread};

/// `quillon_expand_output` of `tools/quillon_expand.h`.
#[repr(C)]
struct Output {
    context: *mut c_void,
    write: extern "C" fn(context: *mut c_void, data: *const c_char, size: usize),
}

extern "C" {
    fn quillon_expand_command(argc: c_int, argv: *const *const c_char, output: Output) -> c_int;
}

/// Appends the expander's output to the `Vec<u8>` behind `context`.
extern "C" fn collect(context: *mut c_void, data: *const c_char, size: usize) {
    // SAFETY: `context` is the `&mut Vec<u8>` given by `expand`, alive for
    // the whole call; `data` points to `size` readable bytes.
    let out = unsafe { &mut *context.cast::<Vec<u8>>() };
    if size > 0 {
        out.extend_from_slice(unsafe { std::slice::from_raw_parts(data.cast::<u8>(), size) });
    }
}

const USAGE: &str = "\
usage: quillon-expand [--no-format] [FILE | -]

Expands quillon's macros in a Rust source file (standard input for `-` or no
FILE) and prints the result, formatted by rustfmt when it is on PATH.

  --no-format  print the expansion as the engine writes it
  -h, --help   print this help";

struct Options {
    format: bool,
    /// `None` reads standard input.
    file: Option<OsString>,
}

enum Parsed {
    Run(Options),
    Help,
    Error(String),
}

fn parse_args(args: impl Iterator<Item = OsString>) -> Parsed {
    let mut options = Options {
        format: true,
        file: None,
    };
    let mut files = Vec::new();
    let mut only_files = false;
    for arg in args {
        match arg.to_str() {
            Some("--") if !only_files => only_files = true,
            Some("--no-format") if !only_files => options.format = false,
            Some("-h" | "--help") if !only_files => return Parsed::Help,
            Some(flag) if !only_files && flag.starts_with('-') && flag != "-" => {
                return Parsed::Error(format!("unknown option `{flag}`"));
            }
            _ => files.push(arg),
        }
    }
    if files.len() > 1 {
        return Parsed::Error("expected at most one FILE".to_string());
    }
    options.file = files.pop().filter(|file| file != "-");
    Parsed::Run(options)
}

fn main() -> ExitCode {
    let options = match parse_args(env::args_os().skip(1)) {
        Parsed::Run(options) => options,
        Parsed::Help => {
            println!("{USAGE}");
            return ExitCode::SUCCESS;
        }
        Parsed::Error(message) => {
            eprintln!("quillon-expand: {message}\n\n{USAGE}");
            return ExitCode::from(2);
        }
    };
    let (status, expanded) = expand(options.file);
    if status != 0 {
        return ExitCode::from(u8::try_from(status).unwrap_or(3));
    }
    let text = if options.format {
        format_with_rustfmt(&expanded).unwrap_or(expanded)
    } else {
        expanded
    };
    match io::stdout().lock().write_all(&text) {
        Err(error) if error.kind() != io::ErrorKind::BrokenPipe => {
            eprintln!("quillon-expand: cannot write the output: {error}");
            ExitCode::from(2)
        }
        _ => ExitCode::SUCCESS,
    }
}

/// Runs the engine's command line on `file` (standard input for `None`);
/// returns its exit status and output.
fn expand(file: Option<OsString>) -> (c_int, Vec<u8>) {
    let mut words = vec![CString::new("quillon-expand").expect("no NUL")];
    if let Some(file) = file {
        words.push(c_string(file));
    }
    let argv: Vec<*const c_char> = words.iter().map(|word| word.as_ptr()).collect();
    let mut expanded = Vec::new();
    let output = Output {
        context: (&mut expanded as *mut Vec<u8>).cast(),
        write: collect,
    };
    let argc = c_int::try_from(argv.len()).expect("two arguments at most");
    // SAFETY: `argv` holds `argc` NUL-terminated strings that outlive the
    // call, and `output.context` is the live `Vec<u8>` that `collect` expects.
    let status = unsafe { quillon_expand_command(argc, argv.as_ptr(), output) };
    (status, expanded)
}

#[cfg(unix)]
fn c_string(text: OsString) -> CString {
    use std::os::unix::ffi::OsStringExt;
    // Arguments from the operating system hold no NUL byte.
    CString::new(text.into_vec()).expect("argument without NUL")
}

#[cfg(not(unix))]
fn c_string(text: OsString) -> CString {
    CString::new(text.to_string_lossy().into_owned()).expect("argument without NUL")
}

/// `source` formatted by `rustfmt`; `None` when rustfmt is not on PATH or
/// fails (a note on stderr says so then).
fn format_with_rustfmt(source: &[u8]) -> Option<Vec<u8>> {
    let mut child = match Command::new("rustfmt")
        .args(["--edition", "2021"])
        .stdin(Stdio::piped())
        .stdout(Stdio::piped())
        // Its complaints would be about the expansion, not the input; the
        // unformatted output says more.
        .stderr(Stdio::null())
        .spawn()
    {
        Ok(child) => child,
        Err(error) if error.kind() == io::ErrorKind::NotFound => return None,
        Err(error) => {
            eprintln!("quillon-expand: cannot run rustfmt ({error}); the output is not formatted");
            return None;
        }
    };
    let mut stdin = child.stdin.take().expect("piped stdin");
    let mut stdout = child.stdout.take().expect("piped stdout");
    let formatted = thread::scope(|scope| {
        // Written from a thread of its own, so that a large output cannot
        // fill both pipes at once.
        scope.spawn(move || stdin.write_all(source));
        let mut formatted = Vec::new();
        stdout.read_to_end(&mut formatted).map(|_| formatted)
    });
    let status = child.wait();
    match (formatted, status) {
        (Ok(formatted), Ok(status)) if status.success() => Some(formatted),
        _ => {
            eprintln!(
                "quillon-expand: rustfmt could not format the expansion; it is printed unformatted"
            );
            None
        }
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    fn parse(args: &[&str]) -> Parsed {
        parse_args(args.iter().map(OsString::from))
    }

    #[test]
    fn arguments() {
        let cases: &[(&[&str], bool, Option<&str>)] = &[
            (&[], true, None),
            (&["-"], true, None),
            (&["a.rs"], true, Some("a.rs")),
            (&["--no-format", "a.rs"], false, Some("a.rs")),
            (&["a.rs", "--no-format"], false, Some("a.rs")),
            (&["--", "--no-format"], true, Some("--no-format")),
            (&["--no-format", "-"], false, None),
        ];
        for (args, format, file) in cases {
            match parse(args) {
                Parsed::Run(options) => {
                    assert_eq!(options.format, *format, "{args:?}");
                    assert_eq!(options.file.as_deref(), file.map(OsString::from).as_deref());
                }
                _ => panic!("{args:?} should run"),
            }
        }
        assert!(matches!(parse(&["--help"]), Parsed::Help));
        assert!(matches!(parse(&["a.rs", "-h"]), Parsed::Help));
        for args in [&["--format"][..], &["a.rs", "b.rs"], &["-x"]] {
            assert!(matches!(parse(args), Parsed::Error(_)), "{args:?}");
        }
    }
}

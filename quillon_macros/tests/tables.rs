//! The Rust side of the boundary's tables, kept in `src/tables/`.
//!
//! The engine defines its macro ids, the wire format's codes and the
//! punctuation set as X-macro tables (`.def` files) that its C++ includes.
//! This test reads the same lines, writes them as Rust items and checks that
//! the files `src/bridge.rs` and `src/wire.rs` `include!` say the same:
//!
//! - `macro_ids.rs`: `enum MacroId`, from `macros/macro_ids.def`;
//! - `wire_codes.rs`: the `TAG_*` constants, the delimiter and spacing codes
//!   and `is_punct_char`, from `boundary/wire.def` and `tokens/punctuation.def`.
//!
//! After a change to a table, `QUILLON_BLESS=1 cargo test -p quillon_macros
//! --test tables` rewrites them. The files are kept in the repository rather
//! than written by the build script: generating them there made the build
//! script a fifth larger, and its compile comes first on every cold build's
//! critical path.
//!
//! A table line is `QUILLON_<KIND>(<arguments>)`, the arguments identifiers,
//! decimal integers or C character literals; other lines (comments and the
//! preprocessor's) are skipped.

use std::fmt::Write as _;
use std::fs;
use std::path::{Path, PathBuf};

#[test]
fn tables_match_the_engine() {
    let manifest_dir = PathBuf::from(env!("CARGO_MANIFEST_DIR"));
    let src = manifest_dir.join("engine").join("src");
    let tables = manifest_dir.join("src").join("tables");
    let bless = std::env::var_os("QUILLON_BLESS").is_some();
    let stale: Vec<String> = rust_tables(&src)
        .unwrap_or_else(|message| panic!("{message}"))
        .into_iter()
        .filter_map(|(name, text)| {
            let path = tables.join(name);
            if fs::read_to_string(&path).ok().as_deref() == Some(text.as_str()) {
                return None;
            }
            if bless {
                fs::write(&path, &text)
                    .unwrap_or_else(|e| panic!("cannot write {}: {e}", path.display()));
                return None;
            }
            Some(path.display().to_string())
        })
        .collect();
    assert!(
        stale.is_empty(),
        "{} do not match the engine's tables; \
         `QUILLON_BLESS=1 cargo test -p quillon_macros --test tables` rewrites them",
        stale.join(" and ")
    );
}

/// Both files (name and text) for the engine sources in `src`; an
/// unreadable table is an error with its file and line.
fn rust_tables(src: &Path) -> Result<[(&'static str, String); 2], String> {
    let macros = read_table(&src.join("macros").join("macro_ids.def"))?;
    let wire = read_table(&src.join("boundary").join("wire.def"))?;
    let punctuation = read_table(&src.join("tokens").join("punctuation.def"))?;

    let mut ids = String::from(
        "// Generated from engine/src/macros/macro_ids.def by tests/tables.rs.\n\n\
         /// The engine's macro ids, in the order of the macro table.\n\
         #[derive(Clone, Copy)]\n\
         #[repr(u32)]\n\
         // Not every macro of the table goes through the engine.\n\
         #[allow(dead_code)]\n\
         pub enum MacroId {\n",
    );
    for entry in entries(&macros, "QUILLON_MACRO", 2)? {
        writeln!(ids, "    {} = {},", entry.name()?, entry.code(u32::MAX)?).unwrap();
    }
    ids.push_str("}\n");

    let mut codes = String::from(
        "// Generated from engine/src/boundary/wire.def and\n\
         // engine/src/tokens/punctuation.def by tests/tables.rs.\n\n",
    );
    for entry in entries(&wire, "QUILLON_WIRE_TAG", 2)? {
        let name = screaming_snake_case(entry.name()?);
        writeln!(codes, "const TAG_{name}: u8 = {};", entry.code(255)?).unwrap();
    }
    write_code_conversions(
        &mut codes,
        "delimiter",
        "Delimiter",
        &wire,
        "QUILLON_WIRE_DELIMITER",
    )?;
    write_code_conversions(
        &mut codes,
        "spacing",
        "Spacing",
        &wire,
        "QUILLON_WIRE_SPACING",
    )?;
    let mut characters = Vec::new();
    for kind in ["QUILLON_OPERATOR_CHAR", "QUILLON_LIFETIME_QUOTE"] {
        for entry in entries(&punctuation, kind, 1)? {
            characters.push(format!("{:?}", entry.character()?));
        }
    }
    write!(
        codes,
        "\n/// Whether `ch` is a punctuation character, which `Punct::new` takes.\n\
         fn is_punct_char(ch: char) -> bool {{\n    matches!(ch, {})\n}}\n",
        characters.join(" | ")
    )
    .unwrap();

    Ok([("macro_ids.rs", ids), ("wire_codes.rs", codes)])
}

/// `<name>_code(<Type>) -> u8` and `<name>_of_code(u8) -> Option<<Type>>`,
/// one arm per entry of `kind`. The first match is exhaustive, so a variant
/// the table misses fails the crate's build.
fn write_code_conversions(
    out: &mut String,
    name: &str,
    type_name: &str,
    table: &Table,
    kind: &str,
) -> Result<(), String> {
    let mut to_code = String::new();
    let mut from_code = String::new();
    for entry in entries(table, kind, 2)? {
        let (variant, code) = (entry.name()?, entry.code(255)?);
        writeln!(to_code, "        {type_name}::{variant} => {code},").unwrap();
        writeln!(from_code, "        {code} => Some({type_name}::{variant}),").unwrap();
    }
    write!(
        out,
        "\n/// The wire code of `{name}`.\n\
         fn {name}_code({name}: {type_name}) -> u8 {{\n    match {name} {{\n{to_code}    }}\n}}\n\
         \n/// The {name} whose wire code is `code`.\n\
         fn {name}_of_code(code: u8) -> Option<{type_name}> {{\n    match code {{\n{from_code}        \
         _ => None,\n    }}\n}}\n"
    )
    .unwrap();
    Ok(())
}

/// The table lines of one `.def` file.
struct Table {
    path: String,
    entries: Vec<Entry>,
}

struct Entry {
    /// `file:line`, for messages.
    place: String,
    kind: String,
    arguments: Vec<String>,
}

fn read_table(path: &Path) -> Result<Table, String> {
    let text =
        fs::read_to_string(path).map_err(|e| format!("cannot read {}: {e}", path.display()))?;
    let mut entries = Vec::new();
    for (index, line) in text.lines().enumerate() {
        let line = line.trim();
        if !line.starts_with("QUILLON_") {
            continue;
        }
        let place = format!("{}:{}", path.display(), index + 1);
        let (kind, rest) = line
            .split_once('(')
            .ok_or_else(|| format!("{place}: expected `(`"))?;
        let inner = rest
            .strip_suffix(')')
            .ok_or_else(|| format!("{place}: expected `)` at the end of the line"))?;
        entries.push(Entry {
            arguments: split_arguments(inner).map_err(|e| format!("{place}: {e}"))?,
            kind: kind.trim().to_string(),
            place,
        });
    }
    Ok(Table {
        path: path.display().to_string(),
        entries,
    })
}

/// The entries of `kind`, each with `arity` arguments; a table without any
/// is an error too (a renamed X-macro would otherwise write nothing).
fn entries<'a>(table: &'a Table, kind: &str, arity: usize) -> Result<Vec<&'a Entry>, String> {
    let found: Vec<&Entry> = table.entries.iter().filter(|e| e.kind == kind).collect();
    if found.is_empty() {
        return Err(format!("{}: no {kind} entries", table.path));
    }
    for entry in &found {
        if entry.arguments.len() != arity {
            return Err(format!(
                "{}: {kind} takes {arity} arguments, found {}",
                entry.place,
                entry.arguments.len()
            ));
        }
    }
    // Names and codes alike name one entry each.
    for column in 0..arity {
        for (index, entry) in found.iter().enumerate() {
            let argument = &entry.arguments[column];
            if found[..index]
                .iter()
                .any(|e| &e.arguments[column] == argument)
            {
                return Err(format!("{}: `{argument}` repeats", entry.place));
            }
        }
    }
    Ok(found)
}

impl Entry {
    /// The first argument, an identifier.
    fn name(&self) -> Result<&str, String> {
        let name = self.arguments[0].as_str();
        let mut chars = name.chars();
        let first_ok = matches!(chars.next(), Some(c) if c.is_ascii_alphabetic());
        if first_ok && chars.all(|c| c.is_ascii_alphanumeric()) {
            Ok(name)
        } else {
            Err(format!("{}: `{name}` is not a name", self.place))
        }
    }

    /// The second argument, a decimal integer no larger than `max`.
    fn code(&self, max: u32) -> Result<u32, String> {
        let text = &self.arguments[1];
        text.parse::<u32>()
            .ok()
            .filter(|&code| code <= max && (text == "0" || !text.starts_with('0')))
            .ok_or_else(|| format!("{}: `{text}` is not a code up to {max}", self.place))
    }

    /// The first argument, an ASCII C character literal (`'x'`, `'\''`).
    fn character(&self) -> Result<char, String> {
        let text = self.arguments[0].as_str();
        let body = text
            .strip_prefix('\'')
            .and_then(|t| t.strip_suffix('\''))
            .unwrap_or("");
        let character = match body.as_bytes() {
            [c] if *c != b'\\' && *c != b'\'' => Some(*c as char),
            [b'\\', c @ (b'\\' | b'\'' | b'"')] => Some(*c as char),
            _ => None,
        };
        character
            .filter(|c| c.is_ascii_graphic())
            .ok_or_else(|| format!("{}: `{text}` is not a character", self.place))
    }
}

/// Splits at the commas outside character literals, trimming each argument.
fn split_arguments(text: &str) -> Result<Vec<String>, String> {
    let mut arguments = vec![String::new()];
    let mut chars = text.chars();
    while let Some(c) = chars.next() {
        match c {
            ',' => arguments.push(String::new()),
            '\'' => {
                let current = arguments.last_mut().expect("one argument");
                current.push(c);
                loop {
                    let Some(next) = chars.next() else {
                        return Err("unterminated character literal".to_string());
                    };
                    current.push(next);
                    if next == '\\' {
                        current.extend(chars.next());
                    } else if next == '\'' {
                        break;
                    }
                }
            }
            _ => arguments.last_mut().expect("one argument").push(c),
        }
    }
    Ok(arguments.iter().map(|a| a.trim().to_string()).collect())
}

/// `GroupRef` as `GROUP_REF`.
fn screaming_snake_case(name: &str) -> String {
    let mut out = String::new();
    for (index, c) in name.chars().enumerate() {
        if c.is_ascii_uppercase() && index > 0 {
            out.push('_');
        }
        out.push(c.to_ascii_uppercase());
    }
    out
}

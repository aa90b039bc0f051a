// Generated from engine/src/boundary/wire.def and
// engine/src/tokens/punctuation.def by tests/tables.rs.

const TAG_IDENT: u8 = 0;
const TAG_PUNCT: u8 = 1;
const TAG_LITERAL: u8 = 2;
const TAG_OPEN: u8 = 3;
const TAG_CLOSE: u8 = 4;
const TAG_GROUP_REF: u8 = 5;
const TAG_TOKEN_REF: u8 = 6;
const TAG_SOURCE: u8 = 7;
const TAG_TOKEN_RUN: u8 = 8;

/// The wire code of `delimiter`.
fn delimiter_code(delimiter: Delimiter) -> u8 {
    match delimiter {
        Delimiter::Parenthesis => 0,
        Delimiter::Brace => 1,
        Delimiter::Bracket => 2,
        Delimiter::None => 3,
    }
}

/// The delimiter whose wire code is `code`.
fn delimiter_of_code(code: u8) -> Option<Delimiter> {
    match code {
        0 => Some(Delimiter::Parenthesis),
        1 => Some(Delimiter::Brace),
        2 => Some(Delimiter::Bracket),
        3 => Some(Delimiter::None),
        _ => None,
    }
}

/// The wire code of `spacing`.
fn spacing_code(spacing: Spacing) -> u8 {
    match spacing {
        Spacing::Alone => 0,
        Spacing::Joint => 1,
    }
}

/// The spacing whose wire code is `code`.
fn spacing_of_code(code: u8) -> Option<Spacing> {
    match code {
        0 => Some(Spacing::Alone),
        1 => Some(Spacing::Joint),
        _ => None,
    }
}

/// Whether `ch` is a punctuation character, which `Punct::new` takes.
fn is_punct_char(ch: char) -> bool {
    matches!(ch, '=' | '<' | '>' | '!' | '~' | '+' | '-' | '*' | '/' | '%' | '^' | '&' | '|' | '@' | '.' | ',' | ';' | ':' | '#' | '$' | '?' | '\'')
}

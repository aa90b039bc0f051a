//! Prints a few values serialised through quillon's macros.

use quillon::skip_serializing_none;
use serde::Serialize;

/// `None` fields are left out of the output.
#[skip_serializing_none]
#[derive(Serialize)]
struct Profile {
    name: String,
    nickname: Option<String>,
    age: Option<u32>,
    #[serialize_always]
    email: Option<String>,
}

fn main() {
    let profile = Profile { name: "Ada".to_owned(), nickname: None, age: Some(36), email: None };
    println!("{}", serde_json::to_string(&profile).expect("serialisable"));
}

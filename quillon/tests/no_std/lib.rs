//! A `#![no_std]` user of quillon: the runtime crate without its `std`
//! feature, and code from every macro, must compile with only `core` and
//! `alloc`. The test `no_std_build` builds this crate in a project of its own,
//! so that the workspace's std users cannot switch `std` back on.
#![no_std]

extern crate alloc;

use alloc::collections::BTreeMap;
use alloc::string::String;
use alloc::vec::Vec;
use core::fmt;
use core::str::FromStr;
use core::time::Duration;

use quillon::formats::{Comma, Unpadded, UrlSafe};
use quillon::{
    apply, serde_as, skip_serializing_none, Base64, BoolFromInt, BorrowCow, Bytes,
    DefaultOnError, DeserializeFromStr, DisplayFromStr, Hex, Millis, NoneAsEmptyString,
    OneOrMany, PickFirst, Seconds, Separated, SerializeDisplay,
};
use serde::{Deserialize, Serialize};

#[serde_as]
#[skip_serializing_none]
#[derive(Serialize, Deserialize)]
pub struct Config<'a> {
    #[serde_as(as = "Seconds<f64>")]
    pub timeout: Duration,
    #[serde_as(as = "Option<Millis<String>>")]
    pub delay: Option<Duration>,
    #[serde_as(as = "Vec<DisplayFromStr>")]
    pub ports: Vec<u16>,
    #[serde_as(as = "BTreeMap<DisplayFromStr, _>")]
    pub weights: BTreeMap<u8, String>,
    #[serde_as(as = "Bytes")]
    pub blob: Vec<u8>,
    #[serde_as(as = "Hex")]
    pub digest: [u8; 4],
    #[serde_as(as = "Base64<UrlSafe, Unpadded>")]
    pub token: Vec<u8>,
    #[serde_as(as = "NoneAsEmptyString")]
    pub label: Option<u32>,
    #[serde_as(as = "BorrowCow")]
    pub name: alloc::borrow::Cow<'a, str>,
    pub id: Id,
    #[serde_as(as = "OneOrMany<_>")]
    pub tags: Vec<String>,
    #[serde_as(as = "PickFirst<(_, DisplayFromStr)>")]
    pub level: u8,
    #[serde_as(as = "Separated<Comma>")]
    pub hosts: Vec<u32>,
    #[serde_as(as = "BoolFromInt")]
    pub enabled: bool,
    #[serde_as(as = "DefaultOnError")]
    pub retries: u8,
}

#[apply(Option => #[serde(default)])]
#[derive(Serialize, Deserialize)]
pub struct Patch {
    pub retries: Option<u8>,
}

#[derive(DeserializeFromStr, SerializeDisplay)]
pub struct Id(pub u32);

impl fmt::Display for Id {
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(formatter, "#{}", self.0)
    }
}

impl FromStr for Id {
    type Err = core::num::ParseIntError;
    fn from_str(text: &str) -> Result<Self, Self::Err> {
        text.trim_start_matches('#').parse().map(Id)
    }
}

/// A hasher for the hash containers, which have no default one without
/// `std`.
#[derive(Default)]
pub struct Fnv(u64);

impl core::hash::Hasher for Fnv {
    fn finish(&self) -> u64 {
        self.0
    }
    fn write(&mut self, bytes: &[u8]) {
        for byte in bytes {
            self.0 = (self.0 ^ u64::from(*byte)).wrapping_mul(0x0100_0000_01b3);
        }
    }
}

pub type FnvBuild = core::hash::BuildHasherDefault<Fnv>;

#[serde_as]
#[derive(Serialize, Deserialize)]
pub struct Collections {
    #[serde_as(as = "indexmap::IndexMap<DisplayFromStr, _, _>")]
    pub ordered: indexmap::IndexMap<u8, String, FnvBuild>,
    #[serde_as(as = "hashbrown::HashMap<DisplayFromStr, _, _>")]
    pub hashed: hashbrown::HashMap<u8, String, FnvBuild>,
    #[serde_as(as = "smallvec::SmallVec<[DisplayFromStr; 2]>")]
    pub small: smallvec::SmallVec<[u8; 2]>,
    #[serde_as(as = "Separated<quillon::formats::Trimmed<Comma>>")]
    pub scopes: indexmap::IndexSet<String, FnvBuild>,
    #[serde_as(as = "OneOrMany")]
    pub point: [i32; 2],
    #[serde_as(as = "quillon::MapAsPairs<_, _, quillon::formats::RefuseDuplicates>")]
    pub pairs: hashbrown::HashMap<(u8, u8), u8, FnvBuild>,
}

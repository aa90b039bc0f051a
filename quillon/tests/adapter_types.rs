//! Every adapter and marker type is zero-sized and has `Clone`, `Copy`,
//! `Debug` and `Default` impls, whatever its parameters are.

use std::fmt::Debug;
use std::mem::size_of;

use quillon::formats::{Comma, Flexible, PreferMany, PreferOne, Semicolon, Space, Strict};
use quillon::{
    BoolFromInt, BorrowCow, DefaultOnError, DefaultOnNull, DisplayFromStr, FirstKeyWins, FromInto,
    IfHumanReadable, MapAsPairs, NoneAsEmptyString, OneOrMany, PairsAsMap, PickFirst, Same,
    Separated, SkipInvalid, TryFromInto, UniqueKeys,
};

fn check<T: Clone + Copy + Debug + Default>(name: &str) {
    assert_eq!(size_of::<T>(), 0, "{name}");
    let value = T::default();
    let copy = value;
    assert_eq!(format!("{:?}", copy.clone()), name);
}

/// A parameter with none of the traits, to show the impls do not need them.
struct Bare;

#[test]
fn adapters_and_markers_are_zero_sized_and_copyable() {
    check::<Same>("Same");
    check::<DisplayFromStr>("DisplayFromStr");
    check::<BorrowCow>("BorrowCow");
    check::<NoneAsEmptyString>("NoneAsEmptyString");
    check::<PickFirst<(Bare, Bare)>>("PickFirst");
    check::<DefaultOnError<Bare>>("DefaultOnError");
    check::<DefaultOnNull>("DefaultOnNull");
    check::<OneOrMany<Bare, Bare>>("OneOrMany");
    check::<SkipInvalid<Bare>>("SkipInvalid");
    check::<MapAsPairs<Bare, Bare>>("MapAsPairs");
    check::<PairsAsMap>("PairsAsMap");
    check::<UniqueKeys>("UniqueKeys");
    check::<FirstKeyWins<Bare>>("FirstKeyWins");
    check::<FromInto<Bare>>("FromInto");
    check::<TryFromInto<String>>("TryFromInto");
    check::<Separated<Bare, Bare>>("Separated");
    check::<BoolFromInt>("BoolFromInt");
    check::<IfHumanReadable<Bare>>("IfHumanReadable");
    #[cfg(feature = "json")]
    check::<quillon::JsonString<Bare>>("JsonString");
    check::<Strict>("Strict");
    check::<Flexible>("Flexible");
    check::<PreferOne>("PreferOne");
    check::<PreferMany>("PreferMany");
    check::<Comma>("Comma");
    check::<Semicolon>("Semicolon");
    check::<Space>("Space");
}

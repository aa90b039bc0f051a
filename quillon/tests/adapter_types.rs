//! Every adapter and marker type is zero-sized and has `Clone`, `Copy`,
//! `Debug` and `Default` impls, whatever its parameters are.

use std::fmt::Debug;
use std::mem::size_of;

use quillon::formats::{
    Comma, Flexible, Padded, PreferMany, PreferOne, Semicolon, Space, Standard, Strict, Unpadded,
    UrlSafe,
};
use quillon::{
    BoolFromInt, BorrowCow, Bytes, BytesOrString, DefaultOnError, DefaultOnNull, DisplayFromStr,
    FirstKeyWins, FromInto, IfHumanReadable, MapAsPairs, Micros, Millis, Nanos, NoneAsEmptyString,
    OneOrMany, PairsAsMap, PickFirst, Same, Seconds, Separated, SkipInvalid, TryFromInto,
    UniqueKeys,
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
    check::<MapAsPairs<Bare, Bare, Bare>>("MapAsPairs");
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
    check::<Seconds>("Seconds");
    check::<Millis<Bare>>("Millis");
    check::<Micros<String>>("Micros");
    check::<Nanos<f64>>("Nanos");
    check::<Bytes>("Bytes");
    check::<BytesOrString>("BytesOrString");
    #[cfg(feature = "hex")]
    check::<quillon::Hex>("Hex");
    #[cfg(feature = "hex")]
    check::<quillon::HexUpper>("HexUpper");
    #[cfg(feature = "base64")]
    check::<quillon::Base64>("Base64");
    #[cfg(feature = "base64")]
    check::<quillon::Base64<UrlSafe, Unpadded>>("Base64");
    check::<Strict>("Strict");
    check::<Flexible>("Flexible");
    check::<PreferOne>("PreferOne");
    check::<PreferMany>("PreferMany");
    check::<Comma>("Comma");
    check::<Semicolon>("Semicolon");
    check::<Space>("Space");
    check::<quillon::formats::Trimmed<Bare>>("Trimmed");
    check::<quillon::formats::KeepLast>("KeepLast");
    check::<quillon::formats::KeepFirst>("KeepFirst");
    check::<quillon::formats::RefuseDuplicates>("RefuseDuplicates");
    check::<Standard>("Standard");
    check::<UrlSafe>("UrlSafe");
    check::<Padded>("Padded");
    check::<Unpadded>("Unpadded");
}

//! The containers of indexmap, hashbrown and smallvec over adapters, and as
//! the collections of the collection adapters (features `indexmap`,
//! `hashbrown` and `smallvec`).

mod through_formats;

#[cfg(feature = "indexmap")]
mod index_map {
    use indexmap::{IndexMap, IndexSet};
    use quillon::formats::{Comma, PreferOne, RefuseDuplicates};
    use quillon::{
        serde_as, DisplayFromStr, FirstKeyWins, MapAsPairs, OneOrMany, Same, Separated,
        SkipInvalid, UniqueKeys,
    };
    use serde::{Deserialize, Serialize};

    use crate::through_formats::{adapter_error_of, postcard_round_trip, read_as, round_trip};

    #[serde_as]
    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct Ordered {
        #[serde_as(as = "IndexMap<DisplayFromStr, Vec<DisplayFromStr>>")]
        by_code: IndexMap<u16, Vec<u32>>,
        #[serde_as(as = "IndexSet<DisplayFromStr>")]
        tags: IndexSet<u8>,
        #[serde_as(as = "Separated<Comma>")]
        scopes: IndexSet<String>,
        #[serde_as(as = "OneOrMany<_, PreferOne>")]
        owners: IndexSet<String>,
        #[serde_as(as = "SkipInvalid")]
        valid: IndexSet<u8>,
        #[serde_as(as = "MapAsPairs<_, _, RefuseDuplicates>")]
        pairs: IndexMap<(u8, u8), bool>,
        #[serde_as(as = "UniqueKeys")]
        env: IndexMap<String, String>,
    }

    #[test]
    fn the_adapters_work_inside_index_maps_and_keep_their_order() {
        let json = r#"{"by_code":{"404":["2","1"],"200":[]},"tags":["9","3"],"scopes":"user,repo","owners":"ann","valid":[5,-1,4,"x"],"pairs":[[[2,1],true],[[1,2],false]],"env":{"B":"1","A":"2"}}"#;
        let value: Ordered = serde_json::from_str(json).unwrap();
        assert_eq!(
            value,
            Ordered {
                by_code: IndexMap::from([(404, vec![2, 1]), (200, vec![])]),
                tags: IndexSet::from([9, 3]),
                scopes: IndexSet::from(["user".into(), "repo".into()]),
                owners: IndexSet::from(["ann".into()]),
                valid: IndexSet::from([5, 4]),
                pairs: IndexMap::from([((2, 1), true), ((1, 2), false)]),
                env: IndexMap::from([("B".into(), "1".into()), ("A".into(), "2".into())]),
            }
        );
        // Written back in insertion order, not sorted.
        let written = json.replace(r#"[5,-1,4,"x"]"#, "[5,4]");
        round_trip(&value, &written);
    }

    #[test]
    fn index_maps_go_through_postcard() {
        #[serde_as]
        #[derive(Serialize, Deserialize, Debug, PartialEq)]
        struct Binary {
            #[serde_as(as = "IndexMap<DisplayFromStr, Same>")]
            by_code: IndexMap<u16, String>,
            #[serde_as(as = "MapAsPairs<_, _, RefuseDuplicates>")]
            pairs: IndexMap<(u8, u8), bool>,
            #[serde_as(as = "Separated<Comma>")]
            scopes: IndexSet<String>,
            #[serde_as(as = "FirstKeyWins")]
            first: IndexMap<String, u8>,
        }
        postcard_round_trip(&Binary {
            by_code: IndexMap::from([(2, "b".into()), (1, "a".into())]),
            pairs: IndexMap::from([((2, 1), true), ((1, 2), false)]),
            scopes: IndexSet::from(["b".into(), "a".into()]),
            first: IndexMap::from([("z".into(), 1), ("y".into(), 2)]),
        });
    }

    #[test]
    fn repeated_keys_in_index_maps_are_named() {
        assert_eq!(
            adapter_error_of::<UniqueKeys, IndexMap<String, u8>>(r#"{"a":1,"a":2}"#),
            r#"duplicate key "a""#
        );
        assert_eq!(
            adapter_error_of::<UniqueKeys, IndexSet<u8>>("[1,1]"),
            "duplicate element 1"
        );
        assert_eq!(
            adapter_error_of::<MapAsPairs<Same, Same, RefuseDuplicates>, IndexMap<u8, u8>>(
                "[[1,1],[1,2]]"
            ),
            "duplicate key 1"
        );
        let first: IndexMap<String, u8> =
            read_as::<FirstKeyWins, _>(r#"{"b":1,"a":2,"b":3}"#).unwrap();
        assert_eq!(first, IndexMap::from([("b".into(), 1), ("a".into(), 2)]));
    }
}

#[cfg(feature = "hashbrown")]
mod hash_brown {
    use hashbrown::{HashMap, HashSet};
    use quillon::formats::{Comma, KeepFirst, Trimmed};
    use quillon::{
        serde_as, DisplayFromStr, FirstKeyWins, MapAsPairs, OneOrMany, Same, Separated,
        SkipInvalid, UniqueKeys,
    };
    use serde::{Deserialize, Serialize};

    use crate::through_formats::{adapter_error_of, postcard_round_trip, read_as, write_as};

    #[serde_as]
    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct Hashed {
        #[serde_as(as = "HashMap<DisplayFromStr, Same>")]
        by_id: HashMap<u64, String>,
        #[serde_as(as = "HashSet<DisplayFromStr>")]
        flags: HashSet<bool>,
        #[serde_as(as = "Separated<Trimmed<Comma>>")]
        scopes: HashSet<String>,
        #[serde_as(as = "OneOrMany")]
        owners: HashSet<String>,
        #[serde_as(as = "SkipInvalid")]
        valid: HashSet<u8>,
        #[serde_as(as = "MapAsPairs<_, _, KeepFirst>")]
        pairs: HashMap<(u8, u8), bool>,
    }

    #[test]
    fn the_adapters_work_inside_hashbrown_containers() {
        let json = r#"{"by_id":{"7":"x"},"flags":["true"],"scopes":"repo, user","owners":"ann","valid":[1,"x",1],"pairs":[[[1,2],true],[[1,2],false]]}"#;
        let value: Hashed = serde_json::from_str(json).unwrap();
        assert_eq!(
            value,
            Hashed {
                by_id: HashMap::from([(7, "x".into())]),
                flags: HashSet::from([true]),
                scopes: HashSet::from(["repo".into(), "user".into()]),
                owners: HashSet::from(["ann".into()]),
                valid: HashSet::from([1]),
                pairs: HashMap::from([((1, 2), true)]),
            }
        );
        // One element each, so the order of a hash set does not show.
        let one = Hashed {
            scopes: HashSet::from(["repo".into()]),
            ..value
        };
        let written = serde_json::to_string(&one).unwrap();
        assert_eq!(
            written,
            r#"{"by_id":{"7":"x"},"flags":["true"],"scopes":"repo","owners":["ann"],"valid":[1],"pairs":[[[1,2],true]]}"#
        );
        assert_eq!(serde_json::from_str::<Hashed>(&written).unwrap(), one);
    }

    #[test]
    fn hashbrown_containers_go_through_postcard_and_refuse_repeats() {
        #[serde_as]
        #[derive(Serialize, Deserialize, Debug, PartialEq)]
        struct Binary {
            #[serde_as(as = "HashMap<DisplayFromStr, Same>")]
            by_id: HashMap<u64, String>,
            #[serde_as(as = "UniqueKeys")]
            unique: HashSet<u8>,
            #[serde_as(as = "FirstKeyWins")]
            first: HashMap<u8, u8>,
        }
        postcard_round_trip(&Binary {
            by_id: HashMap::from([(1, "a".into()), (2, "b".into())]),
            unique: HashSet::from([1, 2, 3]),
            first: HashMap::from([(1, 1)]),
        });

        assert_eq!(
            adapter_error_of::<UniqueKeys, HashMap<String, u8>>(r#"{"a":1,"a":2}"#),
            r#"duplicate key "a""#
        );
        let first: HashMap<u8, u8> = read_as::<FirstKeyWins, _>(r#"{"1":1,"1":2}"#).unwrap();
        assert_eq!(first, HashMap::from([(1, 1)]));
        assert_eq!(
            write_as::<Separated<Comma>, _>(&HashSet::from(["a,b".to_owned()])).unwrap_err(),
            r#"the element "a,b" contains the separator ",""#
        );
    }
}

#[cfg(feature = "smallvec")]
mod small_vec {
    use quillon::formats::{PreferOne, Space};
    use quillon::{serde_as, DisplayFromStr, OneOrMany, Separated, SkipInvalid};
    use serde::{Deserialize, Serialize};
    use smallvec::{smallvec, SmallVec};

    use crate::through_formats::{postcard_round_trip, read_as, round_trip};

    #[serde_as]
    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct Small {
        #[serde_as(as = "SmallVec<[DisplayFromStr; 2]>")]
        ids: SmallVec<[u32; 2]>,
        #[serde_as(as = "Separated<Space>")]
        words: SmallVec<[String; 4]>,
        #[serde_as(as = "OneOrMany<_, PreferOne>")]
        owners: SmallVec<[String; 1]>,
        #[serde_as(as = "SkipInvalid<DisplayFromStr>")]
        valid: SmallVec<[u8; 3]>,
        #[serde_as(as = "Option<SmallVec<[Vec<DisplayFromStr>; 1]>>")]
        nested: Option<SmallVec<[Vec<u8>; 1]>>,
    }

    #[test]
    fn the_adapters_work_inside_small_vecs_on_and_off_the_heap() {
        let json = r#"{"ids":["1","2","3"],"words":"a b","owners":"ann","valid":["1","x","300","2"],"nested":[["1"],["2","3"]]}"#;
        let value: Small = serde_json::from_str(json).unwrap();
        assert_eq!(
            value,
            Small {
                ids: smallvec![1, 2, 3],
                words: smallvec!["a".into(), "b".into()],
                owners: smallvec!["ann".into()],
                valid: smallvec![1, 2],
                nested: Some(smallvec![vec![1], vec![2, 3]]),
            }
        );
        // Three ids do not fit inline; the vector spilled to the heap.
        assert!(value.ids.spilled());
        round_trip(
            &value,
            r#"{"ids":["1","2","3"],"words":"a b","owners":"ann","valid":["1","2"],"nested":[["1"],["2","3"]]}"#,
        );

        // OneOrMany and SkipInvalid read only from self-describing formats;
        // the others go through postcard too.
        #[serde_as]
        #[derive(Serialize, Deserialize, Debug, PartialEq)]
        struct Binary {
            #[serde_as(as = "SmallVec<[DisplayFromStr; 2]>")]
            ids: SmallVec<[u32; 2]>,
            #[serde_as(as = "Separated<Space>")]
            words: SmallVec<[String; 4]>,
        }
        postcard_round_trip(&Binary {
            ids: value.ids,
            words: value.words,
        });

        let many: SmallVec<[u8; 1]> = read_as::<OneOrMany, _>("[1,2]").unwrap();
        assert_eq!(many.as_slice(), [1, 2]);
    }
}

//! A corpus of struct and enum definitions in the syntax stable Rust accepts,
//! each put through quillon's attribute macros and derives. Compiling this
//! file is the main check: the macros must accept every item and print it
//! back in a form the compiler still accepts with the same meaning. The
//! serde-capable items are also round-tripped through serde_json to check
//! that only the intended fields changed behaviour.

// Many items exist only to be compiled.
#![allow(dead_code)]
#![deny(warnings, rust_2018_idioms)]
// Braces around array lengths and parentheses around types are part of the
// corpus.
#![allow(unused_braces, unused_parens)]
// So are outlives bounds the compiler could infer, and the forms clippy
// would simplify.
#![allow(explicit_outlives_requirements)]
#![allow(
    clippy::needless_maybe_sized,
    clippy::needless_pub_self,
    clippy::never_loop,
    clippy::non_minimal_cfg,
    clippy::type_complexity
)]

use std::collections::HashMap;
use std::fmt;
use std::marker::PhantomData;
use std::str::FromStr;

use quillon::{
    apply, serde_as, skip_serializing_none, DeserializeFromStr, DisplayFromStr, SerializeDisplay,
};
use serde::{Deserialize, Serialize};
use serde_json::json;

// ---------------------------------------------------------------------------
// Visibilities.

mod outer {
    pub mod inner {
        use serde::{Deserialize, Serialize};

        #[quillon::skip_serializing_none]
        #[quillon::serde_as]
        #[quillon::apply(_ => #[serde(default)])]
        #[derive(Debug, Default, PartialEq, Serialize, Deserialize)]
        pub struct Visible {
            pub public: Option<u8>,
            pub(crate) krate: Option<u8>,
            pub(super) sup: u8,
            pub(self) slf: Option<u8>,
            pub(in crate::outer) path: Option<String>,
            pub(in crate::outer::inner) own: u8,
            inherited: u8,
        }

        #[quillon::skip_serializing_none]
        #[derive(Serialize)]
        pub(crate) struct CrateUnit;

        #[quillon::serde_as]
        #[derive(Serialize)]
        pub(super) struct SuperTuple(pub(super) u8, pub(in crate::outer) Option<u8>);

        #[quillon::apply(Option<_> => #[serde(default)])]
        #[derive(Serialize, Deserialize)]
        pub(in crate::outer) enum PathEnum {
            A { x: Option<u8> },
        }

        #[quillon::skip_serializing_none]
        #[derive(Serialize)]
        pub(self) struct SelfBraces {}

        pub fn visible() -> Visible {
            Visible {
                sup: 1,
                path: Some("p".into()),
                ..Visible::default()
            }
        }
    }

    pub fn super_tuple_json() -> serde_json::Value {
        serde_json::to_value(inner::SuperTuple(1, None)).unwrap()
    }
}

#[test]
fn every_visibility_is_kept() {
    let value = outer::inner::visible();
    assert_eq!(
        serde_json::to_value(&value).unwrap(),
        json!({"sup": 1, "path": "p", "own": 0, "inherited": 0})
    );
    let back: outer::inner::Visible = serde_json::from_str(r#"{"sup": 1, "path": "p"}"#).unwrap();
    assert_eq!(back, value);
    assert_eq!(value.public, None);
    assert_eq!(value.krate, None);
    assert_eq!(outer::super_tuple_json(), json!([1, null]));
}

// ---------------------------------------------------------------------------
// Raw identifiers, doc comments and cfg attributes.

/// A struct whose field names are keywords.
/** A block doc with "quotes", a \ backslash
 * and a second line. */
#[skip_serializing_none]
#[serde_as]
#[apply(Option<bool> => #[serde(default)])]
#[derive(Debug, Default, PartialEq, Serialize, Deserialize)]
struct Keywords {
    /// The type.
    r#type: Option<String>,
    /** As, in a block doc. */
    #[serde_as(as = "_")]
    r#as: u8,
    #[doc = "match, as a written doc attribute"]
    r#match: Option<bool>,
    #[cfg(any())]
    r#fn: NotAType,
    #[cfg(all())]
    r#loop: u8,
    #[cfg_attr(all(), serde(rename = "renamed"))]
    r#while: Option<u8>,
    #[cfg_attr(any(), serde(rename = "never"))]
    r#if: u8,
    r#struct: u8,
}

#[test]
fn raw_identifiers_serialize_without_their_prefix() {
    let value = Keywords {
        r#as: 1,
        r#loop: 2,
        r#if: 3,
        ..Keywords::default()
    };
    assert_eq!(
        serde_json::to_value(&value).unwrap(),
        json!({"as": 1, "loop": 2, "if": 3, "struct": 0})
    );
    let full = Keywords {
        r#type: Some("t".into()),
        r#match: Some(true),
        r#while: Some(4),
        ..value
    };
    let text = serde_json::to_value(&full).unwrap();
    assert_eq!(
        text,
        json!({"type": "t", "as": 1, "match": true, "loop": 2, "renamed": 4, "if": 3, "struct": 0})
    );
    assert_eq!(serde_json::from_value::<Keywords>(text).unwrap(), full);
}

// ---------------------------------------------------------------------------
// Generics: lifetimes with bounds, bounds and defaults, `?Sized`, const
// generics with defaults, where clauses of every predicate form.

#[skip_serializing_none]
#[serde_as]
#[apply(&'b str => #[serde(borrow)])]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
struct Borrowing<'a, 'b: 'a, T: Clone + PartialEq = u8, U: ?Sized + 'b = str, const N: usize = 2>
where
    T: fmt::Debug,
    for<'c> &'c T: PartialEq,
    Self: Sized,
    <T as ToOwned>::Owned: Clone,
{
    #[serde(borrow)]
    name: &'a str,
    #[serde(borrow)]
    other: Option<&'b str>,
    tail: &'b str,
    value: Option<T>,
    #[serde_as(as = "DisplayFromStr")]
    count: u8,
    #[serde(skip)]
    unsized_marker: PhantomData<&'b U>,
    #[serde(skip)]
    length: PhantomData<fn() -> [u8; N]>,
}

#[test]
fn generic_items_keep_their_bounds_and_defaults() {
    let value: Borrowing<'_, '_> = Borrowing {
        name: "n",
        other: None,
        tail: "t",
        value: Some(3),
        count: 4,
        unsized_marker: PhantomData,
        length: PhantomData,
    };
    let text = serde_json::to_string(&value).unwrap();
    assert_eq!(text, r#"{"name":"n","tail":"t","value":3,"count":"4"}"#);
    let back: Borrowing<'_, '_> = serde_json::from_str(&text).unwrap();
    assert_eq!(back, value);
}

const LEN: usize = 2;

#[skip_serializing_none]
#[serde_as]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
struct Arrays<const N: usize = { 1 + 2 }, const FLAG: bool = true, const NEG: i8 = -1> {
    plain: [u8; 4],
    braced: [u8; { LEN + 1 }],
    arithmetic: [u8; LEN * 2],
    shifted: [u8; 1 << 1],
    sized: [u8; std::mem::size_of::<Vec<Vec<u8>>>() / std::mem::size_of::<usize>()],
    cast: [u8; (u8::MAX as usize) - 253],
    length_of: [u8; "ab".len()],
    #[serde_as(as = "[DisplayFromStr; 2]")]
    shown: [u8; 2],
    maybe: Option<[u8; LEN]>,
    #[serde(skip)]
    marker: PhantomData<([u8; N], Lens<{ N }>)>,
}

pub struct Lens<const N: usize>;

#[test]
fn array_lengths_of_every_expression_form() {
    let value: Arrays = Arrays {
        plain: [1, 2, 3, 4],
        braced: [1, 2, 3],
        arithmetic: [0; 4],
        shifted: [5, 6],
        sized: [7, 8, 9],
        cast: [1, 2],
        length_of: [6, 7],
        shown: [10, 11],
        maybe: None,
        marker: PhantomData,
    };
    let text = serde_json::to_value(&value).unwrap();
    assert_eq!(text["shown"], json!(["10", "11"]));
    assert!(text.get("maybe").is_none());
    assert_eq!(serde_json::from_value::<Arrays>(text).unwrap(), value);
}

// Where clauses: empty, trailing commas, bounds of every form. rustfmt would
// take the empty clause and the trailing commas away, so those items are
// kept as written.
#[skip_serializing_none]
#[derive(Debug, PartialEq, Serialize)]
#[rustfmt::skip]
struct EmptyWhere<T>
where
{
    value: Option<T>,
}

#[skip_serializing_none]
#[apply(_ => #[allow(unused)])]
#[derive(Debug, PartialEq, Serialize)]
struct Bounds<'a, T, U, F, I>
where
    'a: 'a,
    T: 'a + Clone + ?Sized + fmt::Debug,
    U: (Clone) + Send + Sync + 'static,
    F: Fn(u8) -> u8 + Send,
    I: Iterator<Item: Copy> + IntoIterator<Item = <I as Iterator>::Item>,
    for<'x> &'x T: fmt::Debug,
    Vec<T>: Clone,
    [T; 2]: Sized,
    (): Sized,
    fn(T) -> U: Copy,
    T:,
{
    #[serde(skip)]
    f: PhantomData<(&'a T, U, F, I)>,
    maybe: Option<u8>,
}

#[skip_serializing_none]
#[derive(Debug, PartialEq, Serialize)]
#[rustfmt::skip]
struct TupleWhere<T>(Option<T>, #[serialize_always] Option<T>, T)
where
    T: Copy + fmt::Debug,;

#[skip_serializing_none]
#[derive(Debug, PartialEq, Serialize)]
#[rustfmt::skip]
struct TupleTrailing<T>(pub Option<T>,)
where
    T: Copy;

#[test]
fn where_clauses_are_kept() {
    assert_eq!(
        serde_json::to_string(&EmptyWhere { value: None::<u8> }).unwrap(),
        "{}"
    );
    assert_eq!(
        serde_json::to_string(&TupleWhere(None, None, 3)).unwrap(),
        "[null,3]"
    );
    assert_eq!(
        serde_json::to_string(&TupleWhere(Some(1), Some(2), 3)).unwrap(),
        "[1,2,3]"
    );
    assert_eq!(
        serde_json::to_string(&TupleTrailing(Some(1u8))).unwrap(),
        "1"
    );
    let bounds: Bounds<'_, u8, u8, fn(u8) -> u8, std::vec::IntoIter<u8>> = Bounds {
        f: PhantomData,
        maybe: None,
    };
    assert_eq!(serde_json::to_string(&bounds).unwrap(), "{}");
}

// ---------------------------------------------------------------------------
// Unit, empty and tuple shapes.

#[skip_serializing_none]
#[serde_as]
#[apply(_ => #[serde(default)])]
#[derive(Debug, Default, PartialEq, Serialize, Deserialize)]
struct Unit;

#[skip_serializing_none]
#[serde_as]
#[apply(_ => #[serde(default)])]
#[derive(Debug, Default, PartialEq, Serialize, Deserialize)]
struct Braces {}

#[skip_serializing_none]
#[serde_as]
#[apply(_ => #[serde(default)])]
#[derive(Debug, Default, PartialEq, Serialize, Deserialize)]
struct Parens();

#[skip_serializing_none]
#[serde_as]
#[apply(_ => #[serde(default)])]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
enum NoVariants {}

#[test]
fn empty_shapes() {
    assert_eq!(serde_json::to_string(&Unit).unwrap(), "null");
    assert_eq!(serde_json::to_string(&Braces {}).unwrap(), "{}");
    assert_eq!(serde_json::to_string(&Parens()).unwrap(), "[]");
    assert_eq!(serde_json::from_str::<Unit>("null").unwrap(), Unit);
    assert_eq!(serde_json::from_str::<Braces>("{}").unwrap(), Braces {});
    assert!(serde_json::from_str::<NoVariants>(r#""A""#).is_err());
}

// ---------------------------------------------------------------------------
// Enums: discriminants, variant shapes, attributes on variants.

#[skip_serializing_none]
#[serde_as]
#[apply(Option<_> => #[serde(default)])]
#[derive(Debug, Clone, Copy, PartialEq, Serialize, Deserialize)]
#[repr(i8)]
enum Signed {
    /// Minus one.
    Minus = -1,
    Zero = 0,
    Shifted = 1 << 3,
    Hex = 0x10,
    Grouped = (2 + 3) * 4,
    Byte = b'a' as i8,
    Max = i8::MAX,
    Negated = -(1 + 1),
    Block = {
        const X: i8 = 7;
        X
    },
    Not = !0x40,
    #[serde(rename = "min")]
    Min = i8::MIN,
}

const _: () = assert!(Signed::Minus as i8 == -1);
const _: () = assert!(Signed::Shifted as i8 == 8);
const _: () = assert!(Signed::Grouped as i8 == 20);
const _: () = assert!(Signed::Byte as i8 == 97);
const _: () = assert!(Signed::Negated as i8 == -2);
const _: () = assert!(Signed::Block as i8 == 7);
const _: () = assert!(Signed::Not as i8 == -65);

#[skip_serializing_none]
#[serde_as]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
#[repr(u8)]
enum Mixed<T> {
    /// A unit variant.
    Unit = 1,
    /// A tuple variant.
    Tuple(#[serde_as(as = "_")] T, Option<T>) = 2,
    /** A struct variant. */
    Struct {
        #[serde(default)]
        a: Option<T>,
        #[serde_as(as = "DisplayFromStr")]
        b: u8,
    } = 4,
    #[serde(rename = "other")]
    Other,
}

#[skip_serializing_none]
#[derive(Debug, Default, PartialEq, Serialize, Deserialize)]
enum WithDefault {
    #[default]
    First,
    Second {
        x: Option<u8>,
    },
}

#[skip_serializing_none]
#[serde_as]
#[apply(_ => #[serde(default)])]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
enum EmptyVariants {
    Braces {},
    Parens(),
    // Trailing commas, which rustfmt would take away.
    #[rustfmt::skip]
    Trailing { x: Option<u8>, },
    #[rustfmt::skip]
    TupleTrailing(Option<u8>,),
}

#[test]
fn enums_keep_discriminants_and_variant_shapes() {
    assert_eq!(serde_json::to_string(&Signed::Min).unwrap(), r#""min""#);
    assert_eq!(
        serde_json::from_str::<Signed>(r#""Shifted""#).unwrap() as i8,
        8
    );
    assert_eq!(
        serde_json::to_value(Mixed::<u8>::Struct { a: None, b: 5 }).unwrap(),
        json!({"Struct": {"b": "5"}})
    );
    assert_eq!(
        serde_json::from_value::<Mixed<u8>>(json!({"Struct": {"b": "5"}})).unwrap(),
        Mixed::Struct { a: None, b: 5 }
    );
    assert_eq!(
        serde_json::to_value(Mixed::Tuple(1u8, Some(2))).unwrap(),
        json!({"Tuple": [1, 2]})
    );
    assert_eq!(
        serde_json::to_value(Mixed::<u8>::Other).unwrap(),
        json!("other")
    );
    assert_eq!(
        serde_json::to_value(WithDefault::Second { x: None }).unwrap(),
        json!({"Second": {}})
    );
    assert_eq!(WithDefault::default(), WithDefault::First);
    for (value, text) in [
        (EmptyVariants::Braces {}, json!({"Braces": {}})),
        (EmptyVariants::Parens(), json!({"Parens": []})),
        (EmptyVariants::Trailing { x: None }, json!({"Trailing": {}})),
        (
            EmptyVariants::TupleTrailing(Some(1)),
            json!({"TupleTrailing": 1}),
        ),
    ] {
        assert_eq!(serde_json::to_value(&value).unwrap(), text);
        let back: EmptyVariants = serde_json::from_str(&text.to_string()).unwrap();
        assert_eq!(back, value);
    }
}

// ---------------------------------------------------------------------------
// Field types of every form, in items serde does not derive for.

pub trait Assoc {
    type Out;
    const N: usize;
}

impl Assoc for u8 {
    type Out = u16;
    const N: usize = 1;
}

type Alias<T> = Vec<T>;

macro_rules! opt_u8 {
    () => {
        Option<u8>
    };
}

macro_rules! bytes {
    [$n:literal] => { [u8; $n] };
}

#[skip_serializing_none]
#[serde_as]
#[apply(_ => #[serde(skip)], fn(u8) -> u8 => #[doc = "a function pointer"])]
#[derive(Serialize)]
struct Forms<'a, 'b: 'a, T: ?Sized + 'a, I: Iterator, const N: usize> {
    reference: &'a T,
    mutable: &'a mut &'b mut T,
    static_str: &'static str,
    double: &'a &'b u8,
    slice: &'b [u8],
    mutable_slice: &'a mut [u8; N],
    const_ptr: *const u8,
    mut_ptr: *mut [u8; N],
    ptr_to_ptr: *const *mut T,
    array: [u8; 4],
    generic_array: [&'a T; N],
    nested_array: [[u8; 2]; 3],
    unit: (),
    one: (u8,),
    // A trailing comma, which rustfmt would take away.
    #[rustfmt::skip]
    pair: (u8, &'a str,),
    paren: (u8),
    function: fn(u8) -> u8,
    named_args: fn(x: u8, _: u16) -> (u8, u16),
    higher_ranked: for<'x> fn(&'x u8) -> &'x u8,
    unsafe_extern: unsafe extern "C" fn(),
    variadic: unsafe extern "C" fn(*const u8, ...) -> i32,
    extern_plain: extern "C" fn(u8),
    never_returns: fn() -> !,
    nested_fn: fn(fn(u8) -> u8) -> fn() -> u8,
    boxed: Box<dyn Fn(u8) -> u8 + Send + 'static>,
    boxed_hr: Box<dyn for<'x> Fn(&'x str) -> &'x str>,
    object_ref: &'a (dyn fmt::Debug + Sync),
    object_mut: &'a mut dyn FnMut(),
    phantom: PhantomData<fn() -> T>,
    qualified: <I as Iterator>::Item,
    qualified_concrete: <u8 as Assoc>::Out,
    qualified_nested: <<Vec<u8> as IntoIterator>::IntoIter as Iterator>::Item,
    qualified_length: [u8; <u8 as Assoc>::N],
    maybe_maybe: Option<Option<fn()>>,
    std_option: std::option::Option<*const u8>,
    by_macro: opt_u8!(),
    by_macro_brackets: bytes![3],
    // rustfmt would take the `::` away.
    #[rustfmt::skip]
    turbofish: Vec::<u8>,
    nested: Vec<Vec<Vec<u8>>>,
    map: HashMap<String, Vec<Option<u8>>>,
    alias: Alias<u8>,
    self_path: self::Alias<u8>,
    crate_path: crate::Alias<u8>,
    global: ::std::vec::Vec<u8>,
    lens: Lens<{ N }>,
    lens_literal: Lens<3>,
    lens_block: Lens<{ 1 + 2 }>,
    r#fn: u8,
    tail: T,
}

// serde's derive does not read these array lengths, so this struct has none.
#[skip_serializing_none]
#[serde_as]
#[apply([u8; _] => #[allow(unused)], _ => #[doc = "applied"])]
struct Lengths {
    conditional: [u8; if LEN > 1 { 2 } else { 3 }],
    matched: [u8; match LEN {
        2 => 1,
        _ => 0,
    }],
    block_items: [u8; {
        const fn two() -> usize {
            2
        }
        two()
    }],
    closure_block: [u8; {
        let _unused = |x: usize| x + 1;
        2
    }],
    loop_block: [u8; loop {
        break 1;
    }],
    unsafe_block: [u8; unsafe { std::ptr::read(&2usize) }],
    labelled: [u8; 'outer: loop {
        loop {
            break 'outer 3;
        }
    }],
    tuple_index: [u8; (1, (2, 3)).1 .0],
    method_chain: [u8; [1, 2, 3].len() - "a".len()],
    ranges: [u8; (0..2).end],
    inline_const: [u8; const { 1 + 1 }],
    lens: [Lens<
        {
            if LEN == 2 {
                5
            } else {
                0
            }
        },
    >; 1],
    closure_lens: Lens<
        {
            let _unused = |x: usize| x;
            2
        },
    >,
}

// No serde at all: raw pointers and function types, which serde cannot
// handle, with apply rules matching them.
#[skip_serializing_none]
#[serde_as]
#[apply(*const _ => #[doc = "const"], *mut u8 => #[doc = "mut"], fn() -> ! => #[allow(unused)])]
struct Pointers<'a, T: ?Sized> {
    const_ptr: *const T,
    mut_ptr: *mut u8,
    to_slice: *const [u8],
    to_object: *mut (dyn fmt::Debug + 'a),
    nested: *const *const &'a T,
    diverging: fn() -> !,
}

#[skip_serializing_none]
#[apply(Vec<_> => #[allow(unused)])]
struct UnsizedTail {
    len: u8,
    rest: [u8],
}

#[skip_serializing_none]
#[serde_as]
struct ObjectTail<'a>(&'a u8, dyn fmt::Debug + 'a);

#[test]
fn every_field_type_form_compiles() {
    fn double(x: u8) -> u8 {
        x * 2
    }
    fn never() -> ! {
        panic!()
    }
    fn call(f: fn(u8) -> u8) -> fn() -> u8 {
        let _ = f;
        || 7
    }
    unsafe extern "C" fn nothing() {}
    extern "C" fn eat(_: u8) {}
    let mut value = 1u8;
    let mut other = 2u8;
    let mut outer = &mut other;
    let mut array = [1u8, 2];
    let mut flag = false;
    let mut set_flag = || flag = true;
    let forms: Forms<'_, '_, u8, std::vec::IntoIter<u16>, 2> = Forms {
        reference: &value,
        mutable: &mut outer,
        static_str: "s",
        double: &&1,
        slice: &[1, 2],
        mutable_slice: &mut array,
        const_ptr: std::ptr::null(),
        mut_ptr: std::ptr::null_mut(),
        ptr_to_ptr: std::ptr::null(),
        array: [0; 4],
        generic_array: [&1, &2],
        nested_array: [[0; 2]; 3],
        unit: (),
        one: (1,),
        pair: (1, "a"),
        paren: 1,
        function: double,
        named_args: |x, y| (x, y),
        higher_ranked: |x| x,
        unsafe_extern: nothing,
        variadic: {
            extern "C" {
                fn printf(format: *const u8, ...) -> i32;
            }
            printf
        },
        extern_plain: eat,
        never_returns: never,
        nested_fn: call,
        boxed: Box::new(|x| x + 1),
        boxed_hr: Box::new(|x| x),
        object_ref: &3,
        object_mut: &mut set_flag,
        phantom: PhantomData,
        qualified: 1u16,
        qualified_concrete: 2u16,
        qualified_nested: 3u8,
        qualified_length: [4],
        maybe_maybe: Some(None),
        std_option: None,
        by_macro: Some(5),
        by_macro_brackets: [1, 2, 3],
        turbofish: vec![6],
        nested: vec![vec![vec![7]]],
        map: HashMap::from([("k".to_owned(), vec![Some(8), None])]),
        alias: vec![9],
        self_path: vec![10],
        crate_path: vec![11],
        global: vec![12],
        lens: Lens,
        lens_literal: Lens,
        lens_block: Lens,
        r#fn: 15,
        tail: 16,
    };
    assert_eq!((forms.function)(4), 8);
    assert_eq!((forms.boxed)(4), 5);
    assert_eq!((forms.nested_fn)(double)(), 7);
    assert_eq!(forms.map["k"], vec![Some(8), None]);
    (forms.object_mut)();
    let lengths = Lengths {
        conditional: [1, 2],
        matched: [3],
        block_items: [4, 5],
        closure_block: [6, 7],
        loop_block: [8],
        unsafe_block: [9, 10],
        labelled: [11, 12, 13],
        tuple_index: [14, 15],
        method_chain: [16, 17],
        ranges: [18, 19],
        inline_const: [20, 21],
        lens: [Lens],
        closure_lens: Lens,
    };
    assert_eq!(lengths.labelled.len() + lengths.tuple_index.len(), 5);
    let mut byte = 0u8;
    let pointers: Pointers<'_, str> = Pointers {
        const_ptr: "s",
        mut_ptr: &mut byte,
        to_slice: &[1u8, 2][..],
        to_object: std::ptr::null_mut::<u8>() as *mut dyn fmt::Debug,
        nested: std::ptr::null(),
        diverging: never,
    };
    assert!(!pointers.const_ptr.is_null() && pointers.nested.is_null());
    value += 1;
    assert_eq!(value, 2);
    assert!(flag);
}

// ---------------------------------------------------------------------------
// The same shapes, serde-capable, checked through serde_json.

#[skip_serializing_none]
#[serde_as]
#[apply(HashMap<String, _> => #[serde(default)])]
#[derive(Debug, Default, PartialEq, Serialize, Deserialize)]
struct SerdeForms<'a> {
    #[serde(borrow)]
    text: &'a str,
    unit: (),
    one: (u8,),
    pair: (u8, String),
    paren: (u8),
    maybe_maybe: Option<Option<u8>>,
    std_option: std::option::Option<u8>,
    core_option: ::core::option::Option<u8>,
    grouped: (Option<u8>),
    #[serde(default)]
    by_macro: opt_u8!(),
    nested: Vec<Vec<Vec<u8>>>,
    map: HashMap<String, Vec<Option<u8>>>,
    #[serde_as(as = "Vec<Vec<DisplayFromStr>>")]
    shown: Vec<Vec<u8>>,
    #[serde_as(as = "HashMap<_, Vec<Option<_>>>")]
    placeholder_map: HashMap<String, Vec<Option<u8>>>,
    boxed: Box<Option<u8>>,
    list: Option<Box<Self>>,
}

#[test]
fn serde_forms_skip_only_written_options() {
    let value = SerdeForms {
        text: "t",
        shown: vec![vec![2]],
        ..SerdeForms::default()
    };
    // `(Option<u8>)` is an Option; a macro type and `Box<Option<_>>` are not
    // looked into.
    let text = serde_json::to_value(&value).unwrap();
    assert_eq!(
        text,
        json!({
            "text": "t",
            "unit": null,
            "one": [0],
            "pair": [0, ""],
            "paren": 0,
            "by_macro": null,
            "nested": [],
            "map": {},
            "shown": [["2"]],
            "placeholder_map": {},
            "boxed": null,
        })
    );
    let json_text = serde_json::to_string(&text).unwrap();
    let back: SerdeForms<'_> = serde_json::from_str(&json_text).unwrap();
    assert_eq!(back, value);
    let nested = SerdeForms {
        maybe_maybe: Some(None),
        list: Some(Box::new(SerdeForms::default())),
        ..SerdeForms::default()
    };
    let text = serde_json::to_value(&nested).unwrap();
    assert_eq!(text["maybe_maybe"], json!(null));
    assert_eq!(text["list"]["text"], json!(""));
}

// ---------------------------------------------------------------------------
// Items and their parts handed through declarative macros: the compiler
// wraps most fragments in invisible groups.

macro_rules! forwarded {
    (
        $vis:vis struct $name:ident<$lt:lifetime, $t:ident: $bound:path>
        [$len:expr, $lit:literal, $block:block]
        { $($field_vis:vis $field:ident: $ty:ty),* $(,)? }
    ) => {
        #[skip_serializing_none]
        #[serde_as]
        #[apply(Option<String> => #[serde(default)])]
        #[derive(Debug, PartialEq, Serialize, Deserialize)]
        $vis struct $name<$lt, 'other: $lt, $t: $bound + $lt = u8, const N: usize = $lit, const M: usize = $block>
        where
            $t: $bound,
            $lt: 'other,
            for<'x> &'x $t: PartialEq,
        {
            $($field_vis $field: $ty,)*
            #[serde(borrow)]
            borrowed: &$lt str,
            #[serde(borrow)]
            maybe_borrowed: Option<&$lt str>,
            lengths: ([u8; $len], [u8; $lit], [u8; $block]),
            #[serde(skip)]
            marker: PhantomData<(&'other $t, Lens<$lit>, Lens<$block>, [$t; N], [$t; M])>,
        }
    };
}

forwarded! {
    pub(crate) struct Forwarded<'a, T: Copy>
    [1 + 1, 3, { 4 }]
    {
        pub plain: u8,
        pub(crate) maybe: Option<u8>,
        named: Option<String>,
        generic: Vec<T>,
    }
}

macro_rules! forwarded_enum {
    ($name:ident { $($variant:ident = $value:expr),* } $ty:ty) => {
        #[skip_serializing_none]
        #[serde_as]
        #[apply($ty => #[serde(default)])]
        #[derive(Debug, PartialEq, Serialize, Deserialize)]
        #[repr(u8)]
        enum $name {
            $($variant = $value,)*
            Carrying { value: $ty } = 200,
        }
    };
}

forwarded_enum!(ForwardedEnum { A = 1, B = 1 << 2, C = { 3 + 4 } } Option<u8>);

// The tag of a `#[repr(u8)]` enum is its first byte.
fn tag(value: &ForwardedEnum) -> u8 {
    // SAFETY: a `repr(u8)` enum starts with its `u8` discriminant.
    unsafe { *(value as *const ForwardedEnum).cast::<u8>() }
}

pub trait Tr {
    type A;
    const N: u8;
}

impl Tr for u8 {
    type A = u8;
    const N: u8 = 9;
}

// Paths, literals and attributes forwarded by a declarative macro.
mod forwarding {
    pub mod inner {
        use serde::Serialize;

        macro_rules! forwarded_paths {
            ($tr:path, $rename:literal, $vis_path:path, $attr:meta, $item:item) => {
                #[quillon::skip_serializing_none]
                #[quillon::serde_as]
                #[quillon::apply(<u8 as crate::Tr>::A => #[serde(rename = "assoc")])]
                #[derive(Serialize)]
                pub struct Paths {
                    pub a: <u8 as $tr>::A,
                    #[serde(rename = $rename)]
                    pub b: Option<u8>,
                    pub(in $vis_path) c: u8,
                    #[$attr]
                    pub d: Option<u8>,
                }

                #[quillon::skip_serializing_none]
                #[derive(Clone, Copy)]
                #[repr(u8)]
                pub enum Qualified {
                    N = <u8 as $tr>::N,
                }

                #[quillon::skip_serializing_none]
                $item
            };
        }

        forwarded_paths!(
            crate::Tr,
            "bee",
            crate::forwarding,
            serde(rename = "dee"),
            #[derive(Serialize)]
            pub struct Whole {
                pub x: Option<u8>,
                pub y: u8,
            }
        );

        pub fn paths(b: Option<u8>) -> Paths {
            Paths {
                a: 1,
                b,
                c: 2,
                d: b,
            }
        }
    }
}

#[test]
fn forwarded_fragments_are_accepted() {
    let value: Forwarded<'_, '_, u8> = Forwarded {
        plain: 1,
        maybe: None,
        named: None,
        generic: vec![2],
        borrowed: "b",
        maybe_borrowed: None,
        lengths: ([0; 2], [0; 3], [0; 4]),
        marker: PhantomData,
    };
    let text = serde_json::to_string(&value).unwrap();
    assert_eq!(
        text,
        r#"{"plain":1,"generic":[2],"borrowed":"b","lengths":[[0,0],[0,0,0],[0,0,0,0]]}"#
    );
    let back: Forwarded<'_, '_, u8> = serde_json::from_str(&text).unwrap();
    assert_eq!(back, value);
    assert_eq!(
        [ForwardedEnum::A, ForwardedEnum::B, ForwardedEnum::C].map(|v| tag(&v)),
        [1, 4, 7]
    );
    assert_eq!(tag(&ForwardedEnum::Carrying { value: None }), 200);
    assert_eq!(
        serde_json::to_value(forwarding::inner::paths(None)).unwrap(),
        json!({"assoc": 1, "c": 2})
    );
    assert_eq!(
        serde_json::to_value(forwarding::inner::paths(Some(3))).unwrap(),
        json!({"assoc": 1, "bee": 3, "c": 2, "dee": 3})
    );
    assert_eq!(forwarding::inner::Qualified::N as u8, 9);
    assert_eq!(
        serde_json::to_value(forwarding::inner::Whole { x: None, y: 1 }).unwrap(),
        json!({"y": 1})
    );
    assert_eq!(
        serde_json::to_value(ForwardedEnum::Carrying { value: None }).unwrap(),
        json!({"Carrying": {}})
    );
    assert_eq!(
        serde_json::from_value::<ForwardedEnum>(json!({"Carrying": {}})).unwrap(),
        ForwardedEnum::Carrying { value: None }
    );
}

// ---------------------------------------------------------------------------
// Attributes with complex meta items.

fn default_name() -> String {
    "anonymous".into()
}

mod path {
    pub mod to {
        pub fn f() -> u8 {
            7
        }
    }
}

#[skip_serializing_none]
#[serde_as]
#[apply(u8 => #[serde(alias = "byte")])]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
#[serde(rename_all = "camelCase", deny_unknown_fields)]
#[allow(clippy::all, unused_qualifications)]
struct Meta {
    #[serde(rename = "a", default = "path::to::f")]
    first_field: u8,
    #[serde(rename(serialize = "ser", deserialize = "de"), default)]
    second_field: Option<u8>,
    #[serde(default = "default_name", alias = "nm")]
    name: String,
    #[doc = concat!("built ", "doc")]
    #[rustfmt::skip]
    doc_macro: Option<u8>,
    #[serde(bound(serialize = "u8: Serialize", deserialize = "u8: Deserialize<'de>"))]
    #[serde_as(as = "Option<DisplayFromStr>")]
    #[serde(default)]
    shown: Option<u8>,
}

#[test]
fn complex_meta_items_reach_serde_unchanged() {
    let value: Meta = serde_json::from_str(r#"{"de": 2, "docMacro": 3}"#).unwrap();
    assert_eq!(
        value,
        Meta {
            first_field: 7,
            second_field: Some(2),
            name: "anonymous".into(),
            doc_macro: Some(3),
            shown: None,
        }
    );
    assert_eq!(
        serde_json::to_value(&value).unwrap(),
        json!({"a": 7, "ser": 2, "name": "anonymous", "docMacro": 3})
    );
    let aliased: Meta = serde_json::from_str(r#"{"byte": 1, "nm": "x", "shown": "4"}"#).unwrap();
    assert_eq!(aliased.first_field, 1);
    assert_eq!(aliased.name, "x");
    assert_eq!(aliased.shown, Some(4));
}

// ---------------------------------------------------------------------------
// The string derives on generic types.

#[derive(Debug, PartialEq, DeserializeFromStr, SerializeDisplay)]
struct Tagged<'a, 'b: 'a, T: FromStr + fmt::Display = u8, const N: usize = 1>
where
    T: fmt::Debug,
    <T as FromStr>::Err: fmt::Display,
    for<'x> &'x T: fmt::Debug,
{
    value: T,
    marker: PhantomData<(&'a [(); N], &'b ())>,
}

impl<T: FromStr + fmt::Display + fmt::Debug, const N: usize> FromStr for Tagged<'_, '_, T, N>
where
    <T as FromStr>::Err: fmt::Display,
{
    type Err = String;

    fn from_str(s: &str) -> Result<Self, Self::Err> {
        let rest = s.strip_prefix("tag:").ok_or("no tag")?;
        let value = rest.parse().map_err(|e: T::Err| e.to_string())?;
        Ok(Tagged {
            value,
            marker: PhantomData,
        })
    }
}

impl<T: FromStr + fmt::Display + fmt::Debug, const N: usize> fmt::Display for Tagged<'_, '_, T, N>
where
    <T as FromStr>::Err: fmt::Display,
{
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "tag:{}", self.value)
    }
}

#[derive(Debug, PartialEq, DeserializeFromStr, SerializeDisplay)]
enum Choice<T>
where
    T: Copy,
{
    One(T),
    Two(T, T),
}

impl<T: Copy + FromStr> FromStr for Choice<T> {
    type Err = &'static str;

    fn from_str(s: &str) -> Result<Self, Self::Err> {
        let parse = |p: &str| p.parse::<T>().map_err(|_| "bad part");
        match s.split_once('+') {
            Some((a, b)) => Ok(Choice::Two(parse(a)?, parse(b)?)),
            None => Ok(Choice::One(parse(s)?)),
        }
    }
}

impl<T: Copy + fmt::Display> fmt::Display for Choice<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            Choice::One(a) => write!(f, "{a}"),
            Choice::Two(a, b) => write!(f, "{a}+{b}"),
        }
    }
}

#[derive(SerializeDisplay)]
struct Holder<T: ?Sized + fmt::Display>(Box<T>);

impl<T: ?Sized + fmt::Display> fmt::Display for Holder<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.0.fmt(f)
    }
}

#[derive(Debug, PartialEq, DeserializeFromStr)]
struct Unsized<T: ?Sized = str>(PhantomData<T>);

impl<T: ?Sized> FromStr for Unsized<T> {
    type Err = fmt::Error;

    fn from_str(_: &str) -> Result<Self, Self::Err> {
        Ok(Unsized(PhantomData))
    }
}

#[test]
fn string_derives_on_generic_types() {
    let tagged: Tagged<'_, '_> = Tagged {
        value: 3,
        marker: PhantomData,
    };
    assert_eq!(serde_json::to_string(&tagged).unwrap(), r#""tag:3""#);
    assert_eq!(
        serde_json::from_str::<Tagged<'_, '_>>(r#""tag:3""#).unwrap(),
        tagged
    );
    let long: Tagged<'_, '_, i64, 4> = serde_json::from_str(r#""tag:-9""#).unwrap();
    assert_eq!(long.value, -9);
    assert!(serde_json::from_str::<Tagged<'_, '_>>(r#""3""#).is_err());

    assert_eq!(
        serde_json::to_string(&Choice::Two(1, 2)).unwrap(),
        r#""1+2""#
    );
    assert_eq!(
        serde_json::from_str::<Choice<u8>>(r#""5""#).unwrap(),
        Choice::One(5)
    );

    let holder: Holder<str> = Holder("boxed".into());
    assert_eq!(serde_json::to_string(&holder).unwrap(), r#""boxed""#);
    assert_eq!(
        serde_json::from_str::<Unsized>(r#""x""#).unwrap(),
        Unsized(PhantomData)
    );
}

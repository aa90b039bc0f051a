//! The benchmark peer: `skip_serializing_none` and `SerializeDisplay` built on
//! syn, quote and proc-macro2, with the same behaviour as quillon's macros of
//! those names, so that the two can be timed on the same input.
//!
//! Differences that do not matter for the benchmark: without a
//! `#[quillon(crate = ...)]` option the derive names `::serde` and `::core`
//! directly instead of going through a runtime crate, and option errors use
//! syn's messages.

use proc_macro::TokenStream;
use proc_macro2::{Span, TokenStream as TokenStream2};
use quote::quote;
use syn::parse::Parser;
use syn::punctuated::Punctuated;
use syn::{
    parse_quote, Attribute, DeriveInput, Field, Fields, ItemEnum, ItemStruct, Meta, Path, Token,
    Type,
};

/// Gives every `Option` field `#[serde(skip_serializing_if = "Option::is_none")]`
/// unless it already names `skip_serializing_if` or carries `#[serialize_always]`
/// (which is removed). The arguments are ignored.
#[proc_macro_attribute]
pub fn skip_serializing_none(_args: TokenStream, item: TokenStream) -> TokenStream {
    let item = TokenStream2::from(item);
    let result = if let Ok(mut s) = syn::parse2::<ItemStruct>(item.clone()) {
        walk_fields(&mut s.fields).map(|()| quote!(#s))
    } else if let Ok(mut e) = syn::parse2::<ItemEnum>(item) {
        let mut errors = Ok(());
        for variant in &mut e.variants {
            combine(&mut errors, walk_fields(&mut variant.fields));
        }
        errors.map(|()| quote!(#e))
    } else {
        Err(syn::Error::new(
            Span::call_site(),
            "The attribute can only be applied to struct or enum definitions.",
        ))
    };
    result.unwrap_or_else(syn::Error::into_compile_error).into()
}

/// Runs the field step on every field, keeping every error in field order.
fn walk_fields(fields: &mut Fields) -> syn::Result<()> {
    let mut errors = Ok(());
    for field in fields.iter_mut() {
        let step = add_attr_to_field(field)
            .map_err(|message| syn::Error::new_spanned(&*field, message));
        combine(&mut errors, step);
    }
    errors
}

fn combine(acc: &mut syn::Result<()>, next: syn::Result<()>) {
    match (acc.as_mut(), next) {
        (_, Ok(())) => {}
        (Ok(()), Err(e)) => *acc = Err(e),
        (Err(a), Err(e)) => a.combine(e),
    }
}

fn add_attr_to_field(field: &mut Field) -> Result<(), String> {
    if is_std_option(&field.ty) {
        let has_key = field_has_attribute(field, "serde", "skip_serializing_if");
        let before = field.attrs.len();
        field.attrs.retain(|a| !a.path().is_ident("serialize_always"));
        let had_marker = field.attrs.len() != before;
        match (has_key, had_marker) {
            (true, true) => {
                let mut message = String::from(
                    "The attributes `serialize_always` and \
                     `serde(skip_serializing_if = \"...\")` cannot be used on the same field",
                );
                if let Some(name) = &field.ident {
                    message.push_str(&format!(": `{name}`"));
                }
                message.push('.');
                Err(message)
            }
            (false, false) => {
                field
                    .attrs
                    .push(parse_quote!(#[serde(skip_serializing_if = "Option::is_none")]));
                Ok(())
            }
            _ => Ok(()),
        }
    } else if field.attrs.iter().any(|a| a.path().is_ident("serialize_always")) {
        Err("`serialize_always` may only be used on fields of type `Option`.".to_owned())
    } else {
        Ok(())
    }
}

/// Whether the type is written as `Option`, `std::option::Option` or
/// `core::option::Option` (with or without a leading `::` on the long forms),
/// looking through parentheses, invisible groups and a qualified self type.
fn is_std_option(ty: &Type) -> bool {
    match ty {
        Type::Group(g) => is_std_option(&g.elem),
        Type::Paren(p) => is_std_option(&p.elem),
        Type::Path(p) => {
            if let Some(qself) = &p.qself {
                return is_std_option(&qself.ty);
            }
            let path = &p.path;
            let segs: Vec<_> = path.segments.iter().map(|s| &s.ident).collect();
            match segs.as_slice() {
                [one] => path.leading_colon.is_none() && *one == "Option",
                [root, option, name] => {
                    (*root == "std" || *root == "core") && *option == "option" && *name == "Option"
                }
                _ => false,
            }
        }
        _ => false,
    }
}

/// Whether one of the field's `#[namespace(...)]` lists holds `name` as a bare
/// path or as `name = value`. Lists that do not parse as meta items are skipped.
fn field_has_attribute(field: &Field, namespace: &str, name: &str) -> bool {
    field.attrs.iter().any(|attr| {
        if !attr.path().is_ident(namespace) {
            return false;
        }
        let Meta::List(list) = &attr.meta else {
            return false;
        };
        let Ok(items) =
            Punctuated::<Meta, Token![,]>::parse_terminated.parse2(list.tokens.clone())
        else {
            return false;
        };
        items.iter().any(|item| match item {
            Meta::Path(p) => p.is_ident(name),
            Meta::NameValue(nv) => nv.path.is_ident(name),
            Meta::List(_) => false,
        })
    })
}

/// Implements `Serialize` by writing the value's `Display` form with
/// `collect_str`, for exactly the instantiations that are `Display`.
#[proc_macro_derive(SerializeDisplay, attributes(quillon))]
pub fn derive_serialize_display(item: TokenStream) -> TokenStream {
    let mut input = match syn::parse::<DeriveInput>(item) {
        Ok(input) => input,
        Err(e) => return e.into_compile_error().into(),
    };
    let runtime = match runtime_path(&input.attrs) {
        Ok(runtime) => runtime,
        Err(e) => return e.into_compile_error().into(),
    };
    let (serde, display, result) = match &runtime {
        Some(p) => (
            quote!(#p::serde),
            quote!(#p::__private__::Display),
            quote!(#p::__private__::Result),
        ),
        None => (
            quote!(::serde),
            quote!(::core::fmt::Display),
            quote!(::core::result::Result),
        ),
    };
    input
        .generics
        .make_where_clause()
        .predicates
        .push(parse_quote!(Self: #display));
    let name = &input.ident;
    let (impl_generics, type_generics, where_clause) = input.generics.split_for_impl();
    quote! {
        #[automatically_derived]
        impl #impl_generics #serde::Serialize for #name #type_generics #where_clause {
            fn serialize<__S>(&self, serializer: __S) -> #result<__S::Ok, __S::Error>
            where
                __S: #serde::Serializer,
            {
                serializer.collect_str(&self)
            }
        }
    }
    .into()
}

/// Reads `crate = "path"` or `crate = path` from the type's `#[quillon(...)]`
/// attributes, reporting every unknown, repeated or malformed key.
fn runtime_path(attrs: &[Attribute]) -> syn::Result<Option<Path>> {
    let mut path: Option<Path> = None;
    let mut errors = Ok(());
    for attr in attrs.iter().filter(|a| a.path().is_ident("quillon")) {
        if matches!(attr.meta, Meta::Path(_)) {
            continue;
        }
        let parsed = attr.parse_nested_meta(|meta| {
            if !meta.path.is_ident("crate") {
                return Err(meta.error("unknown field, expected `crate`"));
            }
            if path.is_some() {
                return Err(meta.error("duplicate field `crate`"));
            }
            let value = meta.value()?;
            let p = if value.peek(syn::LitStr) {
                value.parse::<syn::LitStr>()?.parse::<Path>()?
            } else {
                value.parse::<Path>()?
            };
            path = Some(p);
            Ok(())
        });
        combine(&mut errors, parsed);
    }
    errors.map(|()| path)
}

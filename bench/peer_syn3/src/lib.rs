//! The cold-build peer: `skip_serializing_none`, `SerializeDisplay` and
//! `DeserializeFromStr` written on syn 3 with the features serde's derive
//! already builds it with (no `full`), so that a serde program that uses
//! them compiles syn once, as a serde user who writes such macros on syn
//! would. It behaves as quillon's macros of those names do on the
//! programs of `program.py`: the attribute takes a struct or an enum (parsed
//! as a `DeriveInput`), the derives write the same impls through `::serde`.
//!
//! Left out, as the benchmark does not use it: `#[quillon(crate = ...)]`
//! (the derives name `::serde` and `::core` directly). Errors carry
//! quillon's texts at syn's spans.

use proc_macro::TokenStream;
use proc_macro2::{Span, TokenStream as TokenStream2};
use quote::{quote, ToTokens};
use syn::parse::Parser;
use syn::punctuated::Punctuated;
use syn::{parse_quote, Data, DeriveInput, Field, Fields, Meta, Token, Type};

/// Gives every `Option` field `#[serde(skip_serializing_if = "Option::is_none")]`
/// unless it already names `skip_serializing_if` or carries `#[serialize_always]`
/// (which is removed). The arguments are ignored.
#[proc_macro_attribute]
pub fn skip_serializing_none(_args: TokenStream, item: TokenStream) -> TokenStream {
    let result = syn::parse2::<DeriveInput>(TokenStream2::from(item))
        .map_err(|_| {
            syn::Error::new(
                Span::call_site(),
                "The attribute can only be applied to struct or enum definitions.",
            )
        })
        .and_then(|mut input| {
            let mut errors = Ok(());
            match &mut input.data {
                Data::Struct(data) => combine(&mut errors, walk_fields(&mut data.fields)),
                Data::Enum(data) => {
                    for variant in &mut data.variants {
                        combine(&mut errors, walk_fields(&mut variant.fields));
                    }
                }
                Data::Union(_) => {
                    errors = Err(syn::Error::new(
                        Span::call_site(),
                        "The attribute can only be applied to struct or enum definitions.",
                    ))
                }
            }
            errors.map(|()| quote!(#input))
        });
    result.unwrap_or_else(syn::Error::into_compile_error).into()
}

/// Runs the field step on every field, keeping every error in field order.
fn walk_fields(fields: &mut Fields) -> syn::Result<()> {
    let mut errors = Ok(());
    for field in fields.iter_mut() {
        let step =
            add_attr_to_field(field).map_err(|message| syn::Error::new_spanned(&*field, message));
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
        let Ok(items) = Punctuated::<Meta, Token![,]>::parse_terminated.parse2(list.tokens.clone())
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
    input
        .generics
        .make_where_clause()
        .predicates
        .push(parse_quote!(Self: ::core::fmt::Display));
    let name = &input.ident;
    let (impl_generics, type_generics, where_clause) = input.generics.split_for_impl();
    quote! {
        #[automatically_derived]
        impl #impl_generics ::serde::Serialize for #name #type_generics #where_clause {
            fn serialize<__S>(&self, serializer: __S) -> ::core::result::Result<__S::Ok, __S::Error>
            where
                __S: ::serde::Serializer,
            {
                serializer.collect_str(&self)
            }
        }
    }
    .into()
}

/// Implements `Deserialize` by parsing a string (or UTF-8 bytes) with
/// `FromStr`, for exactly the instantiations that are `FromStr` with a
/// `Display` error.
#[proc_macro_derive(DeserializeFromStr, attributes(quillon))]
pub fn derive_deserialize_from_str(item: TokenStream) -> TokenStream {
    let mut input = match syn::parse::<DeriveInput>(item) {
        Ok(input) => input,
        Err(e) => return e.into_compile_error().into(),
    };
    let name = input.ident.clone();
    let type_generics = input.generics.split_for_impl().1.to_token_stream();
    let mut generics = input.generics.clone();
    generics.params.insert(0, parse_quote!('de));
    {
        let predicates = &mut generics.make_where_clause().predicates;
        predicates.push(parse_quote!(Self: ::core::str::FromStr));
        predicates.push(parse_quote!(<Self as ::core::str::FromStr>::Err: ::core::fmt::Display));
    }
    input.generics = generics;
    let (impl_generics, _, where_clause) = input.generics.split_for_impl();
    quote! {
        #[automatically_derived]
        impl #impl_generics ::serde::Deserialize<'de> for #name #type_generics #where_clause {
            fn deserialize<__D>(deserializer: __D) -> ::core::result::Result<Self, __D::Error>
            where
                __D: ::serde::Deserializer<'de>,
            {
                struct Helper<__S>(::core::marker::PhantomData<__S>);
                impl<'de, __S> ::serde::de::Visitor<'de> for Helper<__S>
                where
                    __S: ::core::str::FromStr,
                    <__S as ::core::str::FromStr>::Err: ::core::fmt::Display,
                {
                    type Value = __S;
                    fn expecting(
                        &self,
                        formatter: &mut ::core::fmt::Formatter<'_>,
                    ) -> ::core::fmt::Result {
                        ::core::fmt::Display::fmt("a string", formatter)
                    }
                    fn visit_str<__E>(self, value: &str) -> ::core::result::Result<Self::Value, __E>
                    where
                        __E: ::serde::de::Error,
                    {
                        value.parse::<Self::Value>().map_err(::serde::de::Error::custom)
                    }
                    fn visit_bytes<__E>(self, value: &[u8]) -> ::core::result::Result<Self::Value, __E>
                    where
                        __E: ::serde::de::Error,
                    {
                        let utf8 = ::core::str::from_utf8(value).map_err(::serde::de::Error::custom)?;
                        self.visit_str(utf8)
                    }
                }
                deserializer.deserialize_str(Helper(::core::marker::PhantomData))
            }
        }
    }
    .into()
}

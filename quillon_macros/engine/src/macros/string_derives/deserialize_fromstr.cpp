
/*
 * Generates a `Deserialize` impl that reads a string and parses it through the type's `FromStr`.
 * derive_deserialize_fromstr is the entry for raw item tokens; it leaves parsing, options and
 * error output to expand_string_derive, which calls deserialize_fromstr back with the parsed type
 * and the runtime path.
 */
#include "macros/entries.hpp"
#include "macros/string_derives/derive_options.hpp"
#include "macros/string_derives/string_derives.hpp"
#include "syntax/parse.hpp"
#include "tokens/quote.hpp"

namespace quillon {

TokenStream deserialize_fromstr(DeriveInput input, const Path& quillon_path) {
  const TokenStream path = path_tokens(quillon_path);
  static constinit QuoteTemplate self_from_str(
      "Self: #path::__private__::FromStr");
  static constinit QuoteTemplate error_display(
      "<Self as #path::__private__::FromStr>::Err: "
      "#path::__private__::Display");
  // Both predicates go in before the split below, which would otherwise miss a clause created
  // here. They make the impl depend on `Self: FromStr` and a displayable error instead of adding
  // bounds to each type parameter.
  push_where_predicate(input.generics, quote(self_from_str, {{"path", &path}}));
  push_where_predicate(input.generics, quote(error_display, {{"path", &path}}));

  DeImplSplit split = split_with_de_lifetime(input.generics);
  TokenStream impl_generics;
  split.impl_generics.to_tokens(impl_generics);
  TokenStream where_clause;
  append_where_clause(split.where_clause, where_clause);
  // The identifier token is taken over as it is, so the name in the impl keeps its source span.
  const TokenStream name{*input.ident};

  // Rust does not let an item inside a function use the outer impl's generics or `Self`, so Helper
  // declares its own `__S` and repeats the bounds. `__S` is inferred as `Self` from the return
  // type of deserialize. visit_bytes checks for UTF-8 first and then goes through visit_str, so
  // both inputs share one parsing step and report errors through `custom`.
  static constinit QuoteTemplate deserialize_impl(R"(#[automatically_derived]
impl #impl_generics #path::serde::Deserialize<'de> for #name #ty_generics
#where_clause
{
    fn deserialize<__D>(deserializer: __D)
        -> #path::__private__::Result<Self, __D::Error>
    where
        __D: #path::serde::Deserializer<'de>,
    {
        struct Helper<__S>(#path::__private__::PhantomData<__S>);

        impl<'de, __S> #path::serde::de::Visitor<'de> for Helper<__S>
        where
            __S: #path::__private__::FromStr,
            <__S as #path::__private__::FromStr>::Err: #path::__private__::Display,
        {
            type Value = __S;

            fn expecting(&self, formatter: &mut #path::core::fmt::Formatter<'_>)
                -> #path::core::fmt::Result
            {
                #path::__private__::Display::fmt("a string", formatter)
            }

            fn visit_str<__E>(self, value: &str)
                -> #path::__private__::Result<Self::Value, __E>
            where
                __E: #path::serde::de::Error,
            {
                value.parse::<Self::Value>().map_err(#path::serde::de::Error::custom)
            }

            fn visit_bytes<__E>(self, value: &[u8])
                -> #path::__private__::Result<Self::Value, __E>
            where
                __E: #path::serde::de::Error,
            {
                let utf8 = #path::core::str::from_utf8(value)
                    .map_err(#path::serde::de::Error::custom)?;
                self.visit_str(utf8)
            }
        }

        deserializer.deserialize_str(Helper(#path::__private__::PhantomData))
    }
})");
  return quote(deserialize_impl, {{"impl_generics", &impl_generics},
                                  {"path", &path},
                                  {"name", &name},
                                  {"ty_generics", &split.type_generics},
                                  {"where_clause", &where_clause}});
}

TokenStream derive_deserialize_fromstr(TokenSlice item) {
  return expand_string_derive(item, deserialize_fromstr);
}

}  // namespace quillon

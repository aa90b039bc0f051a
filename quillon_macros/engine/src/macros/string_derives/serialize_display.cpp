
/*
 * Generates a `Serialize` impl that writes the type's `Display` form as a string.
 * derive_serialize_display takes the raw item tokens and goes through expand_string_derive, which
 * calls serialize_display back only once the item and its options have been read without errors.
 */
#include "macros/entries.hpp"
#include "macros/string_derives/derive_options.hpp"
#include "macros/string_derives/string_derives.hpp"
#include "syntax/parse.hpp"
#include "tokens/quote.hpp"

namespace quillon {

TokenStream serialize_display(DeriveInput input, const Path& quillon_path) {
  const TokenStream path = path_tokens(quillon_path);
  static constinit QuoteTemplate self_display(
      "Self: #path::__private__::Display");
  // Pushed before the split, so that the split's clause pointer sees it even when the type had no
  // where clause.
  push_where_predicate(input.generics, quote(self_display, {{"path", &path}}));

  ImplSplit split = split_for_impl(input.generics);
  TokenStream impl_generics;
  split.impl_generics.to_tokens(impl_generics);
  TokenStream where_clause;
  append_where_clause(split.where_clause, where_clause);
  const TokenStream name{*input.ident};

  // collect_str formats the value straight into the serializer, so the generated code need not
  // build a String itself. `&self` is a reference to a reference, which works because `Display` is
  // implemented through references.
  static constinit QuoteTemplate serialize_impl(R"(#[automatically_derived]
impl #impl_generics #path::serde::Serialize for #name #ty_generics
#where_clause
{
    fn serialize<__S>(&self, serializer: __S)
        -> #path::__private__::Result<__S::Ok, __S::Error>
    where
        __S: #path::serde::Serializer,
    {
        serializer.collect_str(&self)
    }
})");
  return quote(serialize_impl, {{"impl_generics", &impl_generics},
                                {"path", &path},
                                {"name", &name},
                                {"ty_generics", &split.type_generics},
                                {"where_clause", &where_clause}});
}

TokenStream derive_serialize_display(TokenSlice item) {
  return expand_string_derive(item, serialize_display);
}

}  // namespace quillon

// What the string-conversion derives share: the `#[quillon(...)]` options of
// the derived type, the runtime library path that generated code starts
// with, and the tokens of the type's generics for an impl header.
#pragma once

#include "diagnostics/diagnostic.hpp"
#include "syntax/ast.hpp"
#include "tokens/token.hpp"
#include "utils/maybe.hpp"

namespace quillon {

// The options a derived type carries in `#[quillon(...)]`.
struct DeriveOptions {
  // `crate = ...`: where the runtime library is reachable.
  Maybe<Path> crate_path;

  // Reads every `#[quillon(...)]` attribute of the input: the options, or
  // every error met, in source order.
  static Result<DeriveOptions> from_derive_input(const DeriveInput& input);

  // The `crate` path as given, or `::quillon`.
  Path get_quillon_path() const;
};

// The reading behind from_derive_input, before rendering: nothing and the
// options filled in, or every error met, in source order.
Diagnostic read_derive_options(NodeList<Attribute> attrs, DeriveOptions& out);

// The steps of a string-conversion derive: parse the item as a derive input
// (a syntax error becomes the output), read the options (their errors become
// the output), then generate with the runtime path.
using DeriveGenerator = TokenStream (*)(DeriveInput input,
                                        const Path& quillon_path);
TokenStream expand_string_derive(TokenSlice item, DeriveGenerator generate);

// --- generics for impl headers -----------------------------------------------

// The type's parameters as an impl declares them: lifetimes first, then type
// and const parameters in their declared order, attributes and bounds kept,
// defaults dropped. Prints nothing when the type has no parameters.
struct ImplGenerics {
  const Generics* generics = nullptr;
  void to_tokens(TokenStream& out) const;
};

// As ImplGenerics with a leading lifetime `'de` (no bounds), for a
// deserialisation impl. Always gives at least `<'de>`.
struct DeImplGenerics {
  const Generics* generics = nullptr;
  void to_tokens(TokenStream& out) const;
};

// `Name<'a, T, N>` minus the name: the parameter names only, lifetimes
// first; nothing when the type has no parameters.
TokenStream type_generics_tokens(const Generics& generics);

struct ImplSplit {
  ImplGenerics impl_generics;
  TokenStream type_generics;
  const WhereClause* where_clause = nullptr;  // borrowed; null when none
};

struct DeImplSplit {
  DeImplGenerics impl_generics;
  TokenStream type_generics;
  const WhereClause* where_clause = nullptr;  // borrowed; null when none
};

// Both borrow `generics`, which must outlive the result.
ImplSplit split_for_impl(const Generics& generics);
DeImplSplit split_with_de_lifetime(const Generics& generics);

// Appends `predicate` to the where clause, creating an empty clause first
// when the type has none. A trailing comma already written is reused, so
// predicates stay separated by single commas.
void push_where_predicate(Generics& generics, TokenSlice predicate);

// `where` and the predicates with their commas as they stand; nothing for a
// null clause.
void append_where_clause(const WhereClause* where_clause, TokenStream& out);

}  // namespace quillon

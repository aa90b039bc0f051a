/*
 * Turns a derive's item tokens into generated code or compile errors, and supplies the generics
 * and where-clause tokens that a generated impl header needs. Control enters at
 * expand_string_derive, which parses the item, reads its options and hands the parsed input with
 * the runtime path to a generator callback. The generator adds its predicates with
 * push_where_predicate, then splits the generics and prints the parts. The splits point into the
 * generics they were made from, so the order is push, split, then print while the input is still
 * alive.
 */
#include "macros/string_derives/derive_options.hpp"

#include "diagnostics/diagnostic.hpp"
#include "options/reader.hpp"
#include "syntax/parse.hpp"
#include "tokens/compile_error.hpp"
#include "utils/traits.hpp"

namespace quillon {
// Named rather than anonymous: the engine is also built as one translation
// unit, where anonymous namespaces of all sources merge.
namespace derive_options_detail {

void append_all(TokenStream& out, TokenSlice tokens) {
  out.insert(out.end(), tokens.begin(), tokens.end());
}

bool is_lifetime(const GenericParam& param) {
  return param.kind == GenericParam::Kind::Lifetime;
}

// `'de` as a lexer would give it: a joint `'` and the identifier.
void append_de_lifetime(TokenStream& out) {
  out.push_back(make_punct('\'', Spacing::Joint));
  out.push_back(make_ident("de"));
}

// The default is left out because Rust accepts one on a type declaration but not on an impl:
// `const N: usize = 3` gives `const N: usize`, with the type coming from the bounds.
void append_impl_param(const GenericParam& param, TokenStream& out) {
  append_all(out, param.attrs);
  append_all(out, param.const_kw);
  append_all(out, param.name);
  append_all(out, param.bounds);
}

// `<` [`'de`] lifetimes, then type and const parameters, `>`; nothing when
// the list would be empty.
void append_impl_params(const Generics& generics, bool with_de,
                        TokenStream& out) {
  if (!with_de && generics.params.empty()) return;
  append_punct(out, "<");
  bool first = true;
  auto separate = [&] {
    if (!first) append_punct(out, ",");
    first = false;
  };
  if (with_de) {
    separate();
    append_de_lifetime(out);
  }
  // Two passes over the same list put lifetimes first, as Rust requires, and keep the declared
  // order within each pass: `<T, 'a>` with `'de` gives `<'de, 'a, T>`.
  for (bool lifetimes : {true, false}) {
    for (const GenericParam& param : generics.params) {
      if (is_lifetime(param) != lifetimes) continue;
      separate();
      append_impl_param(param, out);
    }
  }
  append_punct(out, ">");
}

Path default_quillon_path() {
  Path path;
  TokenStream colons;
  append_punct(colons, "::");
  // The path refers to its two colon tokens, so they are stored rather than left in the local
  // stream, which ends with this function.
  TokenSlice stored = store_tokens(colons);
  path.leading_colon.assign(stored[0], stored[1]);
  PathSegment segment;
  segment.ident = TokenRef::stored(make_ident("quillon"));
  path.segments = single_node(segment);
  return path;
}

}  // namespace derive_options_detail

namespace dod = derive_options_detail;

Diagnostic read_derive_options(NodeList<Attribute> attrs, DeriveOptions& out) {
  Maybe<Path> crate_path;
  const KeySpec keys[] = {path_key("crate", crate_path)};
  DiagnosticCollector errors;
  FlatVector<bool> seen;
  // All attributes go through one call with one `seen` list, so a key repeated in a second
  // `#[quillon(...)]` still counts as a duplicate.
  read_record_attributes(attrs, "quillon", keys, /*ignore_unknown=*/false, seen,
                         errors);
  if (Diagnostic error = move(errors).finish()) {
    return error;
  }
  // Reached only when no error was collected, so a failed reading leaves `out` as it was.
  out.crate_path = move(crate_path);
  return {};
}

Result<DeriveOptions> DeriveOptions::from_derive_input(
    const DeriveInput& input) {
  DeriveOptions options;
  if (Diagnostic error = read_derive_options(input.attrs, options)) {
    return error;
  }
  return options;
}

TokenStream expand_string_derive(TokenSlice item, DeriveGenerator generate) {
  DeriveInput input;
  DiagnosticMessage error;
  if (!parse_derive_input(item, input, &error)) {
    return render_diagnostic(diagnostic_of(error));
  }
  Result<DeriveOptions> options = DeriveOptions::from_derive_input(input);
  if (!options.ok()) return render_diagnostic(options.error());
  const Path quillon_path = options.value().get_quillon_path();
  return generate(move(input), quillon_path);
}

Path DeriveOptions::get_quillon_path() const {
  if (crate_path) return *crate_path;
  return dod::default_quillon_path();
}

void ImplGenerics::to_tokens(TokenStream& out) const {
  dod::append_impl_params(*generics, /*with_de=*/false, out);
}

void DeImplGenerics::to_tokens(TokenStream& out) const {
  dod::append_impl_params(*generics, /*with_de=*/true, out);
}

TokenStream type_generics_tokens(const Generics& generics) {
  TokenStream out;
  if (generics.params.empty()) return out;
  append_punct(out, "<");
  bool first = true;
  for (bool lifetimes : {true, false}) {
    for (const GenericParam& param : generics.params) {
      if (dod::is_lifetime(param) != lifetimes) continue;
      if (!first) append_punct(out, ",");
      first = false;
      dod::append_all(out, param.name);
    }
  }
  append_punct(out, ">");
  return out;
}

namespace derive_options_detail {

// Both splits differ only in the tokens they give for the impl's parameters.
template <class Split>
Split split_of(const Generics& generics) {
  Split split;
  split.impl_generics.generics = &generics;
  split.type_generics = type_generics_tokens(generics);
  // Points at the clause inside the generics. For a type without a clause the pointer stays null
  // even if a predicate is pushed afterwards, which is why predicates have to be pushed before
  // splitting.
  if (generics.where_clause) split.where_clause = &*generics.where_clause;
  return split;
}

}  // namespace derive_options_detail

ImplSplit split_for_impl(const Generics& generics) {
  return dod::split_of<ImplSplit>(generics);
}

DeImplSplit split_with_de_lifetime(const Generics& generics) {
  return dod::split_of<DeImplSplit>(generics);
}

void push_where_predicate(Generics& generics, TokenSlice predicate) {
  if (!generics.where_clause) {
    WhereClause clause;
    clause.where_kw = TokenRef::stored(make_ident("where"));
    generics.where_clause = move(clause);
  }
  WhereClause& clause = *generics.where_clause;
  if (!clause.predicates.empty()) {
    // Equal counts mean a trailing comma was written. `T: Copy` has one predicate and no comma, so
    // a comma is added; `T: Copy,` has one of each, so its comma is reused and the next push,
    // seeing two predicates and one comma, adds one.
    if (clause.commas.size() < clause.predicates.size()) {
      clause.commas = appended(clause.commas, make_punct(','));
    } else {
      // A written trailing comma now separates; it may have been joint to
      // whatever followed it in the source.
      NodeVector<TokenTree> commas = clause.commas.vector();
      commas.back().spacing = Spacing::Alone;
      clause.commas = keep_nodes(move(commas));
    }
  }
  // The predicate is copied into storage because callers pass slices of temporary streams, while
  // the clause is read later.
  clause.predicates =
      appended(clause.predicates, WherePredicate{store_tokens(predicate)});
}

void append_where_clause(const WhereClause* where_clause, TokenStream& out) {
  if (!where_clause) return;
  out.push_back(*where_clause->where_kw);
  for (std::size_t i = 0; i < where_clause->predicates.size(); ++i) {
    dod::append_all(out, where_clause->predicates[i].tokens);
    // Comma i follows predicate i. The last predicate normally has no comma, and a trailing one is
    // printed if the clause still holds it.
    if (i < where_clause->commas.size()) out.push_back(where_clause->commas[i]);
  }
}

}  // namespace quillon

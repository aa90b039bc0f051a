// `#[cfg_attr(PRED, a, b, ...)]`: the attributes a field attribute holds
// under a condition, read without evaluating the condition.
//
// The macros run before the compiler expands `cfg_attr` on fields, so
// `#[cfg_attr(feature = "serde", serde_as(as = "X"))]` reaches them as
// written. These helpers let a macro read the held attributes, generate its
// own attributes under the same condition, and edit what the layers hold.
//
// A condition is the list of predicates of the layers around a held
// attribute, outermost first: `cfg_attr(A, cfg_attr(B, x))` holds `x` under
// `[A, B]`. Written as one predicate it is `A` for one layer and `all(A, B)`
// for several.
#pragma once

#include "syntax/ast.hpp"
#include "utils/function_ref.hpp"

namespace quillon {

struct HeldAttribute {
  // Outermost first; empty for an attribute that is not inside `cfg_attr`.
  NodeList<TokenSlice> predicates;
  // The held attribute. Its `#` and brackets carry the span of the written
  // `cfg_attr` attribute, its contents the spans of the written tokens.
  Attribute attr;

  bool is_conditional() const { return !predicates.empty(); }
  // `A`, or `all(A, B, ...)` for nested layers; empty when unconditional.
  TokenStream condition() const;
};

// Whether `attr` is `#[cfg_attr(...)]` (its path exactly `cfg_attr`, with a
// list).
bool is_cfg_attr(const Attribute& attr);

// Whether one of `attrs` is `#[cfg_attr(...)]`; when none is, every
// attribute stands for itself.
bool has_cfg_attr(NodeList<Attribute> attrs);

// What every attribute of `attrs` stands for, in source order: an attribute
// that is not `cfg_attr` stands for itself; `#[cfg_attr(P, a, b)]` for `a`
// and `b` under P, and so on through nested layers. A `cfg_attr` whose
// contents are not `predicate, attribute, ...` stands for itself, to be
// reported by the compiler.
NodeVector<HeldAttribute> held_attributes(NodeList<Attribute> attrs);

// The predicates written as one: `A` for one, `all(A, B, ...)` for several.
// Generated tokens carry the call-site span; the predicates keep theirs.
TokenStream combined_predicate(NodeList<TokenSlice> predicates);
// `not(P)` for one condition, `not(any(P1, P2, ...))` for several, so that it
// holds exactly when none of them does.
TokenStream negated_conditions(NodeList<TokenSlice> conditions);

// `#[cfg_attr(condition, contents of attr)]`, with call-site `#`, brackets
// and `cfg_attr`.
Attribute conditional_attribute(TokenSlice condition, const Attribute& attr);

// What to do with one held attribute of `edit_held_attributes`.
enum class HeldEdit : std::uint8_t { Keep, Remove };
using HeldEditor =
    FunctionRef<HeldEdit(Attribute& held, NodeList<TokenSlice> predicates)>;

// Calls `edit` on every attribute that the `cfg_attr` attribute `attr` holds,
// nested layers included (not on `attr` itself, nor on the nested
// `cfg_attr`s), with the predicates around it, outermost first (a view
// valid during that call only). The editor may change a held attribute's list
// contents, or ask for it to be removed. A layer that the edit leaves holding
// nothing is removed from the layer around it. Returns false when the edit left
// `attr` itself holding nothing, for the caller to remove it (a `cfg_attr`
// written empty stays). `attr` is unchanged when nothing was edited.
bool edit_held_attributes(Attribute& attr, const HeldEditor& edit);

}  // namespace quillon

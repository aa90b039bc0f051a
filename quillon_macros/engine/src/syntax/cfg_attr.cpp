/*
 * Cuts the contents of a `cfg_attr` at its commas, parses each piece as an attribute of its own
 * and goes down into the nested layers. Reading and editing share this cut and a stack of
 * predicates: a layer pushes its predicate before it visits its pieces and pops it afterwards, so
 * the stack lists the conditions around the current piece, outermost first. Editing works from the
 * inside out and writes a layer back only when something in it changed. The remaining functions
 * turn such predicates into one condition, negate conditions or wrap an attribute in a new
 * `cfg_attr`.
 */
#include "syntax/cfg_attr.hpp"

#include "syntax/parse.hpp"
#include "tokens/quote.hpp"
#include "utils/sequence.hpp"
#include "utils/traits.hpp"

namespace quillon {
namespace cfg_attr_detail {

// The contents of `cfg_attr(...)` cut at its top-level commas: the
// predicate, then one piece per held attribute, each with the comma written
// before it. The pieces view the stored contents.
struct CfgAttrPieces {
  TokenSlice predicate;
  struct Held {
    TokenTree comma;  // the comma before the piece
    TokenSlice tokens;
  };
  NodeVector<Held> held;
  // Set only when nothing follows the last comma, as in `a, y,`. It is kept so that joined_pieces
  // can write it back.
  Maybe<TokenTree> trailing_comma;
};

// False when the contents are not `predicate, attribute, ...` (an empty
// predicate, or no comma after it).
bool split_cfg_attr(TokenSlice contents, CfgAttrPieces& out) {
  // For `a, x, y,` the predicate is `a`, the held pieces are `x` and `y`, and the last comma is
  // the trailing one. A comma inside parentheses is not seen, because a group is a single token
  // here. After a false return `out` may be partly filled and must not be used.
  std::size_t i = 0;
  while (i < contents.size() && !contents[i].is_punct(',')) ++i;
  out.predicate = contents.sub(0, i);
  if (out.predicate.empty() || i == contents.size()) return false;
  while (i < contents.size()) {
    CfgAttrPieces::Held piece;
    // contents[i] is a comma at this point, since the scans before it stop only at a comma or at
    // the end.
    piece.comma = contents[i++];
    std::size_t start = i;
    while (i < contents.size() && !contents[i].is_punct(',')) ++i;
    piece.tokens = contents.sub(start, i);
    // An empty piece is accepted only at the very end. `a,` therefore succeeds with nothing held,
    // while `a, x, , y` fails.
    if (piece.tokens.empty()) {
      if (i < contents.size()) return false;  // `, ,`
      out.trailing_comma = piece.comma;
      break;
    }
    out.held.push_back(piece);
  }
  return true;
}

TokenStream joined_pieces(const CfgAttrPieces& pieces) {
  // Undoes split_cfg_attr. Each piece brings the comma before it, so leaving a piece out also
  // drops its comma: `a, y, x,` without `x` becomes `a, y,`.
  TokenStream out = pieces.predicate.stream();
  for (const CfgAttrPieces::Held& piece : pieces.held) {
    out.push_back(piece.comma);
    out.append(piece.tokens.data(), piece.tokens.size());
  }
  if (pieces.trailing_comma) out.push_back(*pieces.trailing_comma);
  return out;
}

// A copy of the predicates around an attribute, for it to keep.
NodeList<TokenSlice> kept_predicates(const NodeVector<TokenSlice>& predicates) {
  // The walk goes on pushing and popping its stack, so a result needs its own list. The slices are
  // copied, not the tokens they view.
  if (predicates.empty()) return {};
  return keep_nodes(NodeVector<TokenSlice>(predicates));
}

// The attribute a piece of `attr`'s list holds; false when the piece is not
// an attribute (the compiler reports that).
bool parse_held(const Attribute& attr, const CfgAttrPieces::Held& piece,
                Attribute& held) {
  return parse_attribute_from(piece.tokens.stream(), attr.span(), held);
}

void collect_held(const Attribute& attr, NodeVector<TokenSlice>& predicates,
                  int depth, NodeVector<HeldAttribute>& out) {
  CfgAttrPieces pieces;
  const TokenTree* list = is_cfg_attr(attr) ? attr.list() : nullptr;
  // An attribute stands for itself when it is no `cfg_attr`, lies too deep or cannot be split. The
  // null check comes first because the split reads the list.
  if (!list || depth >= kMaxNesting ||
      !split_cfg_attr(list->children, pieces)) {
    out.push_back({kept_predicates(predicates), attr});
    return;
  }
  predicates.push_back(pieces.predicate);
  for (CfgAttrPieces::Held& piece : pieces.held) {
    Attribute held;
    if (!parse_held(attr, piece, held)) continue;
    if (is_cfg_attr(held)) {
      collect_held(held, predicates, depth + 1, out);
    } else {
      out.push_back({kept_predicates(predicates), held});
    }
  }
  predicates.pop_back();
}

// Returns false when `attr` holds nothing after the edit.
bool edit_layer(Attribute& attr, NodeVector<TokenSlice>& predicates, int depth,
                const HeldEditor& edit) {
  // The result tells the layer outside whether to keep this one. True also covers a layer that
  // cannot be read, which is left as it is.
  const TokenTree* list = attr.list();
  CfgAttrPieces pieces;
  if (!list || depth >= kMaxNesting ||
      !split_cfg_attr(list->children, pieces)) {
    return true;
  }
  predicates.push_back(pieces.predicate);
  bool changed = false;
  NodeVector<CfgAttrPieces::Held> kept;
  for (CfgAttrPieces::Held& piece : pieces.held) {
    Attribute held;
    if (!parse_held(attr, piece, held)) {
      // A piece that does not parse is kept, so it also prevents the layer from counting as empty.
      kept.push_back(piece);
      continue;
    }
    // A nested layer that lost everything answers false just like a removed attribute, so
    // emptiness travels outwards: removing `x` from `cfg_attr(a, cfg_attr(b, x))` removes both
    // layers.
    bool keep = is_cfg_attr(held)
                    ? edit_layer(held, predicates, depth + 1, edit)
                    : edit(held, predicates) == HeldEdit::Keep;
    if (!keep) {
      changed = true;
      continue;
    }
    // The editor does not say whether it changed anything, so the tokens are compared with the
    // written ones.
    if (!tokens_identical(held.bracket->children, piece.tokens)) {
      piece.tokens = held.bracket->children;
      changed = true;
    }
    kept.push_back(piece);
  }
  predicates.pop_back();
  // `changed` separates a layer emptied by the edit from one written empty, such as
  // `cfg_attr(a,)`, which stays.
  if (kept.empty() && changed) return false;
  if (changed) {
    pieces.held = move(kept);
    attr.set_list_contents(joined_pieces(pieces));
  }
  return true;
}

}  // namespace cfg_attr_detail

bool is_cfg_attr(const Attribute& attr) {
  // The path alone is not enough: a bare `#[cfg_attr]` has it too, but has no list to split.
  return attr.path_is("cfg_attr") && attr.list() != nullptr;
}

bool has_cfg_attr(NodeList<Attribute> attrs) {
  return seq::any_of(attrs.begin(), attrs.end(), is_cfg_attr);
}

TokenStream HeldAttribute::condition() const {
  // Without this check an unconditional attribute would get the condition `all()`.
  if (predicates.empty()) return {};
  return combined_predicate(predicates);
}

NodeVector<HeldAttribute> held_attributes(NodeList<Attribute> attrs) {
  NodeVector<HeldAttribute> out;
  NodeVector<TokenSlice> predicates;
  for (const Attribute& attr : attrs)
    cfg_attr_detail::collect_held(attr, predicates, 0, out);
  return out;
}

namespace cfg_attr_detail {

// The slices one after another, a comma between each two.
TokenStream joined_with_commas(NodeList<TokenSlice> slices) {
  TokenStream out;
  for (TokenSlice slice : slices) {
    if (!out.empty()) out.push_back(make_punct(','));
    out.insert(out.end(), slice.begin(), slice.end());
  }
  return out;
}

}  // namespace cfg_attr_detail

TokenStream combined_predicate(NodeList<TokenSlice> predicates) {
  if (predicates.size() == 1) return predicates[0].stream();
  TokenStream inner = cfg_attr_detail::joined_with_commas(predicates);
  TokenStream out;
  out.push_back(make_ident("all"));
  out.push_back(make_group(Delimiter::Parenthesis, move(inner)));
  return out;
}

TokenStream negated_conditions(NodeList<TokenSlice> conditions) {
  TokenStream inner = cfg_attr_detail::joined_with_commas(conditions);
  static constinit QuoteTemplate any_of("any(#inner)");
  static constinit QuoteTemplate negation("not(#inner)");
  // The old `inner` is read to build the `any(...)` before the assignment replaces it.
  if (conditions.size() > 1) inner = quote(any_of, {{"inner", &inner}});
  return quote(negation, {{"inner", &inner}});
}

Attribute conditional_attribute(TokenSlice condition, const Attribute& attr) {
  static constinit QuoteTemplate conditional("cfg_attr(#condition, #contents)");
  TokenSlice contents = attr.contents();
  return make_attribute(
      quote(conditional, {{"condition", &condition}, {"contents", &contents}}));
}

bool edit_held_attributes(Attribute& attr, const HeldEditor& edit) {
  // Anything else is kept without calling the editor, which sees held attributes only.
  if (!is_cfg_attr(attr)) return true;
  NodeVector<TokenSlice> predicates;
  return cfg_attr_detail::edit_layer(attr, predicates, 0, edit);
}

}  // namespace quillon

/*
 * Replaces `_` inside a type and checks whether a type mentions a given name. Both walks follow
 * the same parts: element types, and the type arguments, inputs and output of a path's last
 * segment. Types that are kept as raw tokens, such as function pointers and trait objects, are not
 * searched. Since stored nodes are shared and not changed, the replacement copies each list or
 * node on its way down, edits the copy and stores it as a new one.
 */
#include "syntax/type_ops.hpp"

#include "utils/traits.hpp"

namespace quillon {
namespace {

// Parsed types never nest deeper than the parser's limit; the depth bound
// keeps a hand-built type from recursing without end all the same.
void replace_infer_in_place(Type& type, const Type& replacement, int depth);

// A copy of `types` with `_` replaced in each (nodes are immutable once
// stored, so a changed list is a new one).
NodeList<Type> replaced_in_list(NodeList<Type> types, const Type& replacement,
                                int depth) {
  // An empty list needs no new node and is handed back as it is.
  if (types.empty()) return types;
  NodeVector<Type> replaced = types.vector();
  for (Type& type : replaced) replace_infer_in_place(type, replacement, depth);
  return keep_nodes(move(replaced));
}

NodeRef<Type> replaced_in_ref(NodeRef<Type> type, const Type& replacement,
                              int depth) {
  // A null reference, such as the output of `Fn(A)`, stays null.
  if (!type) return type;
  Type replaced = *type;
  replace_infer_in_place(replaced, replacement, depth);
  return keep_node(replaced);
}

void replace_infer_in_last_segment(Path& path, const Type& replacement,
                                   int depth) {
  // Only the last segment is handled: in `a<_>::b<_>` just the second `_` is replaced. Leaving
  // early when it has no arguments saves copying the segments.
  if (path.segments.empty() ||
      path.segments.back().args.kind == PathArguments::Kind::None) {
    return;
  }
  NodeVector<PathSegment> segments = path.segments.vector();
  PathArguments& args = segments.back().args;
  switch (args.kind) {
    case PathArguments::Kind::None:
      return;
    case PathArguments::Kind::AngleBracketed: {
      NodeVector<GenericArgument> replaced = args.args.vector();
      for (GenericArgument& arg : replaced) {
        // A binding such as `Item = _` is held as tokens and not as a type node, so its `_` stays.
        if (arg.kind == GenericArgument::Kind::Type && arg.ty) {
          arg.ty = replaced_in_ref(arg.ty, replacement, depth + 1);
        }
      }
      args.args = keep_nodes(move(replaced));
      break;
    }
    case PathArguments::Kind::Parenthesized: {
      ParenthesizedArguments paren = *args.parenthesized;
      paren.inputs = replaced_in_list(paren.inputs, replacement, depth + 1);
      paren.output = replaced_in_ref(paren.output, replacement, depth + 1);
      args.parenthesized = keep_node(paren);
      break;
    }
  }
  path.segments = keep_nodes(move(segments));
}

void replace_infer_in_place(Type& type, const Type& replacement, int depth) {
  if (depth > kMaxNesting) return;
  if (type.kind == TypeKind::Infer) {
    // The replacement is not searched in turn: putting `Option<_>` into `Vec<_>` gives
    // `Vec<Option<_>>` and ends there.
    type = replacement;
    return;
  }
  // The parts may change below; the type is then no longer as parsed.
  type.source = TokenSlice();
  switch (type.kind) {
    case TypeKind::Infer:
      return;
    case TypeKind::Array:
    case TypeKind::Slice:
    case TypeKind::Reference:
    case TypeKind::Ptr:
    case TypeKind::Paren:
    case TypeKind::Group:
    case TypeKind::Tuple:
      // One inner type for all but tuples; the array length, lifetimes,
      // `mut`/`const`, delimiters and commas live outside `elems`.
      type.elems = replaced_in_list(type.elems, replacement, depth + 1);
      return;
    case TypeKind::Path:
      replace_infer_in_last_segment(type.path, replacement, depth);
      return;
    case TypeKind::Never:
    case TypeKind::BareFn:
    case TypeKind::ImplTrait:
    case TypeKind::TraitObject:
    case TypeKind::Macro:
    case TypeKind::Verbatim:
      return;
  }
}

bool type_mentions(const Type& type, const TokenTree& name, int depth);

bool path_mentions_type(const Path& path, const TokenTree& name, int depth) {
  if (path.segments.empty()) return false;
  const PathSegment& last = path.segments.back();
  // Compares the text of the last segment only, so `m::T` mentions `T`, while `T::Item` does not.
  if (last.ident->text == name.text) return true;
  const PathArguments& args = last.args;
  switch (args.kind) {
    case PathArguments::Kind::None:
      return false;
    case PathArguments::Kind::AngleBracketed:
      for (const GenericArgument& arg : args.args) {
        if (arg.kind == GenericArgument::Kind::Type && arg.ty &&
            type_mentions(*arg.ty, name, depth + 1)) {
          return true;
        }
      }
      return false;
    case PathArguments::Kind::Parenthesized:
      for (const Type& input : args.parenthesized->inputs) {
        if (type_mentions(input, name, depth + 1)) return true;
      }
      return args.parenthesized->output &&
             type_mentions(*args.parenthesized->output, name, depth + 1);
  }
  return false;
}

bool type_mentions(const Type& type, const TokenTree& name, int depth) {
  // Beyond the nesting limit the answer is false, as if the name did not occur.
  if (depth > kMaxNesting) return false;
  switch (type.kind) {
    case TypeKind::Path:
      return path_mentions_type(type.path, name, depth);
    case TypeKind::Array:
    case TypeKind::Slice:
    case TypeKind::Reference:
    case TypeKind::Ptr:
    case TypeKind::Paren:
    case TypeKind::Group:
    case TypeKind::Tuple:
      // Covers element types only; the length of an array is not searched.
      for (const Type& elem : type.elems) {
        if (type_mentions(elem, name, depth + 1)) return true;
      }
      return false;
    case TypeKind::Infer:
    case TypeKind::Never:
    case TypeKind::BareFn:
    case TypeKind::ImplTrait:
    case TypeKind::TraitObject:
    case TypeKind::Macro:
    case TypeKind::Verbatim:
      return false;
  }
  return false;
}

}  // namespace

// Changes `type` itself; nodes it shared with other types keep their content, as changed parts are
// stored anew.
void replace_infer_type_in_place(Type& type, const Type& replacement) {
  replace_infer_in_place(type, replacement, 0);
}

// True also when `type` is itself the name, not just when it contains it.
bool has_type_embedded(const Type& type, const TokenTree& name) {
  return type_mentions(type, name, 0);
}

}  // namespace quillon

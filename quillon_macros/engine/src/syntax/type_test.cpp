/*
 * Checks the type and path parser by the trees it builds, the tokens those trees print and the
 * errors it reports. Most tests lex Rust text, parse it and compare type_tokens with the input
 * token for token, so a lost or reordered token shows up at once. Others look into single nodes:
 * arguments, qualified selves, references, forwarded fragments. Parsed paths refer to the tokens
 * they came from, which is why many tests hold the input stream in a local beside the node. The
 * last tests set bounds on nesting depth from both sides.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/parse.hpp"
#include "syntax/type_ops.hpp"
#include "testing/test_support.hpp"

namespace quillon {
namespace {

using testing::expect_parse_errors;
using testing::location_of;
using testing::normalized;
using testing::ParseErrorCase;
using testing::reference_is_mut;
using testing::replace_infer_type_with_type;
using testing::spliced;
using testing::text_of;
using testing::tokens_of;
using testing::type_of;

// A type argument holds its content in `ty`, while the other kinds keep theirs as plain tokens.
// The kind has to be tested first, since `ty` is empty for those others.
std::string arg_text(const GenericArgument& arg) {
  if (arg.kind == GenericArgument::Kind::Type)
    return text_of(type_tokens(*arg.ty));
  return text_of(arg.tokens);
}

// The views point at string literals, which live for the whole program, so the table needs no
// storage of its own.
struct TypeCase {
  std::string_view source;
  TypeKind kind;
};

// Every form the macros distinguish, including the types their tables use.
const TypeCase kTypeCases[] = {
    {"_", TypeKind::Infer},
    {"!", TypeKind::Never},
    {"[u8; 4]", TypeKind::Array},
    {"[u8; N]", TypeKind::Array},
    {"[u8; 2 + 2]", TypeKind::Array},
    {"[u8; 0x4]", TypeKind::Array},
    {"[u8; _]", TypeKind::Array},
    {"[_; 4]", TypeKind::Array},
    {"[BorrowCow; 2]", TypeKind::Array},
    {"[String; 2]", TypeKind::Array},
    {"[u8]", TypeKind::Slice},
    {"[_]", TypeKind::Slice},
    {"[String]", TypeKind::Slice},
    {"()", TypeKind::Tuple},
    {"(u8,)", TypeKind::Tuple},
    {"(u8, String)", TypeKind::Tuple},
    {"(u8, String, bool)", TypeKind::Tuple},
    {"(_, _,)", TypeKind::Tuple},
    {"(u8, BorrowCow)", TypeKind::Tuple},
    {"(u8)", TypeKind::Paren},
    {"(_)", TypeKind::Paren},
    {"(Option<u8>)", TypeKind::Paren},
    {"(dyn Trait + Send)", TypeKind::Paren},
    {"&str", TypeKind::Reference},
    {"&'static str", TypeKind::Reference},
    {"&'a str", TypeKind::Reference},
    {"&mut str", TypeKind::Reference},
    {"&'a mut T", TypeKind::Reference},
    {"&'a [_]", TypeKind::Reference},
    {"&&u8", TypeKind::Reference},
    {"&'_ str", TypeKind::Reference},
    {"&BorrowCow", TypeKind::Reference},
    {"&Option<u8>", TypeKind::Reference},
    {"&dyn Fn(u8)", TypeKind::Reference},
    {"*const u8", TypeKind::Ptr},
    {"*mut u8", TypeKind::Ptr},
    {"*const _", TypeKind::Ptr},
    {"*const *mut u8", TypeKind::Ptr},
    {"Option", TypeKind::Path},
    {"Option<bool>", TypeKind::Path},
    {"Option<String>", TypeKind::Path},
    {"Option<A, B>", TypeKind::Path},
    {"Option<Vec<u8>,>", TypeKind::Path},
    {"std::option::Option<u8>", TypeKind::Path},
    {"::std::option::Option<u8>", TypeKind::Path},
    {"core::option::Option<u8>", TypeKind::Path},
    {"::core::option::Option<u8>", TypeKind::Path},
    {"alloc::option::Option<u8>", TypeKind::Path},
    {"option::Option<u8>", TypeKind::Path},
    {"::Option<u8>", TypeKind::Path},
    {"MyOption<u8>", TypeKind::Path},
    {"Box<Option<u8>>", TypeKind::Path},
    {"Vec<_>", TypeKind::Path},
    {"Vec::<u8>", TypeKind::Path},
    {"Vec<Vec<Vec<u8>>>", TypeKind::Path},
    {"Map<DisplayFromStr, _>", TypeKind::Path},
    {"Option<Vec<(_, u8)>>", TypeKind::Path},
    {"BTreeMap<&'static str, Vec<u32>>", TypeKind::Path},
    {"BTreeMap<String, _>", TypeKind::Path},
    {"Box<dyn Fn(u8) -> bool>", TypeKind::Path},
    {"Box<dyn Error + Send + Sync + 'static>", TypeKind::Path},
    {"Foo<_>::Bar", TypeKind::Path},
    {"F(_) -> _", TypeKind::Path},
    {"Fn(u8, u16) -> bool", TypeKind::Path},
    {"FnMut()", TypeKind::Path},
    {"FnOnce(u8,) -> !", TypeKind::Path},
    {"BorrowCow<'a>", TypeKind::Path},
    {"::quillon::BorrowCow", TypeKind::Path},
    {"Iterator<Item = _>", TypeKind::Path},
    {"Iter<Item = BorrowCow>", TypeKind::Path},
    {"Lending<Item<'a> = &'a u8>", TypeKind::Path},
    {"Foo<N = 3>", TypeKind::Path},
    {"Foo<Item: Clone + Send>", TypeKind::Path},
    {"Foo<3, {N + 1}, -1, true, 'a'>", TypeKind::Path},
    {"Foo<'a, T, 'b>", TypeKind::Path},
    {"Foo<'_, !>", TypeKind::Path},
    {"Foo<Item=&'a u8, N=-1>", TypeKind::Path},
    {"Self", TypeKind::Path},
    {"Self::Item", TypeKind::Path},
    {"self::A", TypeKind::Path},
    {"super::super::A", TypeKind::Path},
    {"crate::A", TypeKind::Path},
    {"r#type::r#fn", TypeKind::Path},
    {"<Option<u8> as IntoIterator>::Item", TypeKind::Path},
    {"<_ as Trait>::Assoc", TypeKind::Path},
    {"<BorrowCow as Trait>::Assoc", TypeKind::Path},
    {"<T>::Name", TypeKind::Path},
    {"<T as Trait<U>>::Name<V>::W", TypeKind::Path},
    {"<<T as A>::B as C>::D", TypeKind::Path},
    {"Vec<<T as Trait>::Out>", TypeKind::Path},
    {"fn(_) -> _", TypeKind::BareFn},
    {"fn(BorrowCow)", TypeKind::BareFn},
    {"fn(u8) -> bool", TypeKind::BareFn},
    {"fn()", TypeKind::BareFn},
    {"unsafe fn()", TypeKind::BareFn},
    {"extern fn()", TypeKind::BareFn},
    {"extern \"C\" fn(i32, ...) -> i32", TypeKind::BareFn},
    {"for<'a> unsafe extern \"C\" fn(&'a u8) -> &'a u8", TypeKind::BareFn},
    {"fn(a: u8, _: u16,)", TypeKind::BareFn},
    {"fn(#[attr] x: u8) -> fn() -> !", TypeKind::BareFn},
    {"impl Trait<_>", TypeKind::ImplTrait},
    {"impl Trait", TypeKind::ImplTrait},
    {"impl Trait + 'a", TypeKind::ImplTrait},
    {"impl Fn(u8) -> u8 + Send", TypeKind::ImplTrait},
    {"impl Iterator<Item = u8> + use<'a, T>", TypeKind::ImplTrait},
    {"impl for<'a> Fn(&'a u8) + ?Sized", TypeKind::ImplTrait},
    {"dyn Trait<_>", TypeKind::TraitObject},
    {"dyn Trait", TypeKind::TraitObject},
    {"dyn Trait + Send", TypeKind::TraitObject},
    {"dyn Trait + Send + 'static", TypeKind::TraitObject},
    {"dyn for<'a> Fn(&'a u8) -> &'a u8", TypeKind::TraitObject},
    {"dyn (Trait) + Send", TypeKind::TraitObject},
    {"dyn Trait +", TypeKind::TraitObject},
    {"Trait + Send", TypeKind::TraitObject},
    {"(Trait) + Send", TypeKind::TraitObject},
    {"?Sized", TypeKind::TraitObject},
    {"for<'a> Fn(&'a u8)", TypeKind::TraitObject},
    {"m!(_)", TypeKind::Macro},
    {"m![x]", TypeKind::Macro},
    {"m! { x }", TypeKind::Macro},
    {"a::m!(x y z)", TypeKind::Macro},
};

TEST(TypeTest, EveryFormRoundTripsWithItsKindAndSpans) {
  // Neighbouring rows differ by little on purpose: `(u8)` is Paren but `(u8,)` is a Tuple, `[u8]`
  // is a Slice but `[u8; 4]` an Array, and `Trait + Send` is a TraitObject although it lacks
  // `dyn`.
  for (const TypeCase& c : kTypeCases) {
    SCOPED_TRACE(c.source);
    TokenStream input = tokens_of(c.source);
    Type type;
    DiagnosticMessage error;
    // ASSERT returns from the whole test, so the rows after a failed parse do not run; the trace
    // above names the row that stopped it.
    ASSERT_TRUE(parse_type_from(input, type, &error)) << error.text;
    EXPECT_EQ(type.kind, c.kind);
    TokenStream printed = type_tokens(type);
    // The text comparison gives a readable difference on failure; the stricter token comparison
    // after it is what covers the spans.
    EXPECT_EQ(text_of(printed), normalized(c.source));
    EXPECT_TRUE(tokens_identical(printed, input));
    // Printed from its parts, as an edited or built type is, it is the same.
    EXPECT_TRUE(tokens_identical(type_tokens(testing::as_built(type)), input));
    // The right-hand side is lexed and parsed independently, so equality cannot come from sharing
    // the same input stream.
    EXPECT_TRUE(types_equal(type, type_of(c.source)));
  }
}

// A parsed type is written back from the tokens it was parsed from, groups
// included as they are; a type whose parts changed is printed from them.
TEST(TypeTest, UnchangedTypesPrintTheirOwnTokens) {
  // A group counts as one token with its contents in `children`, so this stream has four tokens:
  // `Vec`, `<`, the parenthesised group and `>`.
  TokenStream input = tokens_of("Vec<(u8, [u16; 4])>");
  Type type;
  ASSERT_TRUE(parse_type_from(input, type, nullptr));
  TokenStream printed = type_tokens(type);
  ASSERT_EQ(printed.size(), input.size());
  // Index 2 is the parenthesised group. Its children must be the input's own, not an equal list
  // rebuilt from the parsed elements.
  EXPECT_TRUE(printed[2].children.same_as(input[2].children));

  // The type parsed above now serves as the replacement, so an unchanged type ends up inside an
  // edited one.
  Type edited = replace_infer_type_with_type(type_of("Vec<_>"), type);
  // The edit must drop the recorded source tokens. If they stayed, printing would give back the
  // old `Vec<_>` instead of the replaced argument.
  EXPECT_TRUE(edited.source.empty());
  EXPECT_TRUE(
      tokens_equal(type_tokens(edited), tokens_of("Vec<Vec<(u8, [u16; 4])>>")));
}

TEST(TypeTest, InvisibleGroupIsAGroupType) {
  TokenStream input;
  input.push_back(make_group(Delimiter::None, tokens_of("Option<String>"), 77));
  Type type;
  ASSERT_TRUE(parse_type_from(input, type, nullptr));
  ASSERT_EQ(type.kind, TypeKind::Group);
  // The node keeps the group's own delimiter, and with it the span 77 given above, so printing can
  // restore the group exactly.
  EXPECT_EQ(type.delim->span, 77u);
  ASSERT_EQ(type.elems.size(), 1u);
  EXPECT_EQ(type.elems[0].kind, TypeKind::Path);
  EXPECT_TRUE(tokens_identical(type_tokens(type), input));

  // As an argument and nested.
  TokenStream outer = tokens_of("Vec<>");
  // `input` already consists of one invisible group, so wrapping it again gives two levels around
  // `Option<String>`.
  TokenStream twice;
  twice.push_back(make_group(Delimiter::None, input));
  // Offset 2 lies between `<` and `>`, which makes the doubled group the sole argument of `Vec`.
  outer.insert(outer.begin() + 2, twice.begin(), twice.end());
  Type vec;
  ASSERT_TRUE(parse_type_from(outer, vec, nullptr));
  // Each invisible group becomes a node of its own rather than being merged with the next, so the
  // argument is a Group whose element is again a Group.
  const Type& arg = *vec.path.segments[0].args.args[0].ty;
  ASSERT_EQ(arg.kind, TypeKind::Group);
  EXPECT_EQ(arg.elems[0].kind, TypeKind::Group);
  EXPECT_TRUE(tokens_identical(type_tokens(vec), outer));
}

// Every fragment kind a declarative macro can hand into a type: the compiler
// wraps lifetimes, literals, blocks, expressions, paths and types alike.
TEST(TypeTest, ForwardedFragmentsRoundTrip) {
  // Each `$` in source stands for the next fragment in order, so the two counts must agree. An
  // initializer_list does not own its strings; aggregate initialization of the local array below
  // keeps the backing arrays alive as long as that array, which would not hold for a Case copied
  // out of this scope.
  struct Case {
    std::string_view source;
    std::initializer_list<std::string_view> fragments;
    TypeKind kind;
  };
  const Case cases[] = {
      {"&$ u8", {"'a"}, TypeKind::Reference},
      {"&$ mut $", {"'a", "u8"}, TypeKind::Reference},
      {"Foo<$, $>", {"'a", "u8"}, TypeKind::Path},
      {"Lens<$>", {"3"}, TypeKind::Path},
      {"Lens<$>", {"{ 4 }"}, TypeKind::Path},
      {"Lens<$>", {"-1"}, TypeKind::Path},
      {"Lens<$>", {"N + 1"}, TypeKind::Path},
      {"Box<dyn $ + $>", {"Copy", "'a"}, TypeKind::Path},
      {"Box<dyn $ + Send>", {"fmt::Debug"}, TypeKind::Path},
      {"Box<dyn for<$> Fn(&$ u8) -> &$ u8>",
       {"'a", "'a", "'a"},
       TypeKind::Path},
      {"for<$> fn(&$ $) -> $", {"'a", "'a", "u8", "u8"}, TypeKind::BareFn},
      {"<$ as Tr<$>>::A", {"u8", "'a"}, TypeKind::Path},
      {"<u8 as $>::A", {"crate::Tr"}, TypeKind::Path},
      {"[u8; $]", {"2 + 2"}, TypeKind::Array},
      {"dyn $ + $", {"Copy", "'static"}, TypeKind::TraitObject},
      {"impl $", {"Iterator<Item = u8>"}, TypeKind::ImplTrait},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // A fragment arrives wrapped in an invisible group, unlike the same text written directly, so
    // the parser has to look through the group to recognise a lifetime, bound or expression.
    TokenStream input = spliced(c.source, c.fragments);
    Type type;
    DiagnosticMessage error;
    ASSERT_TRUE(parse_type_from(input, type, &error)) << error.text;
    EXPECT_EQ(type.kind, c.kind);
    // The invisible groups must come back too. Reading through them while parsing may not flatten
    // them in the printed tokens.
    EXPECT_TRUE(tokens_identical(type_tokens(type), input));
  }

  // A forwarded lifetime is still the reference's lifetime.
  TokenStream reference_tokens = spliced("&$ mut u8", {"'a"});  // viewed
  Type reference;
  ASSERT_TRUE(parse_type_from(reference_tokens, reference, nullptr));
  // The name comes without its apostrophe, so `'a` reads as `a`.
  EXPECT_EQ(reference.reference_lifetime(), "a");
  EXPECT_TRUE(reference_is_mut(reference));

  // A forwarded trait path of a qualified self is still read as the path.
  Type qualified;
  ASSERT_TRUE(parse_type_from(spliced("<u8 as $>::A", {"crate::Tr<'a>"}),
                              qualified, nullptr));
  ASSERT_TRUE(qualified.qself->trait_path.has_value());
  // The name leaves out generic arguments: `crate::Tr<'a>` is reported as `crate::Tr`.
  EXPECT_EQ(qualified.qself->trait_path->to_name(), "crate::Tr");
  // The path is read out of the group, yet the group is remembered beside it, as printing needs
  // both.
  EXPECT_TRUE(qualified.qself->trait_group.has_value());

  // A fragment that is not a type is a const argument; one that is a type
  // stays a type argument.
  Type lens;
  ASSERT_TRUE(parse_type_from(spliced("Lens<$, $, $>", {"3", "N * 2", "u8"}),
                              lens, nullptr));
  // `N * 2` begins like the type `N`, but the fragment as a whole is no type, so it has to be
  // classed as a const argument just like the literal `3`.
  const PathArguments& args = lens.path.segments[0].args;
  ASSERT_EQ(args.args.size(), 3u);
  EXPECT_EQ(args.args[0].kind, GenericArgument::Kind::Const);
  EXPECT_EQ(args.args[1].kind, GenericArgument::Kind::Const);
  ASSERT_EQ(args.args[2].kind, GenericArgument::Kind::Type);
  // The type argument is the invisible group, not the bare `u8`; code that wants the path has to
  // step into the group's element.
  EXPECT_EQ(args.args[2].ty->kind, TypeKind::Group);
}

TEST(TypeTest, PartsOfCompositeTypes) {
  Type array = type_of("[u8; 2 + 2]");
  EXPECT_EQ(text_of(type_tokens(array.elems[0])), "u8");
  // The length is held apart from the element, and the node's own `tokens` keep just the
  // separator, so each input token is stored in one place.
  EXPECT_EQ(text_of(array.len.tokens), "2 + 2");
  EXPECT_EQ(text_of(array.tokens), ";");

  Type one = type_of("(A,)");
  EXPECT_EQ(one.elems.size(), 1u);
  // As many commas as elements means there is a trailing comma. For `(A,)` both counts are 1, and
  // that comma is what makes it a tuple instead of a parenthesised type.
  EXPECT_EQ(one.commas.size(), 1u);
  Type trailing = type_of("(A, B,)");
  EXPECT_EQ(trailing.elems.size(), 2u);
  EXPECT_EQ(trailing.commas.size(), 2u);
  EXPECT_TRUE(type_of("()").elems.empty());

  Type paren = type_of("(dyn A + B)");
  // Parentheses are what allow a bound list here; the `+` belongs to the inner trait object.
  EXPECT_EQ(paren.elems[0].kind, TypeKind::TraitObject);

  Type ptr = type_of("*mut *const u8");
  // A pointer's own tokens are the star and its qualifier. The pointee, here another pointer with
  // its own `* const`, sits in the element.
  EXPECT_EQ(text_of(ptr.tokens), "* mut");
  EXPECT_EQ(ptr.elems[0].kind, TypeKind::Ptr);
  EXPECT_EQ(text_of(ptr.elems[0].tokens), "* const");
}

TEST(TypeTest, ReferenceHelpers) {
  // An empty lifetime in a row means that the reference has none written.
  struct Case {
    std::string_view source;
    bool is_mut;
    std::string_view lifetime;
  };
  const Case cases[] = {
      {"&str", false, ""},
      {"&mut str", true, ""},
      {"&'a str", false, "a"},
      {"&'static mut [u8]", true, "static"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Type type = type_of(c.source);
    ASSERT_EQ(type.kind, TypeKind::Reference);
    EXPECT_EQ(reference_is_mut(type), c.is_mut);
    EXPECT_EQ(type.reference_lifetime(), c.lifetime);
  }
  // `&&T` is two references; the inner one keeps its own tokens.
  Type twice = type_of("&&'a mut u8");
  // The outer reference has neither `mut` nor a lifetime. Both belong to the inner one, so a
  // helper that looked past its own level would fail here.
  EXPECT_FALSE(reference_is_mut(twice));
  EXPECT_EQ(twice.elems[0].kind, TypeKind::Reference);
  EXPECT_TRUE(reference_is_mut(twice.elems[0]));
  EXPECT_EQ(twice.elems[0].reference_lifetime(), "a");
}

// A path's tokens are references to the tokens it was parsed from; a pair
// of puncts that do not stand side by side is stored together, and a built
// token is stored once, so either gives back exactly the tokens it was made
// of.
TEST(TypeTest, TokenReferencesGiveBackTheirTokens) {
  TokenStream tokens = tokens_of("a::b::<C>");
  Type type;
  ASSERT_TRUE(parse_type_from(tokens, type, nullptr));
  ASSERT_EQ(type.path.segments.size(), 2u);
  // Comparing addresses shows that the segment points into `tokens` instead of holding a copy, so
  // that stream must outlive the path and must not be modified while the path is in use.
  EXPECT_EQ(type.path.segments[0].ident.get(), &tokens[0]);
  // The tokens are `a`, two colons, `b`, two colons and then `<`, which puts the bracket at index
  // 6.
  EXPECT_EQ(type.path.segments[1].args.lt.get(), &tokens[6]);
  EXPECT_TRUE(tokens_identical(type_tokens(type), tokens));

  // The colons at 0 and 2 have `x` between them, so they cannot be referred to as one adjacent
  // run.
  TokenStream apart = tokens_of(": x :");
  TokenPair pair;
  EXPECT_TRUE(pair.empty());
  pair.assign(apart[0], apart[2]);
  // Copied before the stream is cleared, as the comparison needs tokens that no longer depend on
  // it.
  TokenStream expected{apart[0], apart[2]};
  apart.clear();  // the pair keeps its own copy
  EXPECT_TRUE(tokens_identical(pair.stream(), expected));

  // A token that comes from no input has nothing to point at, so the reference has to own it, span
  // included.
  TokenRef built = TokenRef::stored(make_ident("quillon", 7));
  EXPECT_TRUE(built.has_value());
  EXPECT_TRUE(built->is_ident("quillon"));
  EXPECT_EQ(built->span, 7u);
  EXPECT_FALSE(TokenRef().has_value());
}

// Every byte a default node's members hold is zero, so a node is cleared in
// one go. Built twice over different fillings: a byte the members leave as
// it was (padding) differs between the two, every other one must be zero.
template <class Node>
std::vector<std::size_t> nonzero_member_bytes() {
  // Raw storage with the node's alignment lets the bytes be set before construction. The placement
  // new below uses `Node` without parentheses: `Node()` could zero the storage first and hide what
  // the default member initializers really write.
  alignas(Node) unsigned char first[sizeof(Node)];
  alignas(Node) unsigned char second[sizeof(Node)];
  // 0xA5 and 0x5A are complements of each other, so a byte that construction leaves alone differs
  // in every bit between the two buffers.
  std::memset(first, 0xA5, sizeof(Node));
  std::memset(second, 0x5A, sizeof(Node));
  ::new (static_cast<void*>(first)) Node;
  ::new (static_cast<void*>(second)) Node;
  std::vector<std::size_t> nonzero;
  for (std::size_t i = 0; i < sizeof(Node); ++i) {
    // A byte untouched by construction reads 0xA5 and 0x5A and is skipped, a byte set to zero is 0
    // in both and passes, and a byte set to 1 in both is reported by its offset.
    if (first[i] == second[i] && first[i] != 0) nonzero.push_back(i);
  }
  return nonzero;
}

// A failure prints byte offsets, which can be matched with the layout of the node to find the
// member at fault. A node type that is to be cleared by zeroing its memory belongs in this list as
// well, since a nonzero default would be lost by the clearing.
TEST(TypeTest, DefaultNodesAreAllZero) {
  EXPECT_EQ(nonzero_member_bytes<TokenRef>(), std::vector<std::size_t>{});
  EXPECT_EQ(nonzero_member_bytes<TokenPair>(), std::vector<std::size_t>{});
  EXPECT_EQ(nonzero_member_bytes<Expr>(), std::vector<std::size_t>{});
  EXPECT_EQ(nonzero_member_bytes<PathArguments>(), std::vector<std::size_t>{});
  EXPECT_EQ(nonzero_member_bytes<PathSegment>(), std::vector<std::size_t>{});
  EXPECT_EQ(nonzero_member_bytes<Path>(), std::vector<std::size_t>{});
  EXPECT_EQ(nonzero_member_bytes<Type>(), std::vector<std::size_t>{});
  EXPECT_EQ(nonzero_member_bytes<Field>(), std::vector<std::size_t>{});
  EXPECT_EQ(nonzero_member_bytes<Fields>(), std::vector<std::size_t>{});
  EXPECT_EQ(nonzero_member_bytes<Variant>(), std::vector<std::size_t>{});
  EXPECT_EQ(nonzero_member_bytes<Attribute>(), std::vector<std::size_t>{});
}

TEST(TypeTest, QualifiedSelf) {
  Type type = type_of("<Option<u8> as IntoIterator>::Item");
  ASSERT_TRUE(type.qself.has_value());
  EXPECT_EQ(text_of(type_tokens(*type.qself->ty)), normalized("Option<u8>"));
  ASSERT_TRUE(type.qself->as_kw.has_value());
  ASSERT_TRUE(type.qself->trait_path.has_value());
  EXPECT_EQ(type.qself->trait_path->to_name(), "IntoIterator");
  // The `::` that follows the closing `>` is stored as the leading colon of the path, so a leading
  // colon does not by itself mean a global path; `qself` has to be checked too.
  EXPECT_TRUE(type.path.has_leading_colon());
  // The path holds what follows the qualified self. The trait's segments stay in `qself`, so
  // `IntoIterator` is not counted here.
  ASSERT_EQ(type.path.segments.size(), 1u);
  EXPECT_EQ(type.path.segments[0].ident->text, "Item");

  Type bare = type_of("<T>::Name::Other");
  ASSERT_TRUE(bare.qself.has_value());
  // Without `as` there is no trait path, and both fields must be empty together.
  EXPECT_FALSE(bare.qself->as_kw.has_value());
  EXPECT_FALSE(bare.qself->trait_path.has_value());
  EXPECT_EQ(bare.path.to_name(), "Name::Other");

  EXPECT_FALSE(type_of("Option<u8>").qself.has_value());
}

TEST(TypeTest, GenericArgumentKinds) {
  using Kind = GenericArgument::Kind;
  Type type = type_of(
      "Foo<'a, T, 3, {N + 1}, -1, false, Item = T, Item<'b> = &'b T, "
      "N = 3, M = {2}, Item: Bound + 'a, Vec<u8>, dyn A + B>");
  const PathArguments& args = type.path.segments[0].args;
  ASSERT_EQ(args.kind, PathArguments::Kind::AngleBracketed);
  // The right-hand side decides the kind of a binding: `Item = T` is an AssocType, while `N = 3`
  // and `M = {2}` are AssocConst. A lone `T` counts as a type, although the syntax alone could
  // also mean a const parameter.
  const Kind expected[] = {
      Kind::Lifetime,   Kind::Type,       Kind::Const,      Kind::Const,
      Kind::Const,      Kind::Const,      Kind::AssocType,  Kind::AssocType,
      Kind::AssocConst, Kind::AssocConst, Kind::Constraint, Kind::Type,
      Kind::Type,
  };
  // Both arrays are indexed together below, so their lengths must agree before the loop starts.
  ASSERT_EQ(args.args.size(), std::size(expected));
  // Thirteen arguments without a trailing comma have twelve commas between them.
  EXPECT_EQ(args.commas.size(), args.args.size() - 1);
  for (std::size_t i = 0; i < args.args.size(); ++i) {
    EXPECT_EQ(args.args[i].kind, expected[i]) << i;
    // `ty` is filled for plain type arguments alone. Even `Item = T`, which contains a type, keeps
    // it in its tokens, so callers must look at the kind before they dereference.
    EXPECT_EQ(args.args[i].ty.has_value(), expected[i] == Kind::Type) << i;
  }
  EXPECT_EQ(arg_text(args.args[3]), normalized("{N + 1}"));
  // The sign and the digit are two tokens, hence the space; a negative const argument is not a
  // single literal.
  EXPECT_EQ(arg_text(args.args[4]), "- 1");
  EXPECT_EQ(arg_text(args.args[7]), normalized("Item<'b> = &'b T"));
  EXPECT_EQ(arg_text(args.args[10]), normalized("Item: Bound + 'a"));
  EXPECT_EQ(args.args[12].ty->kind, TypeKind::TraitObject);

  // A qualified or multi-segment path before `=` is not a binding.
  Type qualified;
  // The whole parse has to fail; the argument may not fall back to the type `a::Item` with the
  // rest ignored.
  EXPECT_FALSE(
      parse_type_from(tokens_of("Foo<a::Item = T>"), qualified, nullptr));
}

TEST(TypeTest, ParenthesizedAndTurbofishArguments) {
  Type fn = type_of("F(A, B,) -> R");
  ASSERT_EQ(fn.path.segments[0].args.kind, PathArguments::Kind::Parenthesized);
  const ParenthesizedArguments& args = *fn.path.segments[0].args.parenthesized;
  EXPECT_EQ(args.inputs.size(), 2u);
  // The trailing comma is recorded as well, so two inputs come with two commas.
  EXPECT_EQ(args.input_commas.size(), 2u);
  EXPECT_EQ(text_of(args.arrow.stream()), "->");
  ASSERT_TRUE(args.output.has_value());
  EXPECT_EQ(text_of(type_tokens(*args.output)), "R");

  Type no_output = type_of("FnMut(u8)");
  // Without a written return type the arrow and the output are both empty; no `()` is filled in.
  EXPECT_TRUE(no_output.path.segments[0].args.parenthesized->arrow.empty());
  EXPECT_FALSE(
      no_output.path.segments[0].args.parenthesized->output.has_value());

  // The output of `Fn() -> R` does not take `+`; the bound list does.
  Type bounded = type_of("Box<dyn Fn() -> u8 + Send>");
  // If the output took the `+`, `u8 + Send` would be read as the return type. The argument must
  // instead be one trait object with two bounds.
  EXPECT_EQ(bounded.path.segments[0].args.args[0].ty->kind,
            TypeKind::TraitObject);

  Type turbofish = type_of("Vec::<u8>");
  // The optional `::` before `<` has a field of its own, which lets `Vec::<u8>` and `Vec<u8>` each
  // print back as written.
  EXPECT_EQ(text_of(turbofish.path.segments[0].args.colon2.stream()), "::");
  EXPECT_TRUE(type_of("Vec<u8>").path.segments[0].args.colon2.empty());
}

TEST(TypeTest, TypesEqualIgnoresSpansAndSpacingOnly) {
  EXPECT_TRUE(types_equal(type_of("Vec<u8>"), type_of("Vec < u8 >")));
  EXPECT_TRUE(types_equal(type_of("&'a [T; 4]"), type_of("& 'a [T;4]")));
  EXPECT_FALSE(types_equal(type_of("Vec<u8>"), type_of("Vec::<u8>")));
  // Equality works on the written tokens, not on their meaning: `4` and `0x4` are the same number
  // but differ as text, and parentheses count as well.
  EXPECT_FALSE(types_equal(type_of("[u8; 4]"), type_of("[u8; 0x4]")));
  EXPECT_FALSE(types_equal(type_of("(u8)"), type_of("u8")));
  EXPECT_FALSE(types_equal(type_of("(u8,)"), type_of("(u8)")));
}

TEST(PathTest, StylesDifferInArgumentsAndKeywords) {
  // The three styles split the same text at different places, so each row also gives what must
  // remain unread.
  struct Case {
    std::string_view source;
    int style;  // 0 type, 1 expr, 2 mod
    bool ok;
    std::string_view rest;  // tokens left after the path
  };
  const Case cases[] = {
      {"Vec<u8>::new", 0, true, ""},
      {"Vec::<u8>::new", 0, true, ""},
      {"Fn(u8) -> bool", 0, true, ""},
      {"a::b < c", 1, true, "< c"},
      {"Vec::<u8>::new()", 1, true, "()"},
      {"f(x)", 1, true, "(x)"},
      {"::a::b", 1, true, ""},
      {"serde(default)", 2, true, "(default)"},
      {"crate::type::fn", 2, true, ""},
      {"a::b<c>", 2, true, "< c >"},
      {"a::type", 0, false, ""},
      {"type", 1, false, ""},
      {"3", 2, false, ""},
      {"a::", 0, false, ""},
      {"a::<", 2, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // The cursor and the resulting path both refer to this stream, so it has to stay alive until
    // the last check of the row.
    TokenStream tokens = tokens_of(c.source);
    ParseContext context;
    Cursor cursor(tokens, context);
    Path path;
    bool ok = c.style == 0   ? parse_type_path(cursor, path)
              : c.style == 1 ? parse_expr_path(cursor, path)
                             : parse_mod_style_path(cursor, path);
    EXPECT_EQ(ok, c.ok) << context.error.text;
    // A failed parse leaves no path worth checking, and a success that was not wanted has already
    // been reported by the line above.
    if (!ok || !c.ok) continue;
    // `a::b < c` read as an expression path stops before `<`, since arguments need `::` in that
    // style, whereas `Vec::<u8>::new()` leaves just the call parentheses.
    EXPECT_EQ(text_of(cursor.range(cursor.position(), tokens.size())), c.rest);
    // The printed path must equal exactly the part the cursor moved over, so a token that was
    // skipped but not stored is noticed.
    TokenSlice consumed = cursor.range(0, cursor.position());
    EXPECT_TRUE(tokens_identical(path_tokens(path), consumed));
  }
}

TEST(PathTest, NameHelpers) {
  // The lambda returns a Path, so it has to use EXPECT: a fatal assertion is allowed only in
  // functions that return void.
  auto path_of = [](std::string_view source) {
    Path path;
    DiagnosticMessage error;
    // Stored, as the path refers to the tokens it is parsed from.
    EXPECT_TRUE(parse_path_from(store_tokens(tokens_of(source)), path, &error))
        << error.text;
    return path;
  };
  EXPECT_TRUE(path_of("serde").is_ident("serde"));
  // A path counts as an identifier when it is one segment with no leading colon and no arguments;
  // this and the next two lines break one condition each.
  EXPECT_FALSE(path_of("::serde").is_ident("serde"));
  EXPECT_FALSE(path_of("serde::x").is_ident("serde"));
  EXPECT_FALSE(path_of("serde<T>").is_ident("serde"));
  EXPECT_FALSE(path_of("serde").is_ident("serd"));
  // The leading colon and the arguments are dropped, so differently written forms of the same path
  // can be compared by name. A raw prefix stays, as the next check shows.
  EXPECT_EQ(path_of("::std::option::Option<u8>").to_name(),
            "std::option::Option");
  EXPECT_EQ(path_of("r#as").to_name(), "r#as");

  Path bad;
  DiagnosticMessage error;
  // `not` alone is a valid path, so the error comes from the leftover `a`: this entry point must
  // consume all of its input.
  EXPECT_FALSE(parse_path_from(tokens_of("not a path"), bad, &error));
  EXPECT_EQ(error.text, "unexpected token");
}

TEST(TypeTest, Errors) {
  // Each row gives the source, the message and the place as line and column, or `end` when the
  // input ran out. In `Vec<u8 u16>` the `u16` starts in column 8, so the error points at the token
  // found, not at the gap where the comma is wanted.
  const ParseErrorCase cases[] = {
      {"", "unexpected end of input, expected type", "end"},
      {"Vec<u8 u16>", "expected `,`", "1:8"},
      {"Vec<u8", "unexpected end of input, expected `,`", "end"},
      {"u8 u16", "unexpected token", "1:4"},
      {"3", "expected type", "1:1"},
      {"struct", "expected type", "1:1"},
      {"&", "unexpected end of input, expected type", "end"},
      {"*u8", "expected `const` or `mut`", "1:2"},
      {"[u8 4]", "expected `;`", "1:5"},
      {"(u8 u16)", "expected `,`", "1:5"},
      {"<T as Trait>", "unexpected end of input, expected `::`", "end"},
      {"<T as Trait>::", "unexpected end of input, expected identifier", "end"},
      {"<T Trait>::X", "expected `>`", "1:4"},
      {"m!", "unexpected end of input, expected `(`, `[` or `{`", "end"},
      {"fn(u8 u16)", "expected `,`", "1:7"},
      {"fn", "unexpected end of input, expected `(`", "end"},
      {"dyn", "unexpected end of input, expected trait bound", "end"},
      {"impl 3", "expected trait bound", "1:6"},
      {"Fn(u8) ->", "unexpected end of input, expected type", "end"},
      {"{ x }", "expected type", "1:1"},
      {"&dyn A + Send", "unexpected token", "1:8"},
      {"*const dyn A + Send", "unexpected token", "1:14"},
      {"Vec<u8>::<u16>", "expected identifier", "1:10"},
  };
  // The parsed type is thrown away, as a row is judged by the return value and the diagnostic.
  expect_parse_errors(cases, [](TokenSlice tokens, DiagnosticMessage& error) {
    Type type;
    return parse_type_from(tokens, type, &error);
  });
}

TEST(TypeTest, ErrorAtEndOfGroupPointsAtTheGroup) {
  SourceMap spans;
  TokenStream tokens = tokens_of("Vec<[u8; ]>", &spans);
  Type type;
  DiagnosticMessage error;
  ASSERT_FALSE(parse_type_from(tokens, type, &error));
  // The missing length has no token to point at, and the input goes on after the bracket, so the
  // error falls back to the start of the group, which is column 5.
  EXPECT_EQ(location_of(spans, error.span.start), "1:5");
}

std::string repeated(std::string_view piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

// `count` copies of the tokens of `piece` (lexing the whole text would take
// far longer than the parse under test).
TokenStream repeated_tokens(std::string_view piece, int count) {
  // The piece is lexed once and its tokens are copied, so all copies carry the same spans. A
  // location taken from such a stream tells nothing about which copy it came from.
  TokenStream one = tokens_of(piece);
  TokenStream out;
  // Widening count before the multiplication keeps the product in size_t instead of int.
  out.reserve(one.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out.insert(out.end(), one.begin(), one.end());
  return out;
}

TokenStream joined(std::initializer_list<TokenStream> parts) {
  TokenStream out;
  for (const TokenStream& part : parts) {
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

TEST(TypeTest, HostileNestingFailsAsTooDeep) {
  // Deep enough that a parser recursing once per level without a limit would be likely to exhaust
  // the stack. The rows take different routes into the recursion: arguments, references, pointers,
  // qualified selves, return types and bindings, each of which has to be counted.
  constexpr int kDeep = 100000;
  const TokenStream cases[] = {
      joined({repeated_tokens("Vec<", kDeep), tokens_of("u8"),
              repeated_tokens(">", kDeep)}),
      joined({repeated_tokens("&", kDeep), tokens_of("T")}),
      joined({repeated_tokens("&'a mut ", kDeep), tokens_of("T")}),
      joined({repeated_tokens("*const ", kDeep), tokens_of("T")}),
      joined({repeated_tokens("<", kDeep), tokens_of("T"),
              repeated_tokens(">::X", kDeep)}),
      joined({repeated_tokens("fn() -> ", kDeep), tokens_of("u8")}),
      joined({repeated_tokens("impl Fn() -> ", kDeep), tokens_of("u8")}),
      joined({repeated_tokens("Fn() -> ", kDeep), tokens_of("u8")}),
      joined({tokens_of("Foo<"), repeated_tokens("Item = Foo<", kDeep),
              tokens_of("u8"), repeated_tokens(">", kDeep + 1)}),
  };
  for (const TokenStream& tokens : cases) {
    // The trace shows the first eight tokens, as printing a whole stream of this length would bury
    // the message. Each case is far longer than eight tokens, so the range is valid.
    SCOPED_TRACE(text_of(TokenStream(tokens.begin(), tokens.begin() + 8)));
    Type type;
    DiagnosticMessage error;
    ASSERT_FALSE(parse_type_from(tokens, type, &error));
    // The kind matters as much as the failure: a plain syntax error would mean that the parser
    // gave up for another reason than depth.
    EXPECT_EQ(error.kind, DiagnosticKind::TooDeep);
    EXPECT_EQ(error.text, message_text(MessageId::TooDeep));
  }

  // Generic arguments forwarded in invisible groups, each inside the last:
  // `Vec<«Vec<«...»>»>`, as deep as the lexer lets groups nest, and a const
  // argument at the bottom.
  TokenStream nested = tokens_of("2 + 2");
  // Each turn wraps the previous stream in an invisible group and puts that group between `<` and
  // `>` of a new `Vec`, so the first turn gives `Vec<«2 + 2»>` and each later one adds a level
  // outside.
  for (int i = 0; i < kMaxNesting; ++i) {
    TokenStream level = tokens_of("Vec<>");
    level.insert(level.begin() + 2,
                 make_group(Delimiter::None, std::move(nested)));
    nested = std::move(level);
  }
  Type type;
  DiagnosticMessage error;
  ASSERT_FALSE(parse_type_from(nested, type, &error));
  // The depth error must pass outwards through all the groups. If a level took it as a sign that
  // its argument is not a type, it could accept the group as a const argument and the parse would
  // succeed.
  EXPECT_EQ(error.kind, DiagnosticKind::TooDeep);
}

TEST(TypeTest, ModerateNestingIsAccepted) {
  // Together with the test above this brackets the limit: 200 levels of arguments or references
  // have to pass, while 100000 have to be refused.
  std::string source = repeated("Vec<", 200) + "u8" + repeated(">", 200);
  Type type = type_of(source);
  EXPECT_EQ(text_of(type_tokens(type)), normalized(source));
  type_of(repeated("&", 200) + "u8");
}

}  // namespace
}  // namespace quillon

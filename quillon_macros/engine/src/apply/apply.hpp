// `apply`: copies attribute lists onto every field whose type matches a
// pattern.
//
//   #[apply(crate = "::x::quillon", Option => #[serde(default)], _ => #[a])]
#pragma once

#include <vector>

#include "lib/walker.hpp"
#include "syntax/ast.hpp"
#include "syntax/cursor.hpp"

namespace quillon {

// One rule: a type pattern (`_` allowed wherever a type stands) and the
// attributes to copy onto matching fields, in the order written.
struct AddAttributesRule {
  Type ty;
  std::vector<Attribute> attrs;
};

// The parsed arguments: option items first, then the rules.
struct ApplyInput {
  std::vector<MetaItem> options;
  std::vector<AddAttributesRule> rules;
};

bool parse_add_attributes_rule(Cursor& cursor, AddAttributesRule& out);
// Succeeds only when the whole argument list is consumed.
bool parse_apply_input(const TokenStream& args, ApplyInput& out,
                       ParseError& error);

// Whether `type` matches `pattern` by written form.
bool ty_pattern_matches_ty(const Type& pattern, const Type& type);
bool path_pattern_matches_path(const Path& pattern, const Path& path);

// The per-field step: skips fields marked `#[quillon(skip_apply)]`, and
// appends the attributes of every matching rule, in rule order.
class ApplyFieldStep : public OptionFieldStep {
 public:
  explicit ApplyFieldStep(std::vector<AddAttributesRule> rules)
      : rules_(std::move(rules)) {}
  std::optional<OptionError> run(Field& field) override;

 private:
  std::vector<AddAttributesRule> rules_;
};

ApplyFieldStep prepare_apply_attribute_to_field(ApplyInput input);

}  // namespace quillon

// Compiled by ctest (`message_arity_*`), never linked: a message takes one
// argument for each `{}` of its text, and a call with another number of
// arguments must not compile.
#include <string>

#include "utils/messages.hpp"
#include "utils/standard_strings.hpp"
#include "utils/text.hpp"

namespace quillon {

std::string formats_with_the_right_counts() {
  return std::string(format_message(MessageId::UnexpectedToken)) +
         std::string(format_message(MessageId::UnknownField, "x")) +
         std::string(format_message(MessageId::AtLocation, "message", "a/b"));
}

#ifdef QUILLON_WRONG_ARITY
Text formats_with_too_few() { return format_message(MessageId::UnknownField); }
#endif

}  // namespace quillon

/*
 * Turns a message id into a string: the id selects a table text, which is copied with its `{}`
 * holes replaced by the arguments in order.
 */
#include "utils/messages.hpp"

namespace quillon::messages_detail {

std::string fill_holes(std::string_view text,
                       std::initializer_list<std::string_view> arguments) {
  // An upper bound, as each filled hole drops two bytes: `{} and {}` with `x` reserves 10 and
  // writes 8.
  std::size_t size = text.size();
  for (std::string_view argument : arguments) size += argument.size();
  std::string out;
  out.reserve(size);
  const std::string_view* next = arguments.begin();
  std::size_t from = 0;
  while (next != arguments.end()) {
    std::size_t hole = text.find("{}", from);
    if (hole == std::string_view::npos) break;
    out.append(text.substr(from, hole - from));
    out.append(*next++);
    // Searching resumes in `text`, never in `out`, so a `{}` inside an argument stays literal.
    from = hole + 2;
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace quillon::messages_detail

namespace quillon {

std::string format_message(MessageWithHoles<0> message) {
  return std::string(message_text(message.id));
}

std::string format_message(MessageWithHoles<1> message,
                           std::string_view argument) {
  return messages_detail::fill_holes(message_text(message.id), {argument});
}

std::string format_message(MessageWithHoles<2> message, std::string_view first,
                           std::string_view second) {
  return messages_detail::fill_holes(message_text(message.id), {first, second});
}

}  // namespace quillon

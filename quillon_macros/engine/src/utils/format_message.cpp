// The formatting of the message table's texts (utils/messages.hpp) into
// the current arena.
#include <cstring>

#include "utils/messages.hpp"
#include "utils/text.hpp"

namespace quillon::messages_detail {

Text fill_holes(StringView text, std::initializer_list<StringView> arguments) {
  std::size_t size = text.size();
  for (StringView argument : arguments) size += argument.size();
  if (size == 0) return Text();
  char* out = static_cast<char*>(current_token_arena().allocate(size, 1));
  // Each hole takes the next argument; holes past the last argument stay
  // as they are written.
  char* end = out;
  const StringView* next = arguments.begin();
  const char* const chars = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (next != arguments.end() && chars[i] == '{' && i + 1 < text.size() &&
        chars[i + 1] == '}') {
      if (!next->empty()) {
        std::memcpy(end, next->data(), next->size());
        end += next->size();
      }
      ++next;
      ++i;
      continue;
    }
    *end++ = chars[i];
  }
  return Text::lasting(StringView(out, static_cast<std::size_t>(end - out)));
}

}  // namespace quillon::messages_detail

namespace quillon {

Text format_message(MessageWithHoles<0> message) {
  return Text::lasting(message_text(message.id));
}

Text format_message(MessageWithHoles<1> message, StringView argument) {
  return messages_detail::fill_holes(message_text(message.id), {argument});
}

Text format_message(MessageWithHoles<2> message, StringView first,
                    StringView second) {
  return messages_detail::fill_holes(message_text(message.id), {first, second});
}

}  // namespace quillon

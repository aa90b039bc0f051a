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
  std::size_t written = 0;
  auto write = [&](StringView part) {
    if (part.empty()) return;
    std::memcpy(out + written, part.data(), part.size());
    written += part.size();
  };
  const StringView* next = arguments.begin();
  std::size_t from = 0;
  while (next != arguments.end()) {
    std::size_t hole = text.find("{}", from);
    if (hole == StringView::npos) break;
    write(text.substr(from, hole - from));
    write(*next++);
    from = hole + 2;
  }
  write(text.substr(from));
  return Text::lasting(StringView(out, written));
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

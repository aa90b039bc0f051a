// Message ids and the formatting of their texts. The texts themselves are in
// utils/messages.def, one table for the whole engine, so that every stage
// (the lexer first) can name its messages by id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quillon {

enum class MessageId : std::uint16_t {
#define QUILLON_MESSAGE(id, text) id,
#include "utils/messages.def"
#undef QUILLON_MESSAGE
};

namespace messages_detail {

inline constexpr std::string_view kTexts[] = {
#define QUILLON_MESSAGE(id, text) text,
#include "utils/messages.def"
#undef QUILLON_MESSAGE
};

// The number of `{}` holes in `text`.
constexpr std::size_t hole_count(std::string_view text) {
  std::size_t holes = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '{' && text[i + 1] == '}') {
      ++holes;
      ++i;
    }
  }
  return holes;
}

// `text` with its holes replaced by `arguments`, in order.
std::string fill_holes(std::string_view text,
                       std::initializer_list<std::string_view> arguments);

}  // namespace messages_detail

inline constexpr std::size_t kMessageCount =
    sizeof(messages_detail::kTexts) / sizeof(messages_detail::kTexts[0]);

// The table's text of `id`, holes included.
constexpr std::string_view message_text(MessageId id) {
  return messages_detail::kTexts[static_cast<std::size_t>(id)];
}

// The text of `id` with its holes filled by `arguments` in order. The number
// of arguments must match the holes: checked when the program is compiled.
template <MessageId id, class... Arguments>
std::string format_message(const Arguments&... arguments) {
  static_assert(
      messages_detail::hole_count(message_text(id)) == sizeof...(Arguments),
      "a message takes one argument for each `{}` of its text");
  if constexpr (sizeof...(Arguments) == 0) {
    return std::string(message_text(id));
  } else {
    return messages_detail::fill_holes(message_text(id),
                                       {std::string_view(arguments)...});
  }
}

}  // namespace quillon

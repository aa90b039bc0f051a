// Message ids and the formatting of their texts. The texts themselves are in
// utils/messages.def, one table for the whole engine, so that every stage
// (the lexer first) can name its messages by id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "utils/string_view.hpp"

namespace quillon {

// An arena-stored text (utils/text.hpp), what format_message returns; the
// formatting is in utils/format_message.cpp, beside the arena.
class Text;

enum class MessageId : std::uint16_t {
#define QUILLON_MESSAGE(id, text) id,
#include "utils/messages.def"
#undef QUILLON_MESSAGE
};

namespace messages_detail {

inline constexpr StringView kTexts[] = {
#define QUILLON_MESSAGE(id, text) text,
#include "utils/messages.def"
#undef QUILLON_MESSAGE
};

// The number of `{}` holes in `text`.
constexpr std::size_t hole_count(StringView text) {
  std::size_t holes = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '{' && text[i + 1] == '}') {
      ++holes;
      ++i;
    }
  }
  return holes;
}

// `text` with its holes replaced by `arguments`, in order, in the current
// arena.
Text fill_holes(StringView text, std::initializer_list<StringView> arguments);

// Not defined and never called: MessageWithHoles names it where the count of
// arguments is wrong, so that the compiler's error says what is wrong.
void a_message_takes_one_argument_for_each_hole_of_its_text();

}  // namespace messages_detail

inline constexpr std::size_t kMessageCount =
    sizeof(messages_detail::kTexts) / sizeof(messages_detail::kTexts[0]);

// The table's text of `id`, holes included.
constexpr StringView message_text(MessageId id) {
  return messages_detail::kTexts[static_cast<std::size_t>(id)];
}

// A message id whose text has `Holes` holes. It converts from a MessageId
// only at compile time and only when the text has that many holes, so a call
// with the wrong number of arguments does not compile; nothing is generated
// per message.
template <std::size_t Holes>
struct MessageWithHoles {
  consteval MessageWithHoles(MessageId message)  // NOLINT: implicit
      : id(message) {
    if (messages_detail::hole_count(message_text(message)) != Holes) {
      messages_detail::a_message_takes_one_argument_for_each_hole_of_its_text();
    }
  }
  MessageId id;
};

// The text of a message with its holes filled by the arguments in order. No
// text has more than two holes; one with more needs an overload here.
// The text lives in the current arena (a text without holes is the table's
// own, in static storage).
Text format_message(MessageWithHoles<0> message);
Text format_message(MessageWithHoles<1> message, StringView argument);
Text format_message(MessageWithHoles<2> message, StringView first,
                    StringView second);

}  // namespace quillon

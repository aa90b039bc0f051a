/*
 * Builds, joins and places error messages: one made by unplaced() gathers keys through
 * at_location() until place() gives it a span, after which rendered_text() leaves the keys out.
 */
#include "diagnostics/diagnostic.hpp"

#include "utils/messages.hpp"

namespace quillon {

TextList TextList::with_front(Text front) const {
  TextList list;
  // The new array has one slot more than this list and belongs to the arena, so nothing here frees
  // it. The old array is only read, and lists that share it keep their keys.
  Text* texts = static_cast<Text*>(current_token_arena().allocate(
      (size_ + 1) * sizeof(Text), alignof(Text)));
  texts[0] = front;
  for (std::size_t i = 0; i < size_; ++i) texts[i + 1] = data_[i];
  list.data_ = texts;
  list.size_ = size_ + 1;
  return list;
}

Text DiagnosticMessage::rendered_text() const {
  if (placed || locations.empty()) return text;
  FlatVector<char> path;
  for (Text key : locations) {
    if (!path.empty()) path.push_back('/');
    path.append(key.data(), key.size());
  }
  return format_message(MessageId::AtLocation, text,
                        StringView(path.data(), path.size()));
}

Diagnostic Diagnostic::single(Text text, SpanRange span) {
  Diagnostic d;
  d.messages.push_back({text, span});
  return d;
}

Diagnostic Diagnostic::unplaced(Text text) {
  Diagnostic d;
  d.messages.push_back({text, SpanRange::of(kCallSite), false});
  return d;
}

void Diagnostic::append(const Diagnostic& other) {
  messages.append(other.messages.data(), other.messages.size());
}

void Diagnostic::place(SpanRange span) {
  // The first call sets `placed`, so a second one changes nothing; an empty diagnostic is left
  // alone too.
  if (messages.size() != 1 || messages.front().placed) return;
  messages.front().span = span;
  messages.front().placed = true;
}

Diagnostic&& Diagnostic::at_location(Text key) && {
  for (DiagnosticMessage& m : messages) {
    m.locations = m.locations.with_front(key);
  }
  return static_cast<Diagnostic&&>(*this);
}

}  // namespace quillon

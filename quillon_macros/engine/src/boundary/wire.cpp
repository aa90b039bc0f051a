#include "boundary/wire.hpp"

#include "tokens/lexer.hpp"
#include "tokens/printer.hpp"
#include "utils/messages.hpp"
#include "utils/sequence.hpp"
#include "utils/traits.hpp"

namespace quillon {

// Helpers live in a named namespace: the crate build compiles every engine
// source as one translation unit.
namespace wire_detail {

// Bounds-checked reading of a buffer that comes from the other side of the
// ABI. Every read checks the remaining size first.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size)
      : data_(data), size_(data ? size : 0) {}

  bool done() const { return pos_ >= size_; }
  std::size_t offset() const { return pos_; }

  QUILLON_INLINE bool u8(std::uint8_t& v) {
    if (size_ - pos_ < 1) return false;
    v = data_[pos_++];
    return true;
  }
  QUILLON_INLINE bool u32(std::uint32_t& v) {
    if (size_ - pos_ < 4) return false;
    const std::uint8_t* p = data_ + pos_;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The wire's byte order is the host's: one load.
    __builtin_memcpy(&v, p, 4);
#else
    v = static_cast<std::uint32_t>(p[0]) |
        static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 |
        static_cast<std::uint32_t>(p[3]) << 24;
#endif
    pos_ += 4;
    return true;
  }
  // A length-prefixed text, viewed in the buffer.
  QUILLON_INLINE bool text(StringView& out) {
    std::uint32_t len = 0;
    if (!u32(len)) return false;
    if (size_ - pos_ < len) return false;
    out = StringView(reinterpret_cast<const char*>(data_ + pos_), len);
    pos_ += len;
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Which bytes are punctuation characters, one entry a byte: the decoder
// asks at every punct, and a lookup is cheaper than the switch at -Og.
struct PunctBytes {
  bool valid[256];
};
constexpr PunctBytes make_punct_bytes() {
  PunctBytes bytes{};
#define QUILLON_OPERATOR_CHAR(character) \
  bytes.valid[static_cast<unsigned char>(character)] = true;
#define QUILLON_LIFETIME_QUOTE(character) \
  bytes.valid[static_cast<unsigned char>(character)] = true;
#include "tokens/punctuation.def"
  return bytes;
}
constexpr PunctBytes kPunctBytes = make_punct_bytes();

QUILLON_INLINE bool valid_punct(std::uint8_t c) { return kPunctBytes.valid[c]; }

std::uint8_t wire_delimiter(Delimiter delimiter) {
  switch (delimiter) {
#define QUILLON_WIRE_DELIMITER(name, code) \
  case Delimiter::name:                    \
    return code;
#include "boundary/wire.def"
  }
  return 0;
}

bool delimiter_of_wire(std::uint8_t code, Delimiter& delimiter) {
  switch (code) {
#define QUILLON_WIRE_DELIMITER(name, code) \
  case code:                               \
    delimiter = Delimiter::name;           \
    return true;
#include "boundary/wire.def"
  }
  return false;
}

std::uint8_t wire_spacing(Spacing spacing) {
  switch (spacing) {
#define QUILLON_WIRE_SPACING(name, code) \
  case Spacing::name:                    \
    return code;
#include "boundary/wire.def"
  }
  return 0;
}

bool spacing_of_wire(std::uint8_t code, Spacing& spacing) {
  switch (code) {
#define QUILLON_WIRE_SPACING(name, code) \
  case code:                             \
    spacing = Spacing::name;             \
    return true;
#include "boundary/wire.def"
  }
  return false;
}

// `value` in decimal digits, in the current arena.
Text wire_decimal(std::uint64_t value) {
  TextBuilder digits;
  digits.append_decimal(value);
  return digits.finish();
}

[[gnu::cold, gnu::noinline]] DecodeResult malformed(MessageWithHoles<1> message,
                                                    std::size_t offset) {
  return DiagnosticMessage(format_message(message, wire_decimal(offset)),
                           SpanRange::of(kCallSite), true,
                           DiagnosticKind::Malformed);
}

// A group that opens deeper than the decoder follows.
[[gnu::cold, gnu::noinline]] DecodeResult groups_too_deep(SpanId span) {
  return DiagnosticMessage(
      format_message(MessageId::WireGroupsTooDeep,
                     wire_decimal(static_cast<std::uint64_t>(kMaxNesting))),
      SpanRange::of(span), true, DiagnosticKind::TooDeep);
}

// The encoder writes into arena storage, with the common case inlined.
using WireBytes = FlatVector<std::uint8_t>;

QUILLON_INLINE void put_u8(WireBytes& out, std::uint8_t v) { out.push_back(v); }

QUILLON_INLINE void put_u32(WireBytes& out, std::uint32_t v) {
  const std::uint8_t bytes[4] = {
      static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
      static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  out.append(bytes, 4);
}

void put_text(WireBytes& out, StringView text) {
  put_u32(out, static_cast<std::uint32_t>(text.size()));
  out.append(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Makes `slot` an index of `index`. Ids rise through the input, so the
// index grows by doubling rather than one slot at a time; the new slots name
// no token.
void grow_index(FlatVector<const TokenTree*>& index, std::size_t slot,
                std::size_t most) {
  index.resize(seq::min(seq::max(slot + 1, 2 * index.size()), most), nullptr);
}

// Stands in the index for a span id that more than one input token carries.
const TokenTree kSharedSpan;

// Makes `number` a group number of the index.
void add_group_slot(InputIndex& index, std::size_t number) {
  if (index.groups.size() <= number) index.groups.resize(number + 1);
}

// A slot of the span-id index, grown to hold `span` when it does not
// (slots 0 to max_span at most: the largest limit stands for none).
[[gnu::noinline]] void grow_span_slots(InputIndex& index, SpanId span) {
  std::size_t most = index.max_span == SIZE_MAX ? SIZE_MAX : index.max_span + 1;
  grow_index(index.by_span, span, most);
}

// Records the single token `t` under its span id; a span id more than one
// token carries names none of them.
QUILLON_INLINE void index_leaf(const TokenTree* t, InputIndex& index) {
  SpanId span = t->span;
  if (span == kCallSite || span > index.max_span) return;
  if (index.by_span.size() <= span) grow_span_slots(index, span);
  const TokenTree*& slot = index.by_span[span];
  slot = slot ? &kSharedSpan : t;
}

// Records a run the decoder has just stored: every group by number (the
// decoder numbered them, so each has a slot) and every other token by span
// id.
void index_decoded_run(TokenSlice tokens, InputIndex& index) {
  const TokenTree* const last = tokens.end();
  for (const TokenTree* t = tokens.begin(); t != last; ++t) {
    if (t->kind == TokenKind::Group) {
      index.groups[static_cast<std::size_t>(t->origin)].group = t;
      continue;
    }
    index_leaf(t, index);
  }
}

void index_run(TokenSlice tokens, InputIndex& index, IndexedTokens what) {
  bool groups = what != IndexedTokens::Leaves;
  bool leaves = what != IndexedTokens::Groups;
  const TokenTree* const last = tokens.end();
  for (const TokenTree* t = tokens.begin(); t != last; ++t) {
    if (t->kind == TokenKind::Group) {
      if (!groups || t->origin < 0) continue;
      std::size_t number = static_cast<std::size_t>(t->origin);
      if (index.groups.size() <= number) add_group_slot(index, number);
      index.groups[number].group = t;
      continue;
    }
    if (leaves) index_leaf(t, index);
  }
}

// The input token `t` can be sent back as, or nullptr.
const TokenTree* input_leaf(const TokenTree& t, const InputIndex& index) {
  if (t.span >= index.by_span.size()) return nullptr;
  const TokenTree* input = index.by_span[t.span];
  if (!input || input == &kSharedSpan || input->kind != t.kind ||
      input->text != t.text) {
    return nullptr;
  }
  if (t.kind == TokenKind::Punct && input->spacing != t.spacing) return nullptr;
  return input;
}

// Whether `t` is the very token the index holds for its span id, so that
// the host can be handed its own token back.
QUILLON_INLINE bool indexed_as_itself(const TokenTree& t,
                                      const InputIndex& index) {
  return t.span < index.by_span.size() && index.by_span[t.span] == &t;
}

void put_token_ref(WireBytes& out, SpanId span) {
  put_u8(out, static_cast<std::uint8_t>(WireTag::TokenRef));
  put_u32(out, span);
}

// True when `t` and everything inside it carry the call-site span and can be
// written as source text: the host parses such text back into the same
// tokens at the call site. Invisible groups have no text form.
bool is_generated_text(const TokenTree& t) {
  if (t.span != kCallSite) return false;
  if (!t.is_group()) return true;
  if (t.delimiter == Delimiter::None || t.origin >= 0) return false;
  for (const TokenTree& child : t.children) {
    if (!is_generated_text(child)) return false;
  }
  return true;
}

// Whether `g` is an input group as it was decoded: the same children in
// the same storage (a changed group is a new group), span and delimiter.
bool reusable(const TokenTree& g, const InputIndex& index) {
  if (g.origin < 0) return false;
  std::size_t i = static_cast<std::size_t>(g.origin);
  if (i >= index.groups.size() || !index.groups[i].group) return false;
  const TokenTree& input = *index.groups[i].group;
  return input.children.same_as(g.children) && input.span == g.span &&
         input.delimiter == g.delimiter;
}

void put_leaf(const TokenTree& t, WireBytes& out) {
  switch (t.kind) {
    case TokenKind::Ident:
    case TokenKind::Literal:
      put_u8(out, static_cast<std::uint8_t>(t.kind == TokenKind::Ident
                                                ? WireTag::Ident
                                                : WireTag::Literal));
      put_u32(out, t.span);
      put_text(out, t.text);
      break;
    case TokenKind::Punct:
      put_u8(out, static_cast<std::uint8_t>(WireTag::Punct));
      put_u32(out, t.span);
      put_u8(out, static_cast<std::uint8_t>(t.punct_char()));
      put_u8(out, wire_spacing(t.spacing));
      break;
    case TokenKind::Group:
      break;
  }
}

// One TokenRef, or a TokenRun for `count` tokens from span id `first` on.
void put_token_refs(WireBytes& out, SpanId first, std::size_t count) {
  if (count == 1) {
    put_token_ref(out, first);
    return;
  }
  put_u8(out, static_cast<std::uint8_t>(WireTag::TokenRun));
  put_u32(out, first);
  put_u32(out, static_cast<std::uint32_t>(count));
}

void put_open(WireBytes& out, const TokenTree& group) {
  put_u8(out, static_cast<std::uint8_t>(WireTag::Open));
  put_u32(out, group.span);
  put_u8(out, wire_delimiter(group.delimiter));
}

void encode(TokenSlice tokens, const InputIndex& index,
            GeneratedTokens generated, WireBytes& out) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    // A run of generated tokens that holds a group crosses as one text,
    // which the host parses in one call instead of building every token.
    std::size_t run_end = i;
    bool run_has_group = false;
    while (generated == GeneratedTokens::AsSource && run_end < tokens.size() &&
           is_generated_text(tokens[run_end])) {
      run_has_group = run_has_group || tokens[run_end].is_group();
      ++run_end;
    }
    if (run_has_group) {
      TextBuilder text;
      print_token_run(tokens.sub(i, run_end), text);
      put_u8(out, static_cast<std::uint8_t>(WireTag::Source));
      put_text(out, text);
      i = run_end - 1;
      continue;
    }
    const TokenTree& t = tokens[i];
    if (!t.is_group() && input_leaf(t, index)) {
      // Unchanged input tokens that follow each other in the input (span
      // ids one apart, no group between them) cross as one record.
      std::size_t run_end = i + 1;
      while (run_end < tokens.size() && !tokens[run_end].is_group() &&
             tokens[run_end].span == tokens[run_end - 1].span + 1 &&
             input_leaf(tokens[run_end], index)) {
        ++run_end;
      }
      put_token_refs(out, t.span, run_end - i);
      i = run_end - 1;
      continue;
    }
    if (!t.is_group()) {
      put_leaf(t, out);
      continue;
    }
    if (reusable(t, index)) {
      put_u8(out, static_cast<std::uint8_t>(WireTag::GroupRef));
      put_u32(out, static_cast<std::uint32_t>(t.origin));
      continue;
    }
    put_open(out, t);
    encode(t.children, index, generated, out);
    put_u8(out, static_cast<std::uint8_t>(WireTag::Close));
  }
}

// Writes the input run `tokens` with the pending splices applied. Input
// groups nest at most kMaxNesting deep.
void encode_spliced(TokenSlice tokens, const InputIndex& index,
                    PendingSplices& splices, WireBytes& out) {
  std::size_t i = 0;
  while (i < tokens.size()) {
    const TokenTree& t = tokens[i];
    if (splices.at(t)) {
      const Splice& splice = *splices.next++;
      encode(splice.tokens, index, GeneratedTokens::AsSource, out);
      if (splice.replaces()) {
        i = skip_replaced_tokens(tokens, i, splice);
        continue;
      }
    }
    if (t.is_group()) {
      // The splices name tokens in the order of the input's span ids, so
      // the next one lies inside this group when its id is below the
      // group's end.
      std::size_t number = static_cast<std::size_t>(t.origin);
      bool edited_inside = splices.next != splices.end &&
                           (t.origin < 0 || number >= index.groups.size() ||
                            splices.next->first < index.groups[number].end);
      if (!edited_inside && t.origin >= 0) {
        put_u8(out, static_cast<std::uint8_t>(WireTag::GroupRef));
        put_u32(out, static_cast<std::uint32_t>(t.origin));
      } else {
        put_open(out, t);
        encode_spliced(t.children, index, splices, out);
        put_u8(out, static_cast<std::uint8_t>(WireTag::Close));
      }
      ++i;
      continue;
    }
    if (!indexed_as_itself(t, index)) {
      put_leaf(t, out);
      ++i;
      continue;
    }
    std::size_t run_end = i + 1;
    while (run_end < tokens.size() && !tokens[run_end].is_group() &&
           tokens[run_end].span == tokens[run_end - 1].span + 1 &&
           !splices.at(tokens[run_end]) &&
           indexed_as_itself(tokens[run_end], index)) {
      ++run_end;
    }
    put_token_refs(out, t.span, run_end - i);
    i = run_end;
  }
}

// The span ids a decoder has read: the largest, and whether each was larger
// than the one before it (the largest id possible counts as not rising: it
// leaves no end for a group that closes after it).
struct RisingSpans {
  SpanId last = kCallSite;
  bool rise = true;

  QUILLON_INLINE void saw(SpanId span) {
    if (span > last && span != UINT32_MAX) {
      last = span;
    } else {
      rise = false;
      last = seq::max(last, span);
    }
  }
};

// Decodes a buffer. With `inputs`, GroupRef and TokenRef records (output
// only) are resolved to copies of the input tokens they name.
DecodeResult decode(const std::uint8_t* data, std::size_t size,
                    std::uint32_t& next_group_index, const InputIndex* inputs,
                    InputText text_storage, TokenStream& out, InputIndex* index,
                    ItemSpans* spans) {
  Reader in(data, size);
  // The children of every open group, innermost last, at the end of
  // `pending`; `open` holds the groups themselves and where their children
  // start. Nesting never recurses. A group's children are stored when it
  // closes.
  struct OpenGroup {
    TokenTree group;
    std::size_t first_child = 0;
  };
  FlatVector<OpenGroup> open;
  TokenStream pending;
  pending.reserve(seq::min<std::size_t>(size / 8, 4096) + 16);
  std::size_t token_count = 0;
  // The largest span id read so far, and whether every id was larger than
  // the one before it.
  // Only when asked for: the encoder splices into a buffer whose ids rise.
  RisingSpans spans_read;
  const bool track_spans = spans != nullptr;
  // A malformed record: which, and where it starts. Every record's failure
  // leaves through the one call at the end.
  MessageWithHoles<1> failure = MessageId::WireUnknownTag;
  std::size_t at = 0;
  while (!in.done()) {
    at = in.offset();
    std::uint8_t tag = 0;
    in.u8(tag);
    // Tokens are decoded in place, at the end of the stream they belong to;
    // on failure every pending token is dropped.
    switch (static_cast<WireTag>(tag)) {
      case WireTag::Ident:
      case WireTag::Literal: {
        pending.push_back(TokenTree{});
        TokenTree& t = pending.back();
        t.kind = tag == static_cast<std::uint8_t>(WireTag::Ident)
                     ? TokenKind::Ident
                     : TokenKind::Literal;
        StringView text;
        if (!in.u32(t.span) || !in.text(text)) {
          failure = MessageId::WireTruncatedRecord;
          goto malformed_record;
        }
        if (text.empty()) {
          failure = MessageId::WireEmptyText;
          goto malformed_record;
        }
        // The host hands over only what its own tokens can hold: one
        // identifier, one literal. Anything else would reach generated
        // source as other tokens than it stood for, or as text that does
        // not lex.
        if (t.kind == TokenKind::Ident) {
          if (!is_identifier(text)) {
            failure = MessageId::WireTextNotUtf8;
            if (is_utf8(text)) failure = MessageId::WireNotAnIdentifier;
            goto malformed_record;
          }
        } else if (!is_one_literal(text)) {
          failure = MessageId::WireTextNotUtf8;
          if (is_utf8(text)) failure = MessageId::WireNotOneLiteral;
          goto malformed_record;
        }
        t.text = text_storage == InputText::ViewBuffer ? Text::lasting(text)
                                                       : Text(text);
        if (track_spans) spans_read.saw(t.span);
        ++token_count;
        continue;
      }
      case WireTag::Punct: {
        pending.push_back(TokenTree{});
        TokenTree& t = pending.back();
        std::uint8_t c = 0, spacing = 0;
        if (!in.u32(t.span) || !in.u8(c) || !in.u8(spacing)) {
          failure = MessageId::WireTruncatedRecord;
          goto malformed_record;
        }
        if (!valid_punct(c)) {
          failure = MessageId::WireBadPunctuation;
          goto malformed_record;
        }
        if (!spacing_of_wire(spacing, t.spacing)) {
          failure = MessageId::WireBadSpacing;
          goto malformed_record;
        }
        t.kind = TokenKind::Punct;
        t.text = Text::of_char(static_cast<char>(c));
        if (track_spans) spans_read.saw(t.span);
        ++token_count;
        continue;
      }
      case WireTag::Open: {
        TokenTree t;
        std::uint8_t delimiter = 0;
        if (!in.u32(t.span) || !in.u8(delimiter)) {
          failure = MessageId::WireTruncatedRecord;
          goto malformed_record;
        }
        if (!delimiter_of_wire(delimiter, t.delimiter)) {
          failure = MessageId::WireBadDelimiter;
          goto malformed_record;
        }
        if (open.size() >= static_cast<std::size_t>(kMaxNesting)) {
          return groups_too_deep(t.span);
        }
        t.kind = TokenKind::Group;
        t.origin = static_cast<std::int32_t>(next_group_index++);
        open.push_back({t, pending.size()});
        if (track_spans) spans_read.saw(t.span);
        if (index) {
          std::size_t number = static_cast<std::size_t>(t.origin);
          if (index->groups.size() == number) {
            index->groups.push_back({});
          } else if (index->groups.size() < number) {
            add_group_slot(*index, number);
          }
        }
        ++token_count;
        continue;
      }
      case WireTag::Close: {
        if (open.empty()) {
          failure = MessageId::WireUnbalancedClose;
          goto malformed_record;
        }
        TokenTree group = open.back().group;
        std::size_t first = open.back().first_child;
        open.pop_back();
        fold_into_group(pending, first, group);
        if (index) {
          index_decoded_run(pending.back().children, *index);
          if (track_spans) {
            index->groups[static_cast<std::size_t>(group.origin)].end =
                spans_read.last + 1;
          }
        }
        continue;
      }
      case WireTag::Source: {
        if (!inputs) {
          failure = MessageId::WireSourceInInput;
          goto malformed_record;
        }
        StringView text;
        TokenStream lexed;
        if (!in.text(text)) {
          failure = MessageId::WireTruncatedRecord;
          goto malformed_record;
        }
        if (!lex_with_span(text, kCallSite, lexed, nullptr)) {
          failure = MessageId::WireSourceDoesNotLex;
          goto malformed_record;
        }
        pending.insert(pending.end(), lexed.begin(), lexed.end());
        continue;
      }
      case WireTag::GroupRef:
      case WireTag::TokenRef:
      case WireTag::TokenRun: {
        // A group by number, or a run of `count` leaves from span id
        // `first` on (a TokenRef is a run of one), copied from the input.
        const bool group = tag == static_cast<std::uint8_t>(WireTag::GroupRef);
        const bool run = tag == static_cast<std::uint8_t>(WireTag::TokenRun);
        if (!inputs) {
          failure = MessageId::WireTokenRefInInput;
          if (group) failure = MessageId::WireGroupRefInInput;
          if (run) failure = MessageId::WireTokenRunInInput;
          goto malformed_record;
        }
        std::uint32_t first = 0, count = 1;
        if (!in.u32(first) || (run && !in.u32(count))) {
          failure = MessageId::WireTruncatedRecord;
          goto malformed_record;
        }
        const FlatVector<const TokenTree*>& leaves = inputs->by_span;
        if (run && (count == 0 || first > leaves.size() ||
                    count > leaves.size() - first)) {
          failure = MessageId::WireRunPastInputs;
          goto malformed_record;
        }
        for (std::size_t k = first; k < first + std::size_t{count}; ++k) {
          const TokenTree* named = nullptr;
          if (group) {
            if (k < inputs->groups.size()) named = inputs->groups[k].group;
          } else if (k < leaves.size()) {
            named = leaves[k];
          }
          if (!named || named == &kSharedSpan) {
            failure = MessageId::WireNoSuchInputToken;
            goto malformed_record;
          }
          pending.push_back(*named);
        }
        continue;
      }
      default: {
        failure = MessageId::WireUnknownTag;
        goto malformed_record;
      }
    }
  }
  if (!open.empty()) {
    failure = MessageId::WireUnclosedGroup;
    at = size;
    goto malformed_record;
  }
  // What is left are the top-level tokens; the rest of the room held the
  // children of groups, stored where their groups closed. Room of a chunk's
  // size or more (a block of its own, as the reservation above is for any
  // item but the smallest) goes back to the heap before the expansion runs,
  // and the few tokens are kept at their size; smaller room (an attribute's
  // arguments, say) is not worth the heap's work of taking it back.
  if (pending.capacity() * sizeof(TokenTree) >= TokenArena::kChunkSize &&
      pending.size() < pending.capacity() / 2) {
    out = TokenStream(pending.begin(), pending.end());
  } else {
    out = move(pending);
  }
  if (index) index_decoded_run(out, *index);
  if (spans) {
    *spans = spans_read.rise ? ItemSpans::Unique : ItemSpans::Shared;
  }
  return token_count;

malformed_record:
  return malformed(failure, at);
}

}  // namespace wire_detail

DecodeResult decode_tokens(const std::uint8_t* data, std::size_t size,
                           std::uint32_t& next_group_index, TokenStream& out,
                           InputText text_storage, InputIndex* index,
                           ItemSpans* spans) {
  return wire_detail::decode(data, size, next_group_index, nullptr,
                             text_storage, out, index, spans);
}

DecodeResult decode_output_tokens(const std::uint8_t* data, std::size_t size,
                                  const InputIndex& inputs, TokenStream& out) {
  std::uint32_t no_groups = 0;
  return wire_detail::decode(data, size, no_groups, &inputs, InputText::Copy,
                             out, nullptr, nullptr);
}

void index_input_run(TokenSlice tokens, InputIndex& index, IndexedTokens what) {
  wire_detail::index_run(tokens, index, what);
}

std::size_t count_input_tokens(TokenSlice tokens) {
  // Decoded streams nest at most kMaxNesting deep.
  std::size_t count = tokens.size();
  for (const TokenTree& t : tokens) {
    if (t.is_group()) count += count_input_tokens(t.children);
  }
  return count;
}

void encode_tokens(TokenSlice tokens, const InputIndex& index,
                   FlatVector<std::uint8_t>& out, GeneratedTokens generated) {
  wire_detail::encode(tokens, index, generated, out);
}

void encode_expansion(const Expansion& expansion, TokenSlice item,
                      const InputIndex& index, FlatVector<std::uint8_t>& out) {
  if (expansion.keeps_item) {
    PendingSplices splices{expansion.splices.begin(), expansion.splices.end()};
    wire_detail::encode_spliced(item, index, splices, out);
    if (splices.next != splices.end) splice_names_no_token();
  }
  wire_detail::encode(expansion.tokens, index, GeneratedTokens::AsSource, out);
}

}  // namespace quillon

// The "did you mean" rule of unknown-field errors: Jaro-Winkler similarity
// over Unicode scalar values, and the choice of the best candidate.

#include <cstdint>

#include "options/option_diagnostics.hpp"
#include "utils/flat_vector.hpp"
#include "utils/sequence.hpp"
#include "utils/string_view.hpp"

namespace quillon {

namespace suggestion_detail {

// Decodes UTF-8 into scalar values. A byte that does not start a well-formed
// sequence stands for itself, so malformed input still compares
// deterministically.
FlatVector<char32_t> decode_utf8(StringView text) {
  // One slot per byte is the upper bound, since each pushed value uses up at least one byte.
  FlatVector<char32_t> out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = [&](std::size_t k) {
      return static_cast<unsigned char>(text[k]);
    };
    unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
      length = 1;
      value = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      value = lead & 0x07;
    }
    // A length of 0 means the lead is a stray continuation byte or 0xF8 and above; the second test
    // stops a sequence cut off by the end of the text.
    bool ok = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; ok && k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) {
        ok = false;
      } else {
        // Each continuation byte adds six bits: C3 A9 starts as 0x03 and becomes (0x03 << 6) |
        // 0x29 = 0xE9.
        value = (value << 6) | (byte(i + k) & 0x3F);
      }
    }
    if (!ok) {
      // Only the lead is consumed, so the bytes after it are tried again as leads: a lone E2 82
      // gives the two values 0xE2 and 0x82.
      out.push_back(lead);
      ++i;
      continue;
    }
    out.push_back(value);
    i += length;
  }
  return out;
}

double jaro(const FlatVector<char32_t>& a, const FlatVector<char32_t>& b) {
  std::size_t window = seq::max(a.size(), b.size()) / 2;
  // Lengths 6 and 6 give a window of 2. The test keeps 0 from wrapping around when neither text is
  // longer than one character.
  window = window > 0 ? window - 1 : 0;

  FlatVector<bool> b_matched(b.size(), false);
  FlatVector<char32_t> a_order;  // matched characters of `a`, in order
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::size_t from = i > window ? i - window : 0;
    std::size_t to = seq::min(b.size(), i + window + 1);
    for (std::size_t j = from; j < to; ++j) {
      // Each character of `b` can be claimed once, so a repeated letter in `a` needs its own
      // partner.
      if (!b_matched[j] && a[i] == b[j]) {
        b_matched[j] = true;
        a_order.push_back(a[i]);
        break;
      }
    }
  }
  std::size_t matches = a_order.size();
  // Also keeps the divisions below away from zero, as a match requires both lists to be non-empty.
  if (matches == 0) return 0.0;

  std::size_t differing = 0;
  std::size_t k = 0;
  for (std::size_t j = 0; j < b.size(); ++j) {
    if (!b_matched[j]) continue;
    if (b[j] != a_order[k]) ++differing;
    ++k;
  }
  double m = static_cast<double>(matches);
  // A swapped pair differs at two places, hence the halving, which rounds down. "martha" and
  // "marhta" differ at t/h and h/t, so t is 1 and the result is (1 + 1 + 5/6) / 3 = 0.944.
  double t = static_cast<double>(differing / 2);
  return (m / static_cast<double>(a.size()) +
          m / static_cast<double>(b.size()) + (m - t) / m) /
         3.0;
}

}  // namespace suggestion_detail

double jaro_winkler(StringView a, StringView b) {
  FlatVector<char32_t> first = suggestion_detail::decode_utf8(a);
  FlatVector<char32_t> second = suggestion_detail::decode_utf8(b);
  if (first.empty() && second.empty()) return 1.0;
  if (first.empty() || second.empty()) return 0.0;

  double similarity = suggestion_detail::jaro(first, second);
  if (similarity <= 0.7) return similarity;
  std::size_t prefix = 0;
  while (prefix < 4 && prefix < first.size() && prefix < second.size() &&
         first[prefix] == second[prefix]) {
    ++prefix;
  }
  // The bonus is a share of what is missing to 1.0, so the score can't pass 1.0: 0.944 with a
  // prefix of 3 becomes 0.961.
  return similarity + 0.1 * static_cast<double>(prefix) * (1.0 - similarity);
}

StringView best_suggestion(StringView name, NameList candidates) {
  StringView best;
  // A score must exceed this, or the result stays empty: for "crate", "cr" scores 0.84 and is
  // accepted, while "c" scores 0.76 and is not.
  double best_score = 0.8;
  for (StringView candidate : candidates) {
    double score = jaro_winkler(name, candidate);
    if (score > best_score) {
      best = candidate;
      best_score = score;
    }
  }
  return best;
}

}  // namespace quillon

// Folding a sequence of results so that no error is lost.
#pragma once

#include <optional>

#include "diagnostics/diagnostic.hpp"

namespace quillon {

// Accumulates step results left to right: success leaves the accumulator as
// it is, the first diagnostic becomes it, later diagnostics append their
// messages. The whole sequence is always read.
class DiagnosticAccumulator {
 public:
  void add(std::optional<Diagnostic> element) {
    if (!element) return;
    if (!accumulated_) {
      accumulated_ = std::move(element);
    } else {
      accumulated_->append(std::move(*element));
    }
  }
  // Success (nullopt) when every element succeeded.
  [[nodiscard]] std::optional<Diagnostic> finish() && {
    return std::move(accumulated_);
  }

 private:
  std::optional<Diagnostic> accumulated_;
};

}  // namespace quillon

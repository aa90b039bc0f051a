// Placeholder until this macro is built.
#include "lib/diagnostic.hpp"
#include "lib/entries.hpp"

namespace quillon {

TokenStream derive_deserialize_fromstr(const TokenStream& item) {
  return render_diagnostic(
      Diagnostic::single("this macro is not built yet", SpanRange{}));
}

}  // namespace quillon

// A non-owning reference to a callable, for callbacks that are only called
// during the call they are passed to. Lighter than std::function: nothing
// is allocated or copied, and it needs no <functional>, a header that costs
// every unit including it a noticeable part of its compile time.
#pragma once

#include "utils/traits.hpp"

namespace quillon {

namespace function_ref_detail {

// A callable object (not a plain function, not a FunctionRef itself) that a
// FunctionRef of `Self`'s signature may refer to.
template <class Callable, class Self, class Result, class... Args>
concept Referable = !kIsSame<RemoveCvrefT<Callable>, Self> &&
                    !kIsFunction<RemoveReferenceT<Callable>> &&
                    requires(Callable & callable, Args&&... args) {
  static_cast<Result>(callable(static_cast<Args&&>(args)...));
};

}  // namespace function_ref_detail

template <class Signature>
class FunctionRef;

template <class Result, class... Args>
class FunctionRef<Result(Args...)> {
 public:
  // Refers to `callable`, which must outlive every call through this
  // reference (a temporary passed as an argument does).
  template <
      function_ref_detail::Referable<FunctionRef, Result, Args...> Callable>
  FunctionRef(Callable&& callable)  // NOLINT(google-explicit-constructor)
      : call_([](Target target, Args... args) -> Result {
          return (*static_cast<RemoveReferenceT<Callable>*>(target.object))(
              forward<Args>(args)...);
        }) {
    target_.object = const_cast<void*>(static_cast<const void*>(&callable));
  }

  FunctionRef(Result (&function)(Args...))  // NOLINT
      : call_([](Target target, Args... args) -> Result {
          return target.function(forward<Args>(args)...);
        }) {
    target_.function = &function;
  }

  Result operator()(Args... args) const {
    return call_(target_, forward<Args>(args)...);
  }

 private:
  union Target {
    void* object;
    Result (*function)(Args...);
  };
  Target target_;
  Result (*call_)(Target, Args...);
};

}  // namespace quillon

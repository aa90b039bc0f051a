// A non-owning reference to a callable, for callbacks that are only called
// during the call they are passed to. Lighter than std::function: nothing
// is allocated or copied, and it needs no <functional>, a header that costs
// every unit including it a noticeable part of its compile time.
#pragma once

#include <type_traits>
#include <utility>

namespace quillon {

namespace function_ref_detail {

// A callable object (not a plain function, not a FunctionRef itself) that a
// FunctionRef of `Self`'s signature may refer to.
template <class Callable, class Self, class Result, class... Args>
concept Referable = !std::is_same_v<std::remove_cvref_t<Callable>, Self> &&
                    !std::is_function_v<std::remove_reference_t<Callable>> &&
                    std::is_invocable_r_v<Result, Callable&, Args...>;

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
          return (*static_cast<std::remove_reference_t<Callable>*>(
              target.object))(std::forward<Args>(args)...);
        }) {
    target_.object = const_cast<void*>(static_cast<const void*>(&callable));
  }

  FunctionRef(Result (&function)(Args...))  // NOLINT
      : call_([](Target target, Args... args) -> Result {
          return target.function(std::forward<Args>(args)...);
        }) {
    target_.function = &function;
  }

  Result operator()(Args... args) const {
    return call_(target_, std::forward<Args>(args)...);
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

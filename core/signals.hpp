// Helpers for the signals through which the engine and the monitors report: the combiner of answering
// signals, and callables that bind an object to one of its member operations.
#pragma once

#include <utility>

namespace bv::core {

// The answer of a signal that asks: the last listener's answer, or a default value (false) when
// nobody listens.
template <class T>
struct last_answer {
    using result_type = T;
    template <class It>
    T operator()(It first, It last) const {
        T answer{};
        for (; first != last; ++first)
            answer = *first;
        return answer;
    }
};

// An object pointer with one of its member operations, callable like the operation itself.
template <class R, class C, class... Args>
class bind_mem_fn_t {
  public:
    using result_type = R;
    bind_mem_fn_t(C* object, R (C::*member)(Args...)) : object_(object), member_(member) {}
    R operator()(Args... args) const { return (object_->*member_)(std::forward<Args>(args)...); }

  private:
    C* object_;
    R (C::*member_)(Args...);
};

template <class R, class C, class... Args>
class bind_const_mem_fn_t {
  public:
    using result_type = R;
    bind_const_mem_fn_t(const C* object, R (C::*member)(Args...) const) : object_(object), member_(member) {}
    R operator()(Args... args) const { return (object_->*member_)(std::forward<Args>(args)...); }

  private:
    const C* object_;
    R (C::*member_)(Args...) const;
};

template <class R, class C, class... Args>
bind_mem_fn_t<R, C, Args...> bind_mem_fn(C* object, R (C::*member)(Args...)) {
    return {object, member};
}

template <class R, class C, class... Args>
bind_const_mem_fn_t<R, C, Args...> bind_mem_fn(const C* object, R (C::*member)(Args...) const) {
    return {object, member};
}

}  // namespace bv::core

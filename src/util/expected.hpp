/*
 * Carries a result or an error as an ordinary return value. A failing function returns
 * `unexpected(e)`, whose wrapper converts into the Expected that function declares. Callers test
 * the object, then read `value()` or `error()`, or chain `and_then`, `transform` and
 * `transform_error`, which pass the other side through without calling `f`. The primary template
 * keeps both alternatives in one variant, told apart by index; the void specialisation keeps just
 * an optional error.
 */
#pragma once
// A small std::expected stand-in (g++ 12 has none): the member names follow
// std::expected so the code can move to it unchanged.

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace vell::util {

// Marks its content as an error, so that value and error stay distinct even when both have the
// same type: in an Expected<std::string, std::string>, a bare string is a value and a wrapped one
// an error.
template <class E>
class Unexpected {
 public:
  explicit Unexpected(E error) : error_(std::move(error)) {}
  const E& error() const& { return error_; }
  E& error() & { return error_; }
  E&& error() && { return std::move(error_); }

 private:
  E error_;
};

// The decay makes the wrapper own its error. `unexpected(errno)` passes an int lvalue, for which E
// is deduced as int&; the result is still an Unexpected<int> and not a wrapper around a reference.
template <class E>
Unexpected<std::decay_t<E>> unexpected(E&& error) {
  return Unexpected<std::decay_t<E>>(std::forward<E>(error));
}

// Declared early because TransformResult names Expected before its definition.
template <class T, class E>
class Expected;

namespace detail {

// The Expected<U, E> that `f(args...)` becomes under transform: a void result stays void.
template <class E, class F, class... Args>
using TransformResult = Expected<std::remove_cvref_t<std::invoke_result_t<F, Args...>>, E>;

// A void call cannot be passed as a constructor argument, so that case runs the callable first and
// then returns an R in its success state.
template <class R, class F, class... Args>
R invoke_into(F&& f, Args&&... args) {
  if constexpr (std::is_void_v<typename R::value_type>) {
    std::invoke(std::forward<F>(f), std::forward<Args>(args)...);
    return R();
  } else {
    return R(std::invoke(std::forward<F>(f), std::forward<Args>(args)...));
  }
}

}  // namespace detail

template <class T, class E>
class [[nodiscard]] Expected {
 public:
  using value_type = T;
  using error_type = E;

  // The default state is a success holding a default-constructed T, hence the constraint on T.
  Expected() requires std::is_default_constructible_v<T> : state_(std::in_place_index<0>) {}
  Expected(const T& value) : state_(std::in_place_index<0>, value) {}
  Expected(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}
  // Lets a function return anything a T can be built from, such as a literal for a std::string.
  // Excluding Expected itself matters: for a non-const lvalue, this template would otherwise be a
  // better match than the copy constructor.
  template <class U>
  requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, Expected> &&
           !std::is_same_v<std::decay_t<U>, T>) Expected(U&& value)
      : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  template <class G>
  Expected(const Unexpected<G>& u) : state_(std::in_place_index<1>, u.error()) {}
  template <class G>
  Expected(Unexpected<G>&& u) : state_(std::in_place_index<1>, std::move(u).error()) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  // Reading the value of a failed object throws std::bad_variant_access, and so does `error()` on
  // a successful one.
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  // Gives a reference into this object, not a new T, so it must not be kept beyond the life of a
  // temporary Expected.
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() & { return std::get<1>(state_); }
  const E& error() const& { return std::get<1>(state_); }
  E&& error() && { return std::get<1>(std::move(state_)); }

  template <class U>
  T value_or(U&& fallback) const& {
    // The value is copied out, and the caller has already evaluated `fallback` even when it goes
    // unused.
    return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
  }

  // The monadic members of std::expected: `f` returns an Expected with the same error type.
  template <class F>
  auto and_then(F&& f) const& {
    using R = std::remove_cvref_t<std::invoke_result_t<F, const T&>>;
    // Both returns must have the same type for `auto`, so the error is rewrapped in the Expected
    // that `f` returns, whose value type may differ from T.
    if (!has_value()) return R(Unexpected<E>(error()));
    return std::invoke(std::forward<F>(f), value());
  }
  template <class F>
  auto and_then(F&& f) && {
    using R = std::remove_cvref_t<std::invoke_result_t<F, T&&>>;
    // On an rvalue the error or value is moved along, which lets a chain carry move-only types.
    if (!has_value()) return R(Unexpected<E>(std::move(*this).error()));
    return std::invoke(std::forward<F>(f), std::move(*this).value());
  }
  // `f` maps the value; an error passes through.
  template <class F>
  auto transform(F&& f) const& {
    using R = detail::TransformResult<E, F, const T&>;
    if (!has_value()) return R(Unexpected<E>(error()));
    // Whatever `f` returns becomes the new value, so an `f` that itself returns an Expected gives
    // a nested one; `and_then` keeps it flat.
    return detail::invoke_into<R>(std::forward<F>(f), value());
  }
  template <class F>
  auto transform(F&& f) && {
    using R = detail::TransformResult<E, F, T&&>;
    if (!has_value()) return R(Unexpected<E>(std::move(*this).error()));
    return detail::invoke_into<R>(std::forward<F>(f), std::move(*this).value());
  }
  // `f` maps the error; a value passes through.
  template <class F>
  auto transform_error(F&& f) const& {
    using R = Expected<T, std::remove_cvref_t<std::invoke_result_t<F, const E&>>>;
    if (has_value()) return R(value());
    // Unexpected deduces its type from what `f` returns, which is how the error type can change
    // here.
    return R(Unexpected(std::invoke(std::forward<F>(f), error())));
  }
  template <class F>
  auto transform_error(F&& f) && {
    using R = Expected<T, std::remove_cvref_t<std::invoke_result_t<F, E&&>>>;
    if (has_value()) return R(std::move(*this).value());
    return R(Unexpected(std::invoke(std::forward<F>(f), std::move(*this).error())));
  }

 private:
  // Index 0 is the value and index 1 the error. Access goes by index, since access by type would
  // not compile when T and E are the same.
  std::variant<T, E> state_;
};

// The void specialisation: success carries nothing.
template <class E>
class [[nodiscard]] Expected<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Expected() = default;
  template <class G>
  Expected(const Unexpected<G>& u) : error_(u.error()) {}
  template <class G>
  Expected(Unexpected<G>&& u) : error_(std::move(u).error()) {}

  // The optional holds the error, so an empty one means success.
  bool has_value() const { return !error_.has_value(); }
  explicit operator bool() const { return has_value(); }
  void value() const {}
  // Dereferences without a check: call it only after `has_value()` has returned false.
  E& error() & { return *error_; }
  const E& error() const& { return *error_; }
  E&& error() && { return std::move(*error_); }

  template <class F>
  auto and_then(F&& f) const& {
    using R = std::remove_cvref_t<std::invoke_result_t<F>>;
    // There is no rvalue overload here or in `transform` below, so the error is copied even from a
    // temporary.
    if (!has_value()) return R(Unexpected<E>(error()));
    return std::invoke(std::forward<F>(f));
  }
  template <class F>
  auto transform(F&& f) const& {
    using R = detail::TransformResult<E, F>;
    if (!has_value()) return R(Unexpected<E>(error()));
    return detail::invoke_into<R>(std::forward<F>(f));
  }
  template <class F>
  auto transform_error(F&& f) const& {
    using R = Expected<void, std::remove_cvref_t<std::invoke_result_t<F, const E&>>>;
    if (has_value()) return R();
    return R(Unexpected(std::invoke(std::forward<F>(f), error())));
  }
  template <class F>
  auto transform_error(F&& f) && {
    using R = Expected<void, std::remove_cvref_t<std::invoke_result_t<F, E&&>>>;
    if (has_value()) return R();
    return R(Unexpected(std::invoke(std::forward<F>(f), std::move(*this).error())));
  }

 private:
  std::optional<E> error_;  // an error type need not be default-constructible
};

}  // namespace vell::util

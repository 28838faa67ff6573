#pragma once
// One visitor made of several lambdas, for std::visit over a variant.

namespace vell::util {

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace vell::util

#pragma once
// The one way to name the members of an enumeration as text: a constant array of
// (name, member) pairs, in declaration order, declared next to the enumeration:
//
//   enum class Severity { kError, kWarning };
//   inline constexpr std::pair<std::string_view, Severity> kSeverityNames[] = {
//       {"error", Severity::kError}, {"warning", Severity::kWarning}};
//
// and read both ways with name_of and member_named. The same array serves the command-line
// value sets, the JSON and TOML forms and the messages, so a name is spelled once.

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace vell::util {

template <class Enum>
using NameEntry = std::pair<std::string_view, Enum>;

// The member's name; empty when the table does not list it.
template <class Enum, std::size_t N>
constexpr std::string_view name_of(const NameEntry<Enum> (&names)[N], Enum member) {
  for (const auto& [name, listed] : names) {
    if (listed == member) return name;
  }
  return {};
}

// The member whose name is exactly `text`; nothing when none is.
template <class Enum, std::size_t N>
constexpr std::optional<Enum> member_named(const NameEntry<Enum> (&names)[N],
                                           std::string_view text) {
  for (const auto& [name, member] : names) {
    if (name == text) return member;
  }
  return std::nullopt;
}

// True when the table lists each of the first `count` members once, in declaration order:
// for a static_assert beside the table, so a new member cannot go unnamed.
template <class Enum, std::size_t N>
constexpr bool names_every_member(const NameEntry<Enum> (&names)[N], std::size_t count) {
  if (N != count) return false;
  for (std::size_t i = 0; i < N; ++i) {
    if (static_cast<std::size_t>(names[i].second) != i) return false;
  }
  return true;
}

}  // namespace vell::util

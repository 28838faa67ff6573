#pragma once
// Fills a command record from its matches, field by field. The first missing required value
// is kept as the extraction's parse error; later calls still return placeholders so a record
// can be built in one expression and checked once.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/args/matches.hpp"
#include "util/expected.hpp"
#include "util/name_table.hpp"

namespace vell::cli::args {

class Extractor {
 public:
  explicit Extractor(const Matches& matches) : matches_(matches) {}

  // A required single value.
  std::string text(std::string_view id);
  // A single value, or nothing when the argument is absent.
  std::optional<std::string> optional_text(std::string_view id);
  // A required single value as a path.
  std::filesystem::path path(std::string_view id);
  // A single value as a path, or nothing.
  std::optional<std::filesystem::path> optional_path(std::string_view id);
  // True when the flag was given.
  bool flag(std::string_view id);
  // Every value in order; empty when absent.
  std::vector<std::string> list(std::string_view id);
  // Every value as a path, in order.
  std::vector<std::filesystem::path> path_list(std::string_view id);
  // Absent when the option was not given at all, else every value in order.
  std::optional<std::vector<std::string>> optional_list(std::string_view id);
  // A value-set member looked up by its command-line name.
  template <class Enum, std::size_t N>
  Enum member(std::string_view id, const util::NameEntry<Enum> (&names)[N]) {
    return to_member(id, text(id), names);
  }
  // Every given member, in order.
  template <class Enum, std::size_t N>
  std::vector<Enum> members(std::string_view id, const util::NameEntry<Enum> (&names)[N]) {
    std::vector<Enum> result;
    for (const std::string& value : list(id)) result.push_back(to_member(id, value, names));
    return result;
  }

  // Nothing, or the first extraction error: "the following required argument was not provided: id".
  util::Expected<void, std::string> status() const;

 private:
  template <class Enum, std::size_t N>
  Enum to_member(std::string_view id, std::string_view value,
                 const util::NameEntry<Enum> (&names)[N]) {
    if (auto member = util::member_named(names, value)) return *member;
    if (!error_) mismatch(id, value);
    return names[0].second;
  }
  [[noreturn]] void mismatch(std::string_view id, std::string_view value);
  const std::string* single(std::string_view id);

  const Matches& matches_;
  std::optional<std::string> error_;
};

}  // namespace vell::cli::args

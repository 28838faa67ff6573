#pragma once
// What the parser matched for one command level: the values of each argument id, in
// command-line order, and the position of each argument's first occurrence.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vell::cli::args {

class Matches {
 public:
  // Records one occurrence of `id` at argument position `position`.
  void mark(std::string_view id, std::size_t position);
  // Appends a value to `id` (after mark).
  void add_value(std::string_view id, std::string value);
  // Sets the values of an absent argument to its defaults.
  void set_defaults(std::string_view id, std::vector<std::string> values);

  // True when the argument was given or defaulted.
  bool contains(std::string_view id) const;
  // How many times the argument was given on the command line.
  std::size_t occurrences(std::string_view id) const;
  // The position of the argument's first occurrence; SIZE_MAX when it was not given.
  std::size_t first_position(std::string_view id) const;
  // The values in order; empty when absent.
  const std::vector<std::string>& values(std::string_view id) const;

 private:
  struct Entry {
    std::size_t occurrences = 0;
    std::size_t first_position = static_cast<std::size_t>(-1);
    std::vector<std::string> values;
  };
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace vell::cli::args

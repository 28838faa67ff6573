#pragma once

#include <optional>
#include <string>

namespace vell::config {

/// One `[[standards]]` entry: an external standard the project declares it follows.
struct Standard {
  std::string id;
  std::string title;
  std::optional<std::string> revision;

  bool operator==(const Standard&) const = default;
};

}  // namespace vell::config

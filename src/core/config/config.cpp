#include "core/config/config.hpp"

#include "util/regex.hpp"

namespace vell::config {

std::string Config::id_pattern() const {
  if (identification.id_pattern) {
    return *identification.id_pattern;
  }
  std::string keys;
  bool first = true;
  for (const auto& entry : categories) {
    if (!first) {
      keys += '|';
    }
    first = false;
    keys += util::regex_escape(entry.first);
  }
  const std::string separator = util::regex_escape(identification.id_separator);
  return "^" + util::regex_escape(identification.prefix) + separator + "(" + keys + ")" +
         separator + "\\d{" + std::to_string(identification.zero_padding) + ",}$";
}

}  // namespace vell::config

/*
 * The separator goes before every part but the first, so an empty list gives an empty text.
 */
#include "util/join.hpp"

namespace vell::util {

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

}  // namespace vell::util

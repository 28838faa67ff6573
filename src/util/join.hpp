#pragma once
// Joining texts with a separator.

#include <string>
#include <string_view>
#include <vector>

namespace vell::util {

// The parts in order with `separator` between each two, empty parts included.
std::string join(const std::vector<std::string>& parts, std::string_view separator);

}  // namespace vell::util

#include "util/float_text.hpp"

namespace vell::util {
std::string float_to_toml(double) { return {}; }
std::string float_to_description(double) { return {}; }
std::string float_to_plain_decimal(double) { return {}; }
std::optional<std::string> float_to_json(double) { return std::nullopt; }
}  // namespace vell::util

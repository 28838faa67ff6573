#include "core/config/identification_scheme.hpp"

namespace vell::config {

std::string default_separator() { return "-"; }

std::string default_prefix() { return "REQ"; }

}  // namespace vell::config

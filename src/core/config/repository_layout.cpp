#include "core/config/repository_layout.hpp"

namespace vell::config {

std::string default_requirements_dir() { return ".vell/requirements"; }

std::string default_stakeholders_dir() { return ".vell/stakeholders"; }

std::string default_needs_dir() { return ".vell/needs"; }

}  // namespace vell::config

#include "core/config/scan_config.hpp"

namespace vell::config {

std::vector<std::string> default_scan_paths() { return {"."}; }

std::vector<std::string> default_scan_extensions() {
  return {"rs", "py", "go",  "ts", "tsx", "js", "jsx",   "java", "kt",
          "c",  "cc", "cpp", "h",  "hpp", "cs", "swift", "rb"};
}

}  // namespace vell::config

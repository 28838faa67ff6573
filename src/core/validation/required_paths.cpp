#include "core/validation/required_paths.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/validation/finding.hpp"

namespace vell::validation {
namespace {

// Anything that cannot be queried counts as missing; a NUL byte would make the system call
// test a shorter path than the one configured.
bool has_type(const std::filesystem::path& path, mode_t type) {
  if (path.native().find('\0') != std::string::npos) return false;
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == type;
}

}  // namespace

std::vector<model::Diagnostic> required_path_findings(const repository::RequirementSetData& set) {
  std::vector<model::Diagnostic> findings;
  for (const std::string& entry : set.config.repository.required_dirs) {
    const std::filesystem::path joined = set.root / entry;
    if (!has_type(joined, S_IFDIR)) {
      findings.push_back(
          finding("VL019", "repository is missing required directory `" + entry + "`")
              .file(joined));
    }
  }
  for (const std::string& entry : set.config.repository.required_files) {
    const std::filesystem::path joined = set.root / entry;
    if (!has_type(joined, S_IFREG)) {
      findings.push_back(
          finding("VL020", "repository is missing required file `" + entry + "`").file(joined));
    }
  }
  return findings;
}

}  // namespace vell::validation

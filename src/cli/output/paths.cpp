/*
 * Walks both paths in step and drops the leading components they share, so root "a/b/" turns
 * "a/b/c.txt" into "c.txt" and leaves "a/bc" whole.
 */
#include "cli/output/paths.hpp"

namespace vell::cli {

std::filesystem::path relative_to_root(const std::filesystem::path& path,
                                       const std::filesystem::path& root) {
  auto p = path.begin();
  for (const auto& component : root) {
    if (component.empty()) continue;  // the trailing separator of "dir/"
    if (p == path.end() || *p != component) return path;
    ++p;
  }
  // Stays empty when the path is the root itself.
  std::filesystem::path rest;
  for (; p != path.end(); ++p) rest /= *p;
  return rest;
}

}  // namespace vell::cli

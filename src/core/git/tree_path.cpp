#include "core/git/tree_path.hpp"

#include <system_error>

#include "util/path.hpp"

namespace vell::git::detail {

std::filesystem::path resolved_path(const std::filesystem::path& path) {
  std::error_code error;
  auto canonical = std::filesystem::canonical(path, error);
  if (!error) return canonical;
  // A directory missing from the working tree may still exist at a past revision, so
  // resolve the part that exists rather than giving up on the whole path.
  auto weak = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
  return error ? path : weak;
}

std::string tree_path_for(const std::filesystem::path& path,
                          const std::filesystem::path& work_dir) {
  auto rest = util::strip_root(resolved_path(path), resolved_path(work_dir));
  if (!rest) return path.generic_string();
  return rest->generic_string();
}

}  // namespace vell::git::detail

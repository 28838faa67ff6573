#include "core/git/excludes_file.hpp"

#include <cstdlib>
#include <string>

#include "core/git/libgit2.hpp"

namespace vell::git {

namespace {

struct BufFree {
  void operator()(git_buf* buffer) const { git_buf_dispose(buffer); }
};

// core.excludesFile from the repository's configuration, or from the user's and the system's
// when `work_tree` is not inside a repository. Without the library there is no reading the
// configuration, and the default locations are all that is left.
std::optional<std::filesystem::path> configured_file(const std::filesystem::path& work_tree) {
  if (!detail::ensure_libgit2()) return std::nullopt;
  git_config* raw_config = nullptr;
  git_repository* raw_repository = nullptr;
  if (git_repository_open_ext(&raw_repository, work_tree.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH,
                              nullptr) == 0) {
    detail::Owned<git_repository> repository(raw_repository);
    if (git_repository_config(&raw_config, repository.get()) != 0) return std::nullopt;
  } else if (git_config_open_default(&raw_config) != 0) {
    return std::nullopt;
  }
  detail::Owned<git_config> config(raw_config);
  git_buf buffer = GIT_BUF_INIT;
  const int code = git_config_get_path(&buffer, config.get(), "core.excludesFile");
  std::unique_ptr<git_buf, BufFree> owned(&buffer);
  if (code != 0 || buffer.ptr == nullptr || buffer.size == 0) return std::nullopt;
  std::filesystem::path path(std::string(buffer.ptr, buffer.size));
  return path.is_absolute() ? path : work_tree / path;
}

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<std::filesystem::path> global_excludes_file(const std::filesystem::path& work_tree) {
  if (auto configured = configured_file(work_tree)) return configured;
  if (auto xdg = environment("XDG_CONFIG_HOME")) {
    return std::filesystem::path(*xdg) / "git" / "ignore";
  }
  if (auto home = environment("HOME")) {
    return std::filesystem::path(*home) / ".config" / "git" / "ignore";
  }
  return std::nullopt;
}

}  // namespace vell::git

#include "core/git/open_repository.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <system_error>

#include "core/git/tree_path.hpp"
#include "util/file_error.hpp"
#include "util/path.hpp"
#include "util/shell_word.hpp"

namespace vell::git::detail {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string without_trailing_slash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A path as git reads it from the environment: relative to the current directory. The empty
// text stays empty, since git refuses it rather than taking the current directory.
std::optional<fs::path> path_variable(const char* name) {
  auto value = variable(name);
  if (!value) return std::nullopt;
  if (value->empty()) return fs::path();
  std::error_code error;
  fs::path absolute = fs::absolute(*value, error);
  return without_trailing_slash((error ? fs::path(*value) : absolute).lexically_normal().string());
}

// The directory git and the library compare with `safe.directory`: the work tree that holds a
// `.git` folder, or the repository folder itself.
fs::path trusted_path(const fs::path& git_dir) {
  const fs::path dir = without_trailing_slash(git_dir.string());
  return dir.filename() == ".git" ? dir.parent_path() : dir;
}

bool owned_by_another_user(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && info.st_uid != ::geteuid();
}

// The command that makes git and the library trust a repository another user owns; nothing
// for one of this user's. The library turns a repository away for its owner without always
// saying so (without any `safe.directory` setting it reports that one is missing), so the
// owner is looked at here as well.
std::optional<std::string> trust_fix(const fs::path& git_dir, int code) {
  const fs::path trusted = trusted_path(git_dir);
  if (code != GIT_EOWNER && !owned_by_another_user(trusted) && !owned_by_another_user(git_dir)) {
    return std::nullopt;
  }
  return "`git config --global --add safe.directory " + util::shell_word(trusted.string()) + "`";
}

std::string named_by(const char* name, const fs::path& path) {
  if (path.empty()) return std::string("the empty ") + name + " names no git repository";
  return "cannot open the git repository " + util::path_display(path) + " named by " + name;
}

unsigned int open_flags(const RepositoryVariables& variables) {
  int across = 0;
  if (variables.across_filesystems &&
      git_config_parse_bool(&across, variables.across_filesystems->c_str()) != 0) {
    across = 0;
  }
  return across != 0 ? static_cast<unsigned int>(GIT_REPOSITORY_OPEN_CROSS_FS) : 0U;
}

const char* ceilings(const RepositoryVariables& variables) {
  return variables.ceiling_dirs ? variables.ceiling_dirs->c_str() : nullptr;
}

// The work tree git takes for a repository named by GIT_DIR alone: the one its configuration
// gives, else the current directory. Nothing for a bare repository.
model::Result<std::optional<fs::path>> work_tree_for_named(git_repository* repository) {
  if (git_repository_is_bare(repository)) return std::nullopt;
  git_config* raw_config = nullptr;
  int code = git_repository_config(&raw_config, repository);
  Owned<git_config> config(raw_config);
  if (code != 0) return util::unexpected(library_error(code));
  git_buf configured = GIT_BUF_INIT;
  code = git_config_get_path(&configured, config.get(), "core.worktree");
  git_buf_dispose(&configured);
  if (code == 0) {
    // The library has placed the configured work tree already.
    const char* workdir = git_repository_workdir(repository);
    if (workdir == nullptr) return std::nullopt;
    return fs::path(workdir);
  }
  if (code != GIT_ENOTFOUND) return util::unexpected(library_error(code));
  std::error_code error;
  fs::path current = fs::current_path(error);
  if (error) {
    return util::unexpected(
        git_failure("cannot read the current directory: " + util::os_error_text(error.value())));
  }
  return current;
}

}  // namespace

RepositoryVariables RepositoryVariables::from_environment() {
  return RepositoryVariables{.git_dir = path_variable("GIT_DIR"),
                             .work_tree = path_variable("GIT_WORK_TREE"),
                             .common_dir = variable("GIT_COMMON_DIR").has_value(),
                             .ceiling_dirs = variable("GIT_CEILING_DIRECTORIES"),
                             .across_filesystems = variable("GIT_DISCOVERY_ACROSS_FILESYSTEM")};
}

bool RepositoryVariables::any() const {
  return names_repository() || common_dir || ceiling_dirs || across_filesystems;
}

std::string refusal_message(const fs::path& git_dir, int code, const std::string& reason) {
  const fs::path trusted = trusted_path(git_dir);
  if (auto fix = trust_fix(git_dir, code)) {
    return "the git repository " + util::path_display(trusted) +
           " belongs to another user, and the git library refuses it (" + reason +
           "); if you trust it, run " + *fix;
  }
  return "cannot open the git repository " + util::path_display(trusted) + ": " + reason;
}

model::Result<OpenedRepository> open_repository(const fs::path& start,
                                                const RepositoryVariables& variables) {
  OpenedRepository out;
  if (variables.common_dir) {
    out.refusal =
        "GIT_COMMON_DIR is set, and vell cannot open a repository whose common "
        "folder is moved";
    return out;
  }
  if (variables.git_dir && variables.git_dir->empty()) {
    out.refusal = named_by("GIT_DIR", {});
    return out;
  }
  if (variables.work_tree && variables.work_tree->empty()) {
    out.refusal = "the empty GIT_WORK_TREE names no work tree";
    return out;
  }

  git_repository* raw = nullptr;
  const int code = variables.git_dir
                       ? git_repository_open_ext(
                             &raw, variables.git_dir->c_str(),
                             GIT_REPOSITORY_OPEN_NO_SEARCH | GIT_REPOSITORY_OPEN_NO_DOTGIT, nullptr)
                       : git_repository_open_ext(&raw, start.c_str(), open_flags(variables),
                                                 ceilings(variables));
  out.repository.reset(raw);
  if (code != 0) {
    const std::string reason = library_message(code);
    if (variables.git_dir) {
      out.refusal = named_by("GIT_DIR", *variables.git_dir) + ": " + reason;
      if (auto fix = trust_fix(*variables.git_dir, code)) {
        out.refusal += "; it belongs to another user: if you trust it, run " + *fix;
      }
      return out;
    }
    // No repository up to where git stops looking is a normal state; one that is there and
    // cannot be opened is not.
    git_buf found = GIT_BUF_INIT;
    const int across = open_flags(variables) != 0U ? 1 : 0;
    if (git_repository_discover(&found, start.c_str(), across, ceilings(variables)) == 0 &&
        found.ptr != nullptr) {
      out.refusal = refusal_message(fs::path(found.ptr), code, reason);
    }
    git_buf_dispose(&found);
    return out;
  }

  git_repository* repository = out.repository.get();
  std::optional<fs::path> work_tree;
  if (variables.work_tree) {
    std::error_code error;
    work_tree = fs::canonical(*variables.work_tree, error);
    if (error) {
      out.repository.reset();
      out.refusal = "cannot use the work tree " + util::path_display(*variables.work_tree) +
                    " named by GIT_WORK_TREE: " + util::os_error_text(error.value());
      return out;
    }
  } else if (variables.git_dir) {
    auto named = work_tree_for_named(repository);
    if (!named) return util::unexpected(std::move(named).error());
    work_tree = std::move(*named);
  }
  if (work_tree) {
    if (const int set = git_repository_set_workdir(repository, work_tree->c_str(), 0); set != 0) {
      return util::unexpected(library_error(set));
    }
  }
  const char* workdir = git_repository_workdir(repository);
  if (git_repository_is_bare(repository) || workdir == nullptr) {
    return util::unexpected(git_failure("bare repositories are not supported"));
  }
  out.git_dir = without_trailing_slash(git_repository_path(repository));
  // The library reports the work tree with a trailing "/", which would make the directory
  // compare unequal to the same path written without it.
  out.work_dir = without_trailing_slash(workdir);

  // A project outside the work tree git was pointed at is not in that repository: `git add`
  // would refuse its files only after they were changed.
  if (variables.names_repository() &&
      !util::strip_root(resolved_path(start), resolved_path(out.work_dir))) {
    out.repository.reset();
    out.refusal = "`" + util::path_display(start) + "` is outside the work tree " +
                  util::path_display(out.work_dir) + " of the git repository " +
                  util::path_display(out.git_dir) + ", which GIT_DIR or GIT_WORK_TREE select";
    out.git_dir.clear();
    out.work_dir.clear();
  }
  return out;
}

}  // namespace vell::git::detail

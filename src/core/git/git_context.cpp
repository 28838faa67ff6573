#include "core/git/git_context.hpp"

#include "core/git/discover.hpp"
#include "core/git/libgit2.hpp"
#include "util/path.hpp"
#include "util/utf8.hpp"

namespace vell::git {

void GitContext::RepositoryFree::operator()(git_repository* repository) const {
  git_repository_free(repository);
}

GitContext::GitContext(std::unique_ptr<git_repository, RepositoryFree> repository,
                       std::filesystem::path git_dir, std::filesystem::path work_dir,
                       std::filesystem::path root)
    : repository_(std::move(repository)),
      git_dir_(std::move(git_dir)),
      work_dir_(std::move(work_dir)),
      root_(std::move(root)) {}

GitContext::GitContext(GitContext&&) noexcept = default;
GitContext& GitContext::operator=(GitContext&&) noexcept = default;
GitContext::~GitContext() = default;

model::Result<GitContext> GitContext::open(const std::filesystem::path& path) {
  const detail::Discovered found = detail::discover(path);
  if (found.kind == detail::Discovered::Kind::kNone) return GitContext({}, {}, path, path);
  if (found.kind == detail::Discovered::Kind::kPlain) {
    return GitContext({}, found.git_dir, found.work_dir, path);
  }
  // A layout the quick search leaves undecided needs the library to tell what it is.
  if (auto loaded = detail::ensure_libgit2(); !loaded) {
    return util::unexpected(std::move(loaded).error());
  }
  git_repository* raw = nullptr;
  if (git_repository_open_ext(&raw, path.c_str(), 0, nullptr) != 0) {
    // Not being inside a repository is a normal state; the library's reason is not needed.
    return GitContext({}, {}, path, path);
  }
  std::unique_ptr<git_repository, RepositoryFree> repository(raw);
  const char* workdir = git_repository_workdir(repository.get());
  if (git_repository_is_bare(repository.get()) || workdir == nullptr) {
    return util::unexpected(detail::git_failure("bare repositories are not supported"));
  }
  // The library reports the work tree with a trailing "/", which would make the directory
  // compare unequal to the same path written without it.
  std::string top = workdir;
  while (top.size() > 1 && top.back() == '/') top.pop_back();
  std::filesystem::path git_dir = git_repository_path(repository.get());
  return GitContext(std::move(repository), std::move(git_dir), std::filesystem::path(top), path);
}

git_repository* GitContext::opened() const {
  if (repository_ == nullptr && !git_dir_.empty() && detail::ensure_libgit2()) {
    git_repository* raw = nullptr;
    if (git_repository_open_ext(&raw, git_dir_.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) ==
        0) {
      repository_.reset(raw);
    }
  }
  return repository_.get();
}

model::Result<git_repository*> GitContext::repo() const {
  // Inside a repository, a library that cannot be loaded is the reason to give.
  if (has_repository()) {
    if (auto loaded = detail::ensure_libgit2(); !loaded) {
      return util::unexpected(std::move(loaded).error());
    }
  }
  if (opened() == nullptr) {
    return util::unexpected(
        detail::git_failure("`" + util::path_display(work_dir_) +
                            "` is not inside a git repository; this command needs git history"));
  }
  return repository_.get();
}

std::optional<CommitHash> GitContext::head_commit() const {
  git_repository* repository = opened();
  if (repository == nullptr) return std::nullopt;
  git_oid oid;
  if (git_reference_name_to_id(&oid, repository, "HEAD") != 0) return std::nullopt;
  return CommitHash(detail::oid_text(oid));
}

model::Result<std::string> GitContext::committer_name() const {
  auto repository = repo();
  if (!repository) return util::unexpected(std::move(repository).error());
  // The library wants both user.name and user.email; a name alone would let a baseline
  // stamp and commit files and then fail at the tag.
  auto signature = detail::default_signature(*repository);
  if (!signature) return util::unexpected(std::move(signature).error());
  return util::utf8_lossy((*signature)->name);
}

}  // namespace vell::git

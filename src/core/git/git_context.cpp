/*
 * Settles which repository, if any, encloses a path and opens the library's handle on it as late
 * as possible. GitContext::open answers the plain layouts from the file system and leaves
 * repository_ null. opened() fills that handle on first need, even from const methods, and repo()
 * turns a missing one into an error with its reason. run_git starts the git program instead and
 * needs no handle.
 */
#include "core/git/git_context.hpp"

#include "core/git/discover.hpp"
#include "core/git/git_program.hpp"
#include "core/git/libgit2.hpp"
#include "core/git/open_repository.hpp"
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

// A move hands over repository_ itself, so a pointer that repo() gave stays valid while the new
// owner lives. Assignment frees the handle the target held before.
GitContext::GitContext(GitContext&&) noexcept = default;
GitContext& GitContext::operator=(GitContext&&) noexcept = default;
GitContext::~GitContext() = default;

model::Result<GitContext> GitContext::open(const std::filesystem::path& path) {
  const auto variables = detail::RepositoryVariables::from_environment();
  if (!variables.any()) {
    const detail::Discovered found = detail::discover(path);
    // The empty git_dir_ is what has_repository() tests, so it must stay empty here.
    if (found.kind == detail::Discovered::Kind::kNone) return GitContext({}, {}, path, path);
    if (found.kind == detail::Discovered::Kind::kPlain) {
      // For /w/sub below a plain /w/.git, work_dir_ is /w while root_ stays /w/sub. The library
      // has not looked yet, so a refusal of its own comes up only in repo().
      return GitContext({}, found.git_dir, found.work_dir, path);
    }
  }
  // A layout the quick search leaves undecided needs the library to tell what it is.
  if (auto loaded = detail::ensure_libgit2(); !loaded) {
    return util::unexpected(std::move(loaded).error());
  }
  auto opened = detail::open_repository(path, variables);
  if (!opened) return util::unexpected(std::move(opened).error());
  if (opened->repository == nullptr) {
    GitContext none({}, {}, path, path);
    // A refusal does not fail open: it waits in the context until repo() is asked.
    none.refusal_ = std::move(opened->refusal);
    return none;
  }
  GitContext context(std::unique_ptr<git_repository, RepositoryFree>(opened->repository.release()),
                     std::move(opened->git_dir), std::move(opened->work_dir), path);
  context.named_ = variables.names_repository();
  return context;
}

git_repository* GitContext::opened() const {
  // Without a git_dir_ nothing is tried. A failed attempt leaves repository_ null, so the next
  // call tries again.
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
  // This has to come before the check of opened(): a refused context has an empty git_dir_ and
  // would otherwise be reported as not inside a repository.
  if (!refusal_.empty()) return util::unexpected(detail::git_failure(refusal_));
  if (opened() == nullptr) {
    if (has_repository()) {
      // Found without the library, refused by it: its reason, as at a refusal found at open.
      return util::unexpected(
          detail::git_failure(detail::refusal_message(git_dir_, -1, detail::library_message(-1))));
    }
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
  // Follows HEAD through its branch to a commit id, which fails on a branch without commits yet.
  if (git_reference_name_to_id(&oid, repository, "HEAD") != 0) return std::nullopt;
  return CommitHash(detail::oid_text(oid));
}

model::Result<std::string> GitContext::committer_name() const {
  // Called only for its error, so that a missing repository is reported before the identity is
  // asked for.
  auto repository = repo();
  if (!repository) return util::unexpected(std::move(repository).error());
  auto identity = committer();
  if (!identity) return util::unexpected(std::move(identity).error());
  return util::utf8_lossy(identity->name);
}

util::Expected<util::ProcessOutput, util::ProcessStartError> GitContext::run_git(
    const std::vector<std::string>& args, const std::filesystem::path& working_dir,
    const util::Cancel* cancel) const {
  // A relative GIT_INDEX_FILE names a file from the current directory, not from where git runs.
  util::EnvironmentOverrides pinned = detail::absolute_repository_variables();
  if (named_) {
    // Drops the user's own two values so that each name occurs once, with the paths found at open,
    // and keeps an index path made absolute above.
    std::erase_if(pinned, [](const auto& variable) { return variable.first != "GIT_INDEX_FILE"; });
    pinned.emplace_back("GIT_DIR", git_dir_.string());
    pinned.emplace_back("GIT_WORK_TREE", work_dir_.string());
  }
  return util::run_process("git", args, working_dir, pinned, cancel);
}

}  // namespace vell::git

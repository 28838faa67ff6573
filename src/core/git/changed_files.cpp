// Files changed in the working tree since a revision, as the git program reports them.

#include <algorithm>
#include <string>
#include <vector>

#include "core/git/git_context.hpp"
#include "core/git/git_program.hpp"
#include "core/git/libgit2.hpp"
#include "core/git/shallow.hpp"
#include "core/git/tree_path.hpp"
#include "util/path.hpp"
#include "util/utf8.hpp"

namespace vell::git {

namespace {

void append_lines(const std::string& output, std::vector<std::string>& paths) {
  const std::string text = util::utf8_lossy(output);
  for (const std::string_view line : util::split_lines(text)) {
    if (!line.empty()) paths.emplace_back(line);
  }
}

// A revision git could take for an option is refused before git sees it.
model::Result<void> not_an_option(std::string_view revision) {
  if (!revision.empty() && revision.front() == '-') {
    return util::unexpected(detail::git_failure("invalid revision `" + std::string(revision) +
                                                "`: must not start with `-`"));
  }
  return {};
}

}  // namespace

model::Result<std::vector<std::string>> GitContext::changed_files_since(
    std::string_view revision) const {
  auto repository = repo();
  if (!repository) return util::unexpected(std::move(repository).error());
  if (auto checked = not_an_option(revision); !checked) {
    return util::unexpected(std::move(checked).error());
  }
  // The revision is resolved the same way as everywhere else (so a baseline name means the
  // baseline), and git gets the commit id. A revision the resolver cannot place goes to git
  // as typed, which is safe without a leading "-", so the user sees git's own complaint.
  auto commit = resolve_commit(revision);
  // Past a shallow clone's boundary git would only call the revision unknown.
  if (!commit && detail::is_past_shallow_boundary(commit.error())) {
    return util::unexpected(std::move(commit).error());
  }
  if (!commit) return changed_files_against(std::string(revision));
  // git would fetch the trees a partial clone lacks itself, but say only that it could not.
  if (auto fetched = fetch_trees(*commit, revision); !fetched) {
    return util::unexpected(std::move(fetched).error());
  }
  return changed_files_against(commit->str());
}

model::Result<std::vector<std::string>> GitContext::changed_files_since_commit(
    std::string_view revision, const CommitHash& commit) const {
  if (auto checked = not_an_option(revision); !checked) {
    return util::unexpected(std::move(checked).error());
  }
  return changed_files_against(commit.str());
}

model::Result<std::vector<std::string>> GitContext::changed_files_against(
    const std::string& target) const {
  auto tracked = detail::run_git(work_dir_, {"diff", "--name-only", target, "--"});
  if (!tracked) return util::unexpected(std::move(tracked).error());
  auto untracked = detail::run_git(work_dir_, {"ls-files", "--others", "--exclude-standard"});
  if (!untracked) return util::unexpected(std::move(untracked).error());

  std::vector<std::string> paths;
  append_lines(*tracked, paths);
  append_lines(*untracked, paths);

  // git prints paths from the top of the work tree; a project rooted further down wants
  // them from its own root, and has no use for files outside it.
  const auto root_in_tree =
      util::strip_root(detail::resolved_path(root_), detail::resolved_path(work_dir_));
  if (root_in_tree && !root_in_tree->empty()) {
    std::vector<std::string> inside;
    for (const auto& path : paths) {
      if (auto rest = util::strip_root(path, *root_in_tree); rest && !rest->empty()) {
        inside.push_back(rest->string());
      }
    }
    paths = std::move(inside);
  }

  std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
    return util::compare_paths(std::string_view(a), std::string_view(b)) < 0;
  });
  paths.erase(std::unique(paths.begin(), paths.end(),
                          [](const std::string& a, const std::string& b) {
                            return util::compare_paths(std::string_view(a), std::string_view(b)) ==
                                   0;
                          }),
              paths.end());
  return paths;
}

}  // namespace vell::git

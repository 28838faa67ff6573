/*
 * Decides about a path from a stack of directory levels. `match` goes from the innermost level
 * outwards and takes the first verdict, then falls back on the innermost repository's exclude and
 * global patterns. `repository_levels_` holds the indices of the levels that carry a repository,
 * so both stacks must change together.
 */
#include "util/ignore_rules.hpp"

namespace vell::util {

std::optional<std::string_view> path_below(std::string_view path, std::string_view dir) {
  if (!path.starts_with(dir)) return std::nullopt;
  std::string_view rest = path.substr(dir.size());
  // A root such as "/" already ends with the separator.
  if (!dir.ends_with('/')) {
    // A shared prefix is not enough: "/a/bc" starts with "/a/b" but does not lie below it.
    if (!rest.starts_with('/')) return std::nullopt;
    rest.remove_prefix(1);
  }
  if (rest.empty()) return std::nullopt;
  return rest;
}

void IgnoreRules::push_directory(std::string dir, IgnoreFile dot_ignore, IgnoreFile gitignore,
                                 std::optional<IgnoreRepository> repository) {
  // Recorded before the push, while the size is still the index the new level will get.
  if (repository) repository_levels_.push_back(levels_.size());
  levels_.push_back(std::make_shared<const Level>(
      Level{std::move(dir), std::move(dot_ignore), std::move(gitignore), std::move(repository)}));
}

void IgnoreRules::pop_directory() {
  if (levels_.empty()) return;
  if (levels_.back()->repository) repository_levels_.pop_back();
  levels_.pop_back();
}

bool IgnoreRules::in_repository() const { return !repository_levels_.empty(); }

bool IgnoreRules::ignore_case() const {
  return !repository_levels_.empty() && levels_[repository_levels_.back()]->repository->ignore_case;
}

IgnoreMatch IgnoreRules::match(std::string_view path, bool is_dir) const {
  // The ".gitignore" files count from the innermost work tree's root down.
  const std::size_t top =
      repository_levels_.empty() ? levels_.size() : repository_levels_.back();
  // Without a repository, `top` lies past the last index and no gitignore counts. With
  // repositories at levels 0 and 2, the gitignore rules of levels 0 and 1 are skipped, but their
  // `dot_ignore` rules still apply.
  for (std::size_t i = levels_.size(); i-- > 0;) {
    const Level& level = *levels_[i];
    const bool git_rules = i >= top && !level.gitignore.empty();
    if (level.dot_ignore.empty() && !git_rules) continue;
    auto relative = path_below(path, level.dir);
    if (!relative) continue;
    // Within a level `dot_ignore` goes before `gitignore`, and a re-include ends the search just
    // as an ignore does.
    if (auto m = level.dot_ignore.match(*relative, is_dir); m != IgnoreMatch::kNone) return m;
    if (!git_rules) continue;
    if (auto m = level.gitignore.match(*relative, is_dir); m != IgnoreMatch::kNone) return m;
  }
  if (repository_levels_.empty()) return IgnoreMatch::kNone;
  const IgnoreRepository& repository = *levels_[top]->repository;
  auto relative = path_below(path, repository.root);
  if (!relative) return IgnoreMatch::kNone;
  if (auto m = repository.exclude.match(*relative, is_dir); m != IgnoreMatch::kNone) return m;
  return repository.global.match(*relative, is_dir);
}

}  // namespace vell::util

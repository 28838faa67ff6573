#include "util/ignore_rules.hpp"

namespace vell::util {

std::optional<std::string_view> path_below(std::string_view path, std::string_view dir) {
  if (!path.starts_with(dir)) return std::nullopt;
  std::string_view rest = path.substr(dir.size());
  // A root such as "/" already ends with the separator.
  if (!dir.ends_with('/')) {
    if (!rest.starts_with('/')) return std::nullopt;
    rest.remove_prefix(1);
  }
  if (rest.empty()) return std::nullopt;
  return rest;
}

void IgnoreRules::set_repository(std::string root, IgnoreFile exclude, IgnoreFile global) {
  in_repository_ = true;
  repository_root_ = std::move(root);
  exclude_ = std::move(exclude);
  global_ = std::move(global);
}

void IgnoreRules::push_directory(std::string dir, IgnoreFile dot_ignore, IgnoreFile gitignore) {
  levels_.push_back(Level{std::move(dir), std::move(dot_ignore), std::move(gitignore)});
}

void IgnoreRules::pop_directory() {
  if (!levels_.empty()) levels_.pop_back();
}

IgnoreMatch IgnoreRules::match(std::string_view path, bool is_dir) const {
  for (auto it = levels_.rbegin(); it != levels_.rend(); ++it) {
    if (it->dot_ignore.empty()) continue;
    if (auto relative = path_below(path, it->dir)) {
      if (auto m = it->dot_ignore.match(*relative, is_dir); m != IgnoreMatch::kNone) return m;
    }
  }
  if (!in_repository_) return IgnoreMatch::kNone;
  for (auto it = levels_.rbegin(); it != levels_.rend(); ++it) {
    if (it->gitignore.empty()) continue;
    if (auto relative = path_below(path, it->dir)) {
      if (auto m = it->gitignore.match(*relative, is_dir); m != IgnoreMatch::kNone) return m;
    }
  }
  auto relative = path_below(path, repository_root_);
  if (!relative) return IgnoreMatch::kNone;
  if (auto m = exclude_.match(*relative, is_dir); m != IgnoreMatch::kNone) return m;
  return global_.match(*relative, is_dir);
}

}  // namespace vell::util

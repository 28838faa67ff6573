#include "core/git/shallow.hpp"

#include "util/read_file.hpp"
#include "util/utf8.hpp"

namespace vell::git::detail {

std::string oid_key(const git_oid& oid) {
  return std::string(reinterpret_cast<const char*>(oid.id), GIT_OID_RAWSZ);
}

std::unordered_set<std::string> shallow_boundary(git_repository* repository) {
  std::unordered_set<std::string> boundary;
  // Linked worktrees share the file with the main one.
  const char* common = git_repository_commondir(repository);
  if (common == nullptr) return boundary;
  auto text = util::read_file(std::filesystem::path(common) / "shallow");
  if (!text) return boundary;  // no file: the clone holds its whole history
  for (std::string_view line : util::split_lines(*text)) {
    line = util::trim_whitespace(line);
    git_oid oid;
    if (line.size() == GIT_OID_HEXSZ && git_oid_fromstrn(&oid, line.data(), line.size()) == 0) {
      boundary.insert(oid_key(oid));
    }
  }
  return boundary;
}

model::VellError past_shallow_boundary(std::string_view revision) {
  return git_failure("could not resolve '" + std::string(revision) +
                     "' as a git ref or vell baseline: it lies past the history this shallow "
                     "clone holds; `git fetch --unshallow` fetches the rest");
}

}  // namespace vell::git::detail

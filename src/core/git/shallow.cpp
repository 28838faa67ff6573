/*
 * Finds where a shallow clone's history ends and words the failure for a revision beyond that
 * point. shallow_boundary collects the listed commit ids in a set keyed by oid_key, so a lookup
 * must build its key the same way. past_shallow_boundary closes its message with a fixed hint, and
 * is_past_shallow_boundary knows the failure by that ending.
 */
#include "core/git/shallow.hpp"

#include "util/read_file.hpp"
#include "util/utf8.hpp"

namespace vell::git::detail {

std::string oid_key(const git_oid& oid) {
  // The length is passed because a raw id may contain zero bytes.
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
    // git_oid_fromstrn also accepts a shorter prefix, hence the length check; a line that fails
    // either test is skipped.
    if (line.size() == GIT_OID_HEXSZ && git_oid_fromstrn(&oid, line.data(), line.size()) == 0) {
      boundary.insert(oid_key(oid));
    }
  }
  return boundary;
}

namespace {
// Doubles as the marker of this failure, so it has to stay the very end of the reason.
constexpr std::string_view kUnshallow = "; `git fetch --unshallow` fetches the rest";
}  // namespace

model::VellError past_shallow_boundary(std::string_view revision, bool known_past) {
  const std::string why = known_past ? "it lies past the history this shallow clone holds"
                                     : "no commit of this shallow clone has that id; it may "
                                       "lie past the history the clone holds";
  return git_failure("could not resolve '" + std::string(revision) +
                     "' as a git ref or vell baseline: " + why + std::string(kUnshallow));
}

bool is_past_shallow_boundary(const model::VellError& error) {
  const auto* git = error.get_if<model::errors::Git>();
  return git != nullptr && git->reason.ends_with(kUnshallow);
}

}  // namespace vell::git::detail

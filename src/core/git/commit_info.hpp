#pragma once
// One commit in the history of a file, and the history of a file.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/git/commit_hash.hpp"

namespace vell::git {

struct CommitInfo {
  CommitHash hash;
  std::string author;                                 // empty when the author line cannot be read
  std::optional<std::chrono::sys_seconds> timestamp;  // the author's time, in UTC
  std::string message;  // the whole message as stored, invalid UTF-8 replaced
};

/// The commits in which a file changed, as far as the clone holds its history.
struct FileHistory {
  std::vector<CommitInfo> commits;  // newest first
  /// The commits holding the file at which a shallow clone's history ends (their parents were
  /// never fetched), in walk order: earlier changes of the file may be missing. Empty when the
  /// list is complete.
  std::vector<CommitHash> cut_short_at;
};

}  // namespace vell::git

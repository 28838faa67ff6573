#pragma once
// One commit in the history of a file.

#include <chrono>
#include <optional>
#include <string>

#include "core/git/commit_hash.hpp"

namespace vell::git {

struct CommitInfo {
  CommitHash hash;
  std::string author;                                 // empty when the author line cannot be read
  std::optional<std::chrono::sys_seconds> timestamp;  // the author's time, in UTC
  std::string message;  // the whole message as stored, invalid UTF-8 replaced
};

}  // namespace vell::git

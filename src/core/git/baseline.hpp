#pragma once
// One baseline tag found in the repository.

#include <chrono>
#include <optional>
#include <string>

namespace vell::git {

struct Baseline {
  std::string name;     // the reference name after "refs/tags/vell/"
  std::string message;  // the tag's message, or the tagged commit's for a plain tag
  std::optional<std::chrono::sys_seconds> date;  // tagger time, or committer time for a plain tag
};

}  // namespace vell::git

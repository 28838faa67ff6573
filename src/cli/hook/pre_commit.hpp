#pragma once
// The git pre-commit hook: its managed block and its installation.

#include <filesystem>
#include <string_view>

#include "cli/command_error.hpp"
#include "util/expected.hpp"

namespace vell::cli::hook {

inline constexpr std::string_view kBeginMarker = "# BEGIN vell-managed";
inline constexpr std::string_view kEndMarker = "# END vell-managed";
inline constexpr std::string_view kBody = "set -e\nvell rehash\nvell lint";
// The text a hook file starts from when it does not exist yet.
inline constexpr std::string_view kShebang = "#!/bin/sh\n";

struct HookInstall {
  std::filesystem::path hook;  // absolute: the canonical folder holding `.git`, then the hook
  std::string_view action;     // "installed" or "updated"
};

// Puts the managed block into `.git/hooks/pre-commit` of the repository enclosing
// `repo_root`, with mode 0755; with `dry_run` it only reads.
util::Expected<HookInstall, CommandError> install(const std::filesystem::path& repo_root,
                                                  bool dry_run);

}  // namespace vell::cli::hook

#pragma once
// Internal to the git module: running the `git` program for the few questions the library
// cannot answer. Arguments are fixed by the caller and passed one by one, never through a
// shell; data that comes from outside (object ids) goes on standard input.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/vell_error.hpp"

namespace vell::git::detail {

/// Runs git with `args` in `work_dir` (paths printed unquoted), `input` on its standard input;
/// its standard output as raw bytes, or a Git error: "cannot run git: ..." when it cannot be
/// started, else its standard error trimmed.
model::Result<std::string> run_git(const std::filesystem::path& work_dir,
                                   std::vector<std::string> args, std::string_view input = {});

}  // namespace vell::git::detail

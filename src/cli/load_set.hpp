#pragma once
// The one way a command loads the repository it works on.

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"
#include "core/repository/requirement_set.hpp"
#include "util/expected.hpp"

namespace vell::cli {

using LoadedSet = repository::RequirementSet<repository::Unvalidated>;

// The set below `--repo-root`; a load failure is the command's error (exit code 3).
util::Expected<LoadedSet, CommandError> load_set(const Context& ctx,
                                                 repository::LoadOptions options = {});

}  // namespace vell::cli

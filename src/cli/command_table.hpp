#pragma once
// The one table of commands: the grammar, the help texts and the dispatch of every command.

#include "cli/args/spec.hpp"

namespace vell::cli {

// Builds the root command `vell` with its global options and the 26 commands, afresh per run.
args::CommandSpec build_command_table();

}  // namespace vell::cli

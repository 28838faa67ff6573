#pragma once
// The parser's own texts: help, usage lines and argument errors.

#include <span>
#include <string>
#include <string_view>

#include "cli/args/spec.hpp"

namespace vell::cli::args {

// The command path from the root to the command being described, root first.
using CommandChain = std::span<const CommandSpec* const>;

// "program sub [OPTIONS] --required <VALUE> <POSITIONAL>" for the last command of the chain.
std::string render_usage(std::string_view program, CommandChain chain);

// The help of the last command of the chain; `long_help` shows the long description.
std::string render_help(std::string_view program, CommandChain chain, bool long_help);

// "error: message", the usage line and a hint, each block separated by an empty line.
std::string render_error(std::string_view program, CommandChain chain, std::string_view message);

}  // namespace vell::cli::args

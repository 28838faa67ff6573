#pragma once
// The command-line parser: turns an argument list into the matches of each command level,
// or into one of the parser's own outcomes (help, version, argument error) with its text.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/args/matches.hpp"
#include "cli/args/spec.hpp"
#include "util/expected.hpp"

namespace vell::cli::args {

struct Level {
  const CommandSpec* spec = nullptr;
  Matches matches;
};

// The matched command path: the root first (it holds the global options), the chosen leaf last.
struct Parsed {
  std::vector<Level> levels;
  // The command specs of the levels, root first.
  std::vector<const CommandSpec*> chain() const;
};

enum class OutcomeKind { kHelp, kVersion, kError };

// What the parser answers instead of a parse: the text is complete, line breaks included.
// Help and version go to standard output, errors to standard error.
struct ParseOutcome {
  OutcomeKind kind = OutcomeKind::kError;
  std::string text;
};

// Parses `args` (without the program name) against `root`; `program` is used in usage lines.
util::Expected<Parsed, ParseOutcome> parse(const CommandSpec& root, std::string_view program,
                                           std::span<const std::string> args);

// The file-name part of argv[0], or "vell" when there is none.
std::string program_name(std::span<const std::string> argv);

}  // namespace vell::cli::args

#pragma once
// The commands that read a whole requirement set, as the whole-repository benchmark times them
// and the output comparison runs them: each in text and, where the command has one, in JSON.

#include <filesystem>
#include <string>
#include <vector>

namespace vell::bench {

/// Which yardstick a command is held to.
enum class CommandKind {
  Load,   // the bare load: every item read, parsed and hashed, nothing else
  Lint,   // lint: the load and every rule
  Other,  // every other whole-set command, held to lint
};

struct WholeSetCommand {
  std::string name;  // as the tables print it, e.g. "coverage --json"
  CommandKind kind = CommandKind::Other;
  bool json = false;              // run with the global `--json`
  std::vector<std::string> args;  // the subcommand and its arguments

  /// The full command line: `vell --repo-root ROOT [--json] args...`.
  std::vector<std::string> argv(const std::string& vell, const std::filesystem::path& root) const;
};

/// What the commands are asked about.
struct CommandInputs {
  std::string id = "REQ-SYS-00001";      // for `context` and `trace`
  std::string query = "pressure alarm";  // for `search`; the generated texts hit it often
  std::filesystem::path empty_results;   // a JUnit file holding no test case, for `verify`
};

/// Every whole-set command, each text form followed by its JSON form. `refused_json` also lists the
/// JSON forms the commands refuse (`report` and `graph` answer `--json` with a usage error), whose
/// error output is worth comparing but not timing.
std::vector<WholeSetCommand> whole_set_commands(const CommandInputs& inputs, bool refused_json);

/// The text of a JUnit results file holding no test case.
inline constexpr const char* kEmptyResults = "<testsuites/>\n";

}  // namespace vell::bench

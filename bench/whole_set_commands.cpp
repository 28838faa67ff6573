/*
 * Expands one table of subcommands into text and JSON variants, and turns each variant into an
 * argument vector to run. The variants carry no binary or repository path, so one list serves any
 * root; those two are supplied when the command line is built. Nothing is run or written here, so
 * the results file named in the inputs must exist before the verify rows run.
 */
#include "whole_set_commands.hpp"

namespace vell::bench {

std::vector<std::string> WholeSetCommand::argv(const std::string& vell,
                                               const std::filesystem::path& root) const {
  std::vector<std::string> full{vell, "--repo-root", root.string()};
  if (json) full.emplace_back("--json");
  full.insert(full.end(), args.begin(), args.end());
  return full;
}

// The bare load must stay first: the benchmark puts its floor row ahead of this list, then warms
// up the first two rows and reads the load from index 1.
std::vector<WholeSetCommand> whole_set_commands(const CommandInputs& inputs, bool refused_json) {
  struct Base {
    std::string name;
    CommandKind kind;
    bool has_json;
    std::vector<std::string> args;
  };
  // Exports write their file to standard output so that it is drained through the same pipe
  // as every other command's output.
  const std::vector<Base> bases = {
      {"rehash --all --dry-run", CommandKind::Load, true, {"rehash", "--all", "--dry-run"}},
      {"lint", CommandKind::Lint, true, {"lint"}},
      {"coverage", CommandKind::Other, true, {"coverage"}},
      {"context ID", CommandKind::Other, true, {"context", inputs.id}},
      {"impact HEAD", CommandKind::Other, true, {"impact", "HEAD"}},
      {"report", CommandKind::Other, false, {"report"}},
      {"export csv",
       CommandKind::Other,
       true,
       {"export", "--format", "csv", "--output", "/dev/stdout"}},
      {"export json",
       CommandKind::Other,
       true,
       {"export", "--format", "json", "--output", "/dev/stdout"}},
      {"export markdown",
       CommandKind::Other,
       true,
       {"export", "--format", "markdown", "--output", "/dev/stdout"}},
      {"search QUERY", CommandKind::Other, true, {"search", inputs.query}},
      {"trace ID", CommandKind::Other, true, {"trace", inputs.id}},
      {"graph", CommandKind::Other, false, {"graph"}},
      {"verify --dry-run",
       CommandKind::Other,
       true,
       {"verify", "--dry-run", "--results", inputs.empty_results.string()}},
      {"scan", CommandKind::Other, true, {"scan"}},
  };
  std::vector<WholeSetCommand> commands;
  for (const Base& base : bases) {
    commands.push_back({base.name, base.kind, false, base.args});
    // With 14 bases, 12 of them having JSON, this gives 26 commands, or 28 when refused forms are
    // wanted.
    if (base.has_json || refused_json)
      commands.push_back({base.name + " --json", base.kind, true, base.args});
  }
  return commands;
}

}  // namespace vell::bench

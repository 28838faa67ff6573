#include "cli/value_sets.hpp"

namespace vell::cli {
namespace {

constexpr args::PossibleValue kExportFormats[] = {{"csv", ""}, {"json", ""}, {"markdown", ""}};
constexpr args::PossibleValue kGraphFormats[] = {{"dot", "Graphviz DOT"}};
constexpr args::PossibleValue kAllows[] = {
    {"planned", "Activities defined, nothing run yet"},
    {"in-progress", "Some activities done, not all"},
};
constexpr args::PossibleValue kAgentTargets[] = {
    {"universal",
     "`.agents/skills`: the shared location read by Codex, Cursor, GitHub Copilot, Gemini CLI, "
     "OpenCode, Amp, Cline, Zed, Warp and others"},
    {"claude", "`.claude/skills`: Claude Code"},
};

}  // namespace

std::span<const args::PossibleValue> export_format_values() { return kExportFormats; }
std::span<const args::PossibleValue> graph_format_values() { return kGraphFormats; }
std::span<const args::PossibleValue> allow_values() { return kAllows; }
std::span<const args::PossibleValue> agent_target_values() { return kAgentTargets; }

const std::vector<std::string>& default_graph_format() {
  static const std::vector<std::string> kDefault{std::string(kGraphFormats[0].name)};
  return kDefault;
}

const std::vector<std::string>& default_agent_targets() {
  static const std::vector<std::string> kDefault = [] {
    std::vector<std::string> names;
    for (const args::PossibleValue& value : kAgentTargets) names.emplace_back(value.name);
    return names;
  }();
  return kDefault;
}

}  // namespace vell::cli

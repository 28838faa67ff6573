/*
 * Builds the tables of values accepted by command-line arguments and hands them out as spans,
 * along with two default lists. Names are looked up in the shared name tables at compile time,
 * while the help texts are written here. A new enum member needs a row in its name table and
 * another in the array here before the parser can offer it.
 */
#include "cli/value_sets.hpp"

namespace vell::cli {
namespace {

using util::name_of;

// The names come from the name tables, so each is spelled once.
constexpr args::PossibleValue kExportFormats[] = {
    {name_of(kExportFormatNames, ExportFormat::kCsv), ""},
    {name_of(kExportFormatNames, ExportFormat::kJson), ""},
    {name_of(kExportFormatNames, ExportFormat::kMarkdown), ""}};
constexpr args::PossibleValue kGraphFormats[] = {
    {name_of(kGraphFormatNames, GraphFormat::kDot), "Graphviz DOT"}};
constexpr args::PossibleValue kAllows[] = {
    {name_of(kAllowNames, Allow::kPlanned), "Activities defined, nothing run yet"},
    {name_of(kAllowNames, Allow::kInProgress), "Some activities done, not all"},
};
constexpr args::PossibleValue kAgentTargets[] = {
    {name_of(kAgentTargetNames, AgentTarget::kUniversal),
     "`.agents/skills`: the shared location read by Codex, Cursor, GitHub Copilot, Gemini CLI, "
     "OpenCode, Amp, Cline, Zed, Warp and others"},
    {name_of(kAgentTargetNames, AgentTarget::kClaude), "`.claude/skills`: Claude Code"},
};

}  // namespace

// The arrays have static storage, so these spans stay valid for the whole run.
std::span<const args::PossibleValue> export_format_values() { return kExportFormats; }
std::span<const args::PossibleValue> graph_format_values() { return kGraphFormats; }
std::span<const args::PossibleValue> allow_values() { return kAllows; }
std::span<const args::PossibleValue> agent_target_values() { return kAgentTargets; }

const std::vector<std::string>& default_graph_format() {
  // The first row is the default, so a row placed before it would change what the command does
  // without the option.
  static const std::vector<std::string> kDefault{std::string(kGraphFormats[0].name)};
  return kDefault;
}

const std::vector<std::string>& default_agent_targets() {
  // Built from the table on the first call, so a target added there also joins the default.
  static const std::vector<std::string> kDefault = [] {
    std::vector<std::string> names;
    for (const args::PossibleValue& value : kAgentTargets) names.emplace_back(value.name);
    return names;
  }();
  return kDefault;
}

}  // namespace vell::cli

#pragma once
// The fixed value sets that command-line arguments draw on. A value is accepted only when it
// equals a member's name exactly.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/args/spec.hpp"
#include "export/export_format.hpp"
#include "util/name_table.hpp"

namespace vell::cli {

// The export library's own formats and names, so that a value maps to its writer directly.
using exports::ExportFormat;
using exports::kExportFormatNames;
enum class GraphFormat { kDot };
enum class Allow { kPlanned, kInProgress };
enum class AgentTarget { kUniversal, kClaude };

// Members in declaration order with their help texts, for the parser and the help.
std::span<const args::PossibleValue> export_format_values();
std::span<const args::PossibleValue> graph_format_values();
std::span<const args::PossibleValue> allow_values();
std::span<const args::PossibleValue> agent_target_values();

// The members' command-line names (util/name_table.hpp).
inline constexpr util::NameEntry<GraphFormat> kGraphFormatNames[] = {{"dot", GraphFormat::kDot}};
inline constexpr util::NameEntry<Allow> kAllowNames[] = {{"planned", Allow::kPlanned},
                                                         {"in-progress", Allow::kInProgress}};
inline constexpr util::NameEntry<AgentTarget> kAgentTargetNames[] = {
    {"universal", AgentTarget::kUniversal}, {"claude", AgentTarget::kClaude}};

// The default of `graph --format`: the name of `dot`, built once per process.
const std::vector<std::string>& default_graph_format();
// The default of `skills install --for`: every target name in declaration order, built once.
const std::vector<std::string>& default_agent_targets();

}  // namespace vell::cli

#pragma once
// Everything the repository knows about one requirement, need or stakeholder, gathered into
// one record for the context briefing.

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/analysis/verification_records.hpp"
#include "core/evidence/evidence_store.hpp"
#include "core/model/diagnostic.hpp"
#include "core/repository/requirement_set.hpp"
#include "core/scan/source_link.hpp"
#include "util/json_writer.hpp"

namespace vell::analysis {

/// The short form of a requirement or need; empty title and no statement when no item has
/// the identifier.
struct Summary {
  std::string id;
  std::string title;
  std::optional<std::string> statement;

  bool operator==(const Summary&) const = default;
};

/// One reference through derived_from, refines, conflicts_with, depends_on or related.
struct TraceLink {
  std::string field;
  std::string direction;  // "outgoing" or "incoming"
  std::string id;
  std::optional<std::string> title;  // absent when no requirement has the identifier

  bool operator==(const TraceLink&) const = default;
};

/// The records pointed to belong to the set and the evidence, which must outlive the context.
struct RequirementContext {
  std::filesystem::path path;  // relative to the repository root
  const model::Requirement* requirement = nullptr;
  std::vector<Summary> ancestors;
  std::vector<Summary> children;
  std::vector<TraceLink> links;
  std::vector<Summary> needs;
  std::optional<RequirementVerification> verification;
  std::vector<scan::SourceLink> tests;
  std::vector<const evidence::ActivityEvidence*> evidence;
  std::vector<model::Diagnostic> diagnostics;
};

struct NeedContext {
  std::filesystem::path path;
  const model::Need* need = nullptr;
  std::vector<const model::Stakeholder*> stakeholders;
  std::vector<Summary> satisfied_by;
  std::vector<model::Diagnostic> diagnostics;
};

struct StakeholderContext {
  std::filesystem::path path;
  const model::Stakeholder* stakeholder = nullptr;
  std::vector<Summary> needs;
  std::vector<model::Diagnostic> diagnostics;
};

using Context = std::variant<RequirementContext, NeedContext, StakeholderContext>;

Summary summary(const repository::RequirementSetData& set, std::string_view id);
Summary need_summary(const repository::RequirementSetData& set, std::string_view id);

/// The context of the requirement, else the need, else the stakeholder with exactly this
/// identifier; nothing when no item has it.
std::optional<Context> item_context(
    const repository::RequirementSet<repository::Validated>& set, std::string_view id,
    std::span<const scan::SourceLink> links, const evidence::Evidence& evidence,
    const std::map<model::RequirementId, RequirementVerification>& statuses,
    std::span<const model::Diagnostic> diagnostics);

void write_json(util::JsonWriter& out, const Summary& summary);
void write_json(util::JsonWriter& out, const TraceLink& link);
/// One object: "kind", then the kind's fields, every key always written.
void write_json(util::JsonWriter& out, const Context& context);

}  // namespace vell::analysis

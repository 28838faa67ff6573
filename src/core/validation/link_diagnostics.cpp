/*
 * Checks source links against the activities in two passes. The first walks the links, reports
 * unknown activities and missing tests, and collects the activities that were found; the second
 * walks that collection and reports hand-written statuses. Both use one table, whose keys and
 * pointers refer into the set.
 */
#include "core/validation/link_diagnostics.hpp"

#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/validation/finding.hpp"

namespace vell::validation {
namespace {

struct Definition {
  const model::Requirement* requirement;
  const model::VerificationActivity* activity;
};

// The first definition of each identifier; later ones are lint's duplicate findings.
std::unordered_map<std::string_view, Definition> activity_table(
    const repository::RequirementSetData& set) {
  std::unordered_map<std::string_view, Definition> table;
  for (const auto& [id, requirement] : set.requirements) {
    for (const model::VerificationActivity& activity : requirement.verification.activities) {
      // try_emplace leaves an existing entry alone, so the first definition wins; plain assignment
      // would keep the last.
      table.try_emplace(activity.id, Definition{&requirement, &activity});
    }
  }
  return table;
}

}  // namespace

std::vector<model::Diagnostic> link_diagnostics(
    const repository::RequirementSet<repository::Validated>& set,
    std::span<const scan::SourceLink> links) {
  // Every finding here starts from a link; the table of every activity of a large set would
  // be built for nothing.
  if (links.empty()) return {};
  const auto table = activity_table(set);
  std::set<std::string_view> linked;  // bytewise order
  std::vector<model::Diagnostic> findings;
  for (const scan::SourceLink& link : links) {
    // An absolute link path would replace the root instead of being appended to it.
    const std::filesystem::path file = set.root / link.path;
    const auto found = table.find(link.activity);
    if (found == table.end()) {
      findings.push_back(
          finding("VL028", "`verifies` names unknown verification activity `" + link.activity + "`")
              .at(file, link.line, 1));
      continue;
    }
    // Stores the table's key, which views the set's text, not the link's. Inserting before the
    // test check means a link without a test still counts for the status pass below.
    linked.insert(found->first);
    if (!link.test_name) {
      findings.push_back(finding("VL030", "`verifies(\"" + link.activity +
                                              "\")` is not followed by a test declaration vell "
                                              "recognises, so no test result can be matched to it")
                             .at(file, link.line, 1));
    }
  }
  // The set holds each activity once, so three links to one activity give a single VL029. at()
  // cannot throw here, as each entry came from a key of the table.
  for (std::string_view activity : linked) {
    const Definition& definition = table.at(activity);
    if (!definition.activity->status) continue;
    findings.push_back(item_finding(set, definition.requirement->id, "VL029",
                                    "activity `" + std::string(activity) +
                                        "` is linked to tests, so its status comes from `vell "
                                        "verify`; remove the hand-written `status`",
                                    "verification.activities"));
  }
  return findings;
}

}  // namespace vell::validation

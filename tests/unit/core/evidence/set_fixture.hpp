/*
 * Builds requirements, needs and whole sets in memory, so tests need no requirement files on disk.
 * Items made by the two small builders go into make_set, and hash_of then gives the content hash a
 * test should expect for one of them.
 */
#pragma once
// Small validated requirement sets built in memory for the evidence tests.

#include <filesystem>
#include <string>
#include <vector>

#include "core/evidence/upstream.hpp"
#include "core/git/git_context.hpp"
#include "util/regex.hpp"

namespace vell::evidence::testing {

// Parent and need ids are stored as given, without a check that they exist, so a test can build
// dangling links and cycles.
inline model::Requirement requirement(std::string id, std::string statement,
                                      std::vector<std::string> parents = {},
                                      std::vector<std::string> satisfies = {},
                                      std::vector<std::string> activities = {}) {
  model::Requirement r;
  r.id = model::RequirementId(std::move(id));
  r.statement = std::move(statement);
  for (std::string& parent : parents) r.trace.parents.emplace_back(std::move(parent));
  for (std::string& need : satisfies) r.trace.satisfies.emplace_back(std::move(need));
  for (std::string& activity : activities) {
    model::VerificationActivity entry;
    entry.id = std::move(activity);
    r.verification.activities.push_back(std::move(entry));
  }
  return r;
}

inline model::Need need(std::string id, std::string statement) {
  model::Need n;
  n.id = model::NeedId(std::move(id));
  n.statement = std::move(statement);
  return n;
}

// Fills in only the items, the root and what the type needs to be built; the other members stay
// empty.
inline ValidatedSet make_set(const std::vector<model::Requirement>& requirements,
                             const std::vector<model::Need>& needs = {},
                             const std::filesystem::path& root = "/nonexistent") {
  // Designated initialisers must follow the order in which the members are declared.
  repository::RequirementSetData data{
      .config = {},
      .requirements = {},
      .needs = {},
      .stakeholders = {},
      .requirement_paths = {},
      .need_paths = {},
      .stakeholder_paths = {},
      .requirements_dir = {},
      .needs_dir = {},
      .stakeholders_dir = {},
      .root = root,
      .config_path = {},
      .git = std::move(git::GitContext::open(root).value()),
      .diagnostics = {},
      .unparsed_ids = {},
      .unloaded_files = 0,
      .id_regex = util::Regex::compile(".*").value(),
      .key_places = {},
  };
  // Keyed by each item's own id, so the order of the arguments does not matter.
  for (const model::Requirement& r : requirements) data.requirements.emplace(r.id, r);
  for (const model::Need& n : needs) data.needs.emplace(n.id, n);
  return ValidatedSet(std::move(data));
}

// Looks among the requirements first. An id that names both kinds gives the requirement's hash
// here, whereas ItemFinder::item_hash gives the need's. An id found in neither ends in at(), which
// throws.
inline std::string hash_of(const ValidatedSet& set, const std::string& id) {
  if (auto r = set.requirements.find(model::RequirementId(id)); r != set.requirements.end()) {
    return r->second.compute_content_hash();
  }
  return set.needs.at(model::NeedId(id)).compute_content_hash();
}

}  // namespace vell::evidence::testing

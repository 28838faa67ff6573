#pragma once
// Sets for the analysis tests: a fixture tree loaded from disk, or a set loaded from an
// otherwise empty repository and filled in memory, so a test states only the links it needs.

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/repository/requirement_set.hpp"
#include "unit/core/repository/repo_test_support.hpp"

namespace vell::analysis::testing {

inline std::filesystem::path golden_dir() {
  return std::filesystem::path(VELL_TEST_DATA) / "golden/analysis";
}

/// The loaded set of a repository root; a failure to load fails the calling test (GoogleTest
/// reports the exception).
inline repository::RequirementSetData load(const std::filesystem::path& root) {
  auto set = repository::RequirementSet<>::load_from_repo_root(root);
  if (!set) throw std::runtime_error("cannot load " + root.string() + ": " + set.error().message());
  return std::move(*set);
}

/// A set with a configuration and no items.
inline repository::RequirementSetData empty_set() {
  const repository::testing::ScratchDir dir;
  dir.write(".vell/config.toml", repository::testing::minimal_config());
  std::filesystem::create_directories(dir.path() / ".vell/requirements");
  return load(dir.path());
}

/// Marks loaded contents as validated, as validation hands them back.
inline repository::RequirementSet<repository::Validated> validated(
    repository::RequirementSetData data) {
  return repository::RequirementSet<repository::Validated>(std::move(data));
}

inline std::vector<model::RequirementId> ids(std::initializer_list<const char*> texts) {
  std::vector<model::RequirementId> out;
  for (const char* text : texts) out.emplace_back(text);
  return out;
}

/// A requirement with only an id and its parents.
inline model::Requirement requirement(const char* id,
                                      std::initializer_list<const char*> parents = {}) {
  model::Requirement out;
  out.id = model::RequirementId(id);
  out.trace.parents = ids(parents);
  return out;
}

/// Adds requirements to a set by id.
inline void add(repository::RequirementSetData& set, std::vector<model::Requirement> items) {
  for (auto& item : items) {
    const model::RequirementId id = item.id;
    set.requirements.insert_or_assign(id, std::move(item));
  }
}

}  // namespace vell::analysis::testing

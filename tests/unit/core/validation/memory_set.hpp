#pragma once
// Requirement sets built in memory, for checks over large or generated link structures that
// would be slow to write out as files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/repository/requirement_set.hpp"

namespace vell::validation::testing {

/// A requirement with only the fields the link checks read.
inline model::Requirement linked(std::string id, std::string category,
                                 std::vector<std::string> parents = {}) {
  model::Requirement requirement;
  requirement.id = model::RequirementId(std::move(id));
  requirement.category = std::move(category);
  for (std::string& parent : parents) {
    requirement.trace.parents.emplace_back(std::move(parent));
  }
  return requirement;
}

/// A set of `requirements` under a configuration whose only category, ROOT, is a root, and
/// whose id pattern is `id_pattern`. The file paths are made up: nothing is read.
inline repository::RequirementSet<> memory_set(std::vector<model::Requirement> requirements,
                                               std::string id_pattern = ".") {
  config::Config config;
  config.categories["ROOT"].is_root = true;
  auto regex = util::Regex::compile(id_pattern);
  EXPECT_TRUE(regex.has_value());
  auto git = git::GitContext::open(std::filesystem::temp_directory_path());
  EXPECT_TRUE(git.has_value());
  repository::RequirementSetData data{
      .config = std::move(config),
      .requirements = {},
      .needs = {},
      .stakeholders = {},
      .requirement_paths = {},
      .need_paths = {},
      .stakeholder_paths = {},
      .requirements_dir = "nowhere/requirements",
      .needs_dir = "nowhere/needs",
      .stakeholders_dir = "nowhere/stakeholders",
      .root = "nowhere",
      .config_path = "nowhere/.vell/config.toml",
      .git = std::move(git).value(),
      .diagnostics = {},
      .unparsed_ids = {},
      .unloaded_files = 0,
      .id_regex = std::move(regex).value(),
      .key_places = {},
  };
  for (model::Requirement& requirement : requirements) {
    const model::RequirementId id = requirement.id;
    data.requirement_paths.emplace(id, "nowhere/requirements/" + id.str() + ".toml");
    data.requirements.emplace(id, std::move(requirement));
  }
  return repository::RequirementSet<>(std::move(data));
}

}  // namespace vell::validation::testing

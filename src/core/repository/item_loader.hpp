#pragma once
// Loading the item files of one kind into a set under construction: each file either becomes
// a record or a load diagnostic, never an error.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/repository/requirement_set.hpp"

namespace vell::repository {

/// Identifiers accepted so far, of any kind, with the file that claimed them.
using ClaimedIds = std::map<std::string, std::filesystem::path, std::less<>>;

/// Loads requirement files into `set` in the order given.
void load_requirement_files(const std::vector<std::filesystem::path>& files,
                            RequirementSetData& set, ClaimedIds& claimed);
/// Loads need files into `set` in the order given.
void load_need_files(const std::vector<std::filesystem::path>& files, RequirementSetData& set,
                     ClaimedIds& claimed);
/// Loads stakeholder files into `set` in the order given.
void load_stakeholder_files(const std::vector<std::filesystem::path>& files,
                            RequirementSetData& set, ClaimedIds& claimed);

}  // namespace vell::repository

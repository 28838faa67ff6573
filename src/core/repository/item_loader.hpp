#pragma once
// Loading the item files of one kind into a set under construction: each file either becomes
// a record or a load diagnostic, never an error.

#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/repository/requirement_set.hpp"

namespace vell::repository {

/// Identifiers accepted so far, of any kind, with the file that claimed them; both point into
/// the set's maps, whose entries never move.
using ClaimedIds = std::unordered_map<std::string_view, const std::filesystem::path*>;

/// Loads requirement files into `set` in the order given.
void load_requirement_files(std::vector<std::filesystem::path> files, RequirementSetData& set,
                            ClaimedIds& claimed);
/// Loads need files into `set` in the order given.
void load_need_files(std::vector<std::filesystem::path> files, RequirementSetData& set,
                     ClaimedIds& claimed);
/// Loads stakeholder files into `set` in the order given.
void load_stakeholder_files(std::vector<std::filesystem::path> files, RequirementSetData& set,
                            ClaimedIds& claimed);

}  // namespace vell::repository

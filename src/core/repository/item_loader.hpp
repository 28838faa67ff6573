#pragma once
// Loading the item files of one kind into a set under construction: each file either becomes
// a record or a load diagnostic, never an error.

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/repository/requirement_set.hpp"

namespace vell::repository {

/// Identifiers accepted so far, of any kind, with the file that claimed them; both point into
/// the set's maps, whose entries never move.
using ClaimedIds = std::unordered_map<std::string_view, const std::string*>;

/// Loads requirement files into `set` in the order given, reading them on `threads` threads
/// (0: as many as the number of files and the machine's cores warrant); the result does not
/// depend on the number.
void load_requirement_files(std::vector<std::filesystem::path> files, RequirementSetData& set,
                            ClaimedIds& claimed, std::size_t threads);
/// Loads need files the same way.
void load_need_files(std::vector<std::filesystem::path> files, RequirementSetData& set,
                     ClaimedIds& claimed, std::size_t threads);
/// Loads stakeholder files the same way.
void load_stakeholder_files(std::vector<std::filesystem::path> files, RequirementSetData& set,
                            ClaimedIds& claimed, std::size_t threads);

}  // namespace vell::repository

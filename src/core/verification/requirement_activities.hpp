#pragma once
// One requirement file as the activity lookup reads it: generic TOML, not a loaded record, so a
// file the full loader would reject can still serve. Errors are the lookup's plain texts.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/verification/activity_info.hpp"
#include "util/expected.hpp"
#include "util/read_file.hpp"

namespace vell::verification {

// What one file's text says to the lookup.
struct RequirementActivities {
  // Every element of `verification.activities` in file order, by its string `id` (the empty
  // text for one without): the first file whose list holds an id is where the id is found.
  std::vector<std::string> ids;
  // The first element with the id asked for, when there is one.
  std::optional<ActivityInfo> found;
};

// Parses `text`, the contents of `path`, and looks for `activity_id` when given; an unparsable
// text is the error "cannot parse `{path}`: {reason}".
util::Expected<RequirementActivities, std::string> requirement_activities(
    const std::filesystem::path& path, std::string_view text,
    std::optional<std::string_view> activity_id);

// Reads a requirement file, with the stamp that proves it unchanged later where it can; a file
// that cannot be read or is not UTF-8 is the error "cannot read `{path}`: {reason}".
util::Expected<util::StampedText, std::string> read_requirement_file(
    const std::filesystem::path& path);

}  // namespace vell::verification

#pragma once
// Identifiers of new items, so that nobody has to type them: the next requirement number in a
// category, the next stakeholder and need numbers, and the next activity of a requirement.
// Numbers never wrap and widths stay bounded: an id that cannot be formed is an error.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/config.hpp"
#include "core/model/ids.hpp"
#include "core/model/requirement.hpp"
#include "util/expected.hpp"

namespace vell::repository {

/// No further identifier can be formed; the front end reports it as a usage error.
struct IdAllocationError {
  std::string message;
};

/// An optional "+" and one or more ASCII digits whose value fits in 64 bits, else nothing.
std::optional<std::uint64_t> parse_numeric_suffix(std::string_view suffix);

/// `prefix` and one more than the largest numeric suffix among `ids` with that prefix, padded
/// to the longest such suffix (or `fallback_width` when no id has the prefix).
util::Expected<std::string, IdAllocationError> next_numbered_id(
    const std::vector<std::string_view>& ids, std::string_view prefix, std::size_t fallback_width);

/// The next requirement id of `category`: prefix, separator, category, separator and the next
/// number, padded to the configured zero padding.
util::Expected<std::string, IdAllocationError> next_requirement_id(
    const std::vector<std::string_view>& ids, const config::Config& config,
    std::string_view category);

/// The next "VA-<rest>-NN" id for `requirement` not used by it or by any of `requirements`.
std::string next_activity_id(const std::map<model::RequirementId, model::Requirement>& requirements,
                             const config::Config& config, const model::Requirement& requirement);

/// The priority of a new requirement: "medium" in any case, else the middle level.
std::string default_priority(const std::vector<std::string>& levels);

/// The verification level of a new requirement in `category`.
std::string default_level(const config::Config& config, std::string_view category);

}  // namespace vell::repository

/*
 * Works out ids for new items from the ids already in use, and picks the default priority and
 * level from the configured lists. Both numbered-id functions scan for the largest numeric suffix
 * behind a prefix, take its successor and pad it; they differ in where prefix and width come from.
 * Activity ids are found by trying candidates against a set of used ones instead. Nothing is
 * remembered between calls, so a returned id must join the caller's items before the next request,
 * or the same id comes back.
 */
#include "core/repository/id_allocation.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "core/config/zero_padding.hpp"

namespace vell::repository {
namespace {

// Only `text` is folded, so `lower` must already be lower case.
bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

util::Unexpected<IdAllocationError> fail(std::string message) {
  return util::unexpected(IdAllocationError{std::move(message)});
}

// The largest numeric suffix after `prefix` among `ids`, and the id that carries it.
struct Largest {
  std::optional<std::uint64_t> number;
  std::string_view id;
};

Largest largest_numbered(const std::vector<std::string_view>& ids, std::string_view prefix) {
  Largest largest;
  for (const std::string_view id : ids) {
    if (!id.starts_with(prefix)) continue;
    const auto number = parse_numeric_suffix(id.substr(prefix.size()));
    // Suffixes that are not numbers are passed over, and on a tie the earlier id stays. The stored
    // view points into the caller's ids.
    if (number && (!largest.number || *number > *largest.number)) largest = {number, id};
  }
  return largest;
}

// The number after the largest, or an error naming the id that carries it.
util::Expected<std::uint64_t, IdAllocationError> successor(const Largest& largest) {
  // Numbering starts at 1 when no id carries a number.
  if (!largest.number) return std::uint64_t{1};
  // Checked before adding, since the unsigned sum would wrap to 0.
  if (*largest.number == std::numeric_limits<std::uint64_t>::max()) {
    return fail("no identifier follows `" + std::string(largest.id) +
                "`: its number is the largest one supported");
  }
  return *largest.number + 1;
}

std::string padded(std::string_view prefix, std::uint64_t number, std::size_t width) {
  std::string digits = std::to_string(number);
  std::string out(prefix);
  // The width is a minimum: 7 at width 3 gives "007", while 1000 keeps all four digits.
  if (digits.size() < width) out.append(width - digits.size(), '0');
  out += digits;
  return out;
}

}  // namespace

std::optional<std::uint64_t> parse_numeric_suffix(std::string_view suffix) {
  if (!suffix.empty() && suffix.front() == '+') suffix.remove_prefix(1);
  if (suffix.empty()) return std::nullopt;
  std::uint64_t value = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (const char c : suffix) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so `value` cannot wrap. With `value` at 1844674407370955161, a
    // digit 5 still gives the 64-bit maximum, but a 6 lowers the limit to 1844674407370955160 and
    // is refused.
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

util::Expected<std::string, IdAllocationError> next_numbered_id(
    const std::vector<std::string_view>& ids, std::string_view prefix, std::size_t fallback_width) {
  // Stays empty until an id has the prefix; an id equal to the prefix gives width 0, not the
  // fallback. From "X-1" and "X-007" the width is 3 and the result "X-008".
  std::optional<std::size_t> width;
  for (const std::string_view id : ids) {
    if (id.starts_with(prefix)) width = std::max(width.value_or(0), id.size() - prefix.size());
  }
  const std::size_t digits = width.value_or(fallback_width);
  // One overlong existing id would otherwise set the length of every new one.
  if (digits > config::kMaxZeroPadding) {
    return fail("cannot pad a new `" + std::string(prefix) + "` identifier to " +
                std::to_string(digits) + " digits; at most " +
                std::to_string(config::kMaxZeroPadding) + " are supported");
  }
  auto next = successor(largest_numbered(ids, prefix));
  if (!next) return util::unexpected(std::move(next).error());
  return padded(prefix, *next, digits);
}

util::Expected<std::string, IdAllocationError> next_requirement_id(
    const std::vector<std::string_view>& ids, const config::Config& config,
    std::string_view category) {
  auto width = config::zero_padding_width(config.identification);
  if (!width) return fail(std::move(width).error());
  const auto& scheme = config.identification;
  // The closing separator keeps categories apart: with "-", the stem "R-SYS-" does not match
  // "R-SYSTEM-4".
  const std::string stem =
      scheme.prefix + scheme.id_separator + std::string(category) + scheme.id_separator;
  auto next = successor(largest_numbered(ids, stem));
  if (!next) return util::unexpected(std::move(next).error());
  return padded(stem, *next, *width);
}

std::string next_activity_id(const std::map<model::RequirementId, model::Requirement>& requirements,
                             const config::Config& config, const model::Requirement& requirement) {
  const std::string lead = config.identification.prefix + config.identification.id_separator;
  std::string_view rest = requirement.id.str();
  if (rest.starts_with(lead)) rest.remove_prefix(lead.size());

  std::unordered_set<std::string_view> used;
  for (const auto& [id, other] : requirements) {
    for (const auto& activity : other.verification.activities) used.insert(activity.id);
  }
  // Added separately because `requirement` need not be in the map, or may differ from its entry
  // there.
  for (const auto& activity : requirement.verification.activities) used.insert(activity.id);

  // At most used.size() candidates can be taken, so the loop ends well before n could wrap.
  std::size_t n = requirement.verification.activities.size() + 1;
  // Counting starts past the present activities, so with 01 and 03 in use it tries 03, then
  // returns 04; the gap at 02 stays.
  for (;; ++n) {
    std::string number = std::to_string(n);
    if (number.size() < 2) number.insert(0, 1, '0');
    std::string candidate = "VA-" + std::string(rest) + "-" + number;
    if (!used.contains(candidate)) return candidate;
  }
}

std::string default_priority(const std::vector<std::string>& levels) {
  if (levels.empty()) return "Medium";
  for (const std::string& level : levels) {
    if (equals_ignoring_ascii_case(level, "medium")) return level;
  }
  // An even count takes the upper middle: of four levels, the third.
  return levels[levels.size() / 2];
}

std::string default_level(const config::Config& config, std::string_view category) {
  // Without configured categories every category counts as top; once some are configured, an
  // unknown one does not.
  bool top = config.categories.empty();
  if (!top) {
    const auto found = config.categories.find(std::string(category));
    if (found != config.categories.end()) {
      std::uint8_t smallest = std::numeric_limits<std::uint8_t>::max();
      for (const auto& [key, configured] : config.categories) {
        smallest = std::min(smallest, configured.level);
      }
      // Categories sharing the smallest level all count as top.
      top = found->second.level == smallest;
    }
  }
  const auto& levels = config.verification.levels;
  if (levels.empty()) return "System";
  if (top) {
    for (const std::string& level : levels) {
      if (equals_ignoring_ascii_case(level, "system")) return level;
    }
  }
  return levels.front();
}

}  // namespace vell::repository

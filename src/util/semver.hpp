#pragma once
// Semantic versions, read strictly: only the canonical text of a version is accepted, so a
// parsed version prints back as exactly the text it was read from.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/expected.hpp"

namespace vell::util {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // the dot-separated pre-release identifiers, empty when none
  std::string build;        // the dot-separated build metadata, empty when none

  // Parses the canonical text of a version; nothing is trimmed. The error is a message.
  static Expected<SemVer, std::string> parse(std::string_view text);

  // Returns the canonical text: "1.2.3", then "-" and the pre-release, then "+" and the build.
  std::string to_string() const;

  // Exact equality, build metadata included; see compare_precedence() for ordering.
  bool operator==(const SemVer&) const = default;
};

// Orders two versions by precedence; build metadata is ignored, so versions that differ only
// in it are equivalent.
std::weak_ordering compare_precedence(const SemVer& a, const SemVer& b);

}  // namespace vell::util

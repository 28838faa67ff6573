#pragma once
// The configured zero padding is read as any machine-size integer so that loading never fails
// on it, but a width in the billions would make vell format absurdly long ids; every use of it
// as a digit count goes through this check instead.

#include <cstddef>
#include <string>

#include "core/config/identification_scheme.hpp"
#include "util/expected.hpp"

namespace vell::config {

/// Largest zero padding usable as a digit count (also the regex engine's repetition limit).
inline constexpr std::size_t kMaxZeroPadding = 65535;

/// The zero padding as a digit count, or a message naming `identification.zero_padding`.
util::Expected<std::size_t, std::string> zero_padding_width(const IdentificationScheme& scheme);

}  // namespace vell::config

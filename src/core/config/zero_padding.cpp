/*
 * Turns the configured zero padding into a digit count or an error text.
 */
#include "core/config/zero_padding.hpp"

namespace vell::config {

util::Expected<std::size_t, std::string> zero_padding_width(const IdentificationScheme& scheme) {
  // The limit is inclusive: 65535 is returned, 65536 gives the message.
  if (scheme.zero_padding > kMaxZeroPadding) {
    return util::unexpected("`identification.zero_padding` is " +
                            std::to_string(scheme.zero_padding) + ", but at most " +
                            std::to_string(kMaxZeroPadding) + " digits are supported");
  }
  return scheme.zero_padding;
}

}  // namespace vell::config

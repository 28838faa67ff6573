#include "core/model/content_hasher.hpp"

#include <array>
#include <cstdint>

namespace vell::model {

void ContentHasher::field(std::string_view label, std::string_view value) {
  digest_.update(label);
  static constexpr std::array<std::uint8_t, 1> kSeparator{0x00};
  digest_.update(kSeparator);
  // Little-endian whatever the host: the byte order is part of every stored hash.
  std::array<std::uint8_t, 8> length{};
  std::uint64_t size = value.size();
  for (std::uint8_t& byte : length) {
    byte = static_cast<std::uint8_t>(size & 0xFFU);
    size >>= 8U;
  }
  digest_.update(length);
  digest_.update(value);
}

std::string ContentHasher::finish() && {
  const util::Sha256Digest digest = digest_.finish();
  return "v1:" + util::to_hex(digest);
}

}  // namespace vell::model

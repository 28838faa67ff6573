#include "core/model/content_hasher.hpp"

#include <cstdint>

namespace vell::model {

void ContentHasher::field(std::string_view label, std::string_view value) {
  framed_.append(label);
  framed_.push_back('\0');
  // Little-endian whatever the host: the byte order is part of every stored hash.
  std::uint64_t size = value.size();
  for (int byte = 0; byte < 8; ++byte) {
    framed_.push_back(static_cast<char>(size & 0xFFU));
    size >>= 8U;
  }
  framed_.append(value);
}

std::string ContentHasher::finish() && {
  util::Sha256 digest;
  digest.update(framed_);
  return "v1:" + util::to_hex(digest.finish());
}

}  // namespace vell::model

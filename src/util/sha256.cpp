#include "util/sha256.hpp"

namespace vell::util {
Sha256::Sha256() {}
Sha256::~Sha256() {}
Sha256::Sha256(Sha256&&) noexcept {}
Sha256& Sha256::operator=(Sha256&&) noexcept { return *this; }
void Sha256::update(std::string_view) {}
void Sha256::update(std::span<const std::uint8_t>) {}
Sha256Digest Sha256::finish() { return {}; }
void Sha256::restart() {}
std::string to_hex(std::span<const std::uint8_t>) { return {}; }
Expected<std::string, std::string> sha256_hex(std::string_view) { return std::string(); }
}  // namespace vell::util

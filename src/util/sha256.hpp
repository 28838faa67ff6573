#pragma once
// Streaming SHA-256 over OpenSSL's EVP interface.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "util/expected.hpp"

struct evp_md_ctx_st;

namespace vell::util {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Incremental SHA-256. Never throws; an OpenSSL failure only clears ok().
class Sha256 {
 public:
  // Starts a new digest.
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  Sha256(Sha256&& other) noexcept;
  Sha256& operator=(Sha256&& other) noexcept;

  // Feeds bytes into the digest.
  void update(std::string_view bytes);
  // Feeds raw bytes into the digest.
  void update(std::span<const std::uint8_t> bytes);
  // Ends the digest and returns it (all zero when !ok()); the object then starts afresh.
  Sha256Digest finish();
  // False once OpenSSL reported a failure for this digest.
  bool ok() const { return ok_; }

 private:
  void restart();

  evp_md_ctx_st* context_ = nullptr;
  bool ok_ = false;
};

// Returns the lower-case hexadecimal text of `bytes`.
std::string to_hex(std::span<const std::uint8_t> bytes);

// Returns the SHA-256 digest of `bytes` as 64 lower-case hexadecimal digits.
Expected<std::string, std::string> sha256_hex(std::string_view bytes);

}  // namespace vell::util

#include "util/sha256.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <utility>

namespace vell::util {
namespace {

// Looking the algorithm up by name is the dearest part of starting a digest in OpenSSL 3 (an
// implicit fetch on every init); fetched once, it is a constant that every digest shares.
const EVP_MD* sha256_algorithm() {
  static const EVP_MD* const algorithm = [] {
    // Without these, the library's first use reads the system's openssl.cnf and registers
    // every error text and algorithm name: most of the time of loading a small project,
    // and nothing a digest of the built-in default provider needs.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS |
                            OPENSSL_INIT_NO_ADD_ALL_CIPHERS | OPENSSL_INIT_NO_ADD_ALL_DIGESTS,
                        nullptr);
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA2-256", nullptr);
    return fetched != nullptr ? fetched : EVP_sha256();
  }();
  return algorithm;
}

}  // namespace

Sha256::Sha256() { restart(); }

Sha256::~Sha256() { EVP_MD_CTX_free(context_); }

Sha256::Sha256(Sha256&& other) noexcept
    : context_(std::exchange(other.context_, nullptr)), ok_(std::exchange(other.ok_, false)) {}

Sha256& Sha256::operator=(Sha256&& other) noexcept {
  if (this != &other) {
    EVP_MD_CTX_free(context_);
    context_ = std::exchange(other.context_, nullptr);
    ok_ = std::exchange(other.ok_, false);
  }
  return *this;
}

void Sha256::restart() {
  if (context_ == nullptr) context_ = EVP_MD_CTX_new();
  ok_ = context_ != nullptr && EVP_DigestInit_ex(context_, sha256_algorithm(), nullptr) == 1;
}

void Sha256::update(std::string_view bytes) {
  if (!ok_ || bytes.empty()) return;
  ok_ = EVP_DigestUpdate(context_, bytes.data(), bytes.size()) == 1;
}

void Sha256::update(std::span<const std::uint8_t> bytes) {
  if (!ok_ || bytes.empty()) return;
  ok_ = EVP_DigestUpdate(context_, bytes.data(), bytes.size()) == 1;
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  unsigned int length = 0;
  if (ok_ &&
      (EVP_DigestFinal_ex(context_, digest.data(), &length) != 1 || length != digest.size())) {
    ok_ = false;
  }
  if (!ok_) digest.fill(0);
  const bool finished_ok = ok_;
  restart();
  // A failed digest must stay visible to the caller even though a new one started.
  ok_ = ok_ && finished_ok;
  return digest;
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0F]);
  }
  return out;
}

Expected<std::string, std::string> sha256_hex(std::string_view bytes) {
  Sha256 hasher;
  hasher.update(bytes);
  const Sha256Digest digest = hasher.finish();
  if (!hasher.ok()) return unexpected(std::string("SHA-256 computation failed"));
  return to_hex(digest);
}

}  // namespace vell::util

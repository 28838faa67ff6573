#pragma once
// Fingerprints the wording of an item: "v1:" and the SHA-256 of labelled fields. Every stored
// hash depends on the exact framing below, so it must never change.

#include <string>
#include <string_view>

#include "util/sha256.hpp"

namespace vell::model {

class ContentHasher {
 public:
  /// Starts from the SHA-256 initial state with nothing fed.
  ContentHasher() = default;

  /// Feeds the label, a 00 byte, the value's byte length (u64 little-endian) and the value.
  void field(std::string_view label, std::string_view value);

  /// Ends the digest: "v1:" and 64 lower-case hex digits. Consumes the hasher.
  std::string finish() &&;

 private:
  util::Sha256 digest_;
};

}  // namespace vell::model

#pragma once
// Fingerprints the wording of an item: "v1:" and the SHA-256 of labelled fields. Every stored
// hash depends on the exact framing below, so it must never change.

#include <string>
#include <string_view>

#include "util/sha256.hpp"

namespace vell::model {

class ContentHasher {
 public:
  /// Starts with nothing fed.
  ContentHasher() { framed_.reserve(512); }

  /// Feeds the label, a 00 byte, the value's byte length (u64 little-endian) and the value.
  void field(std::string_view label, std::string_view value);

  /// Ends the digest: "v1:" and 64 lower-case hex digits. Consumes the hasher.
  std::string finish() &&;

 private:
  // The framed fields, digested at once in finish(): an item is a few hundred bytes, and
  // each separate update of the digest costs more than copying its bytes here.
  std::string framed_;
};

}  // namespace vell::model

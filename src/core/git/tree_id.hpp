#pragma once
// The id of a commit's root tree, as lowercase hexadecimal.

#include <string>
#include <utility>

namespace vell::git {

class TreeId {
 public:
  explicit TreeId(std::string hex) : hex_(std::move(hex)) {}
  /// The id's hexadecimal text.
  const std::string& str() const { return hex_; }
  bool operator==(const TreeId&) const = default;

 private:
  std::string hex_;
};

}  // namespace vell::git

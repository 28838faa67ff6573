#pragma once
// The full id of a commit as lowercase hexadecimal text.

#include <string>
#include <string_view>
#include <utility>

namespace vell::git {

class CommitHash {
 public:
  /// Wraps the hexadecimal text as given.
  explicit CommitHash(std::string text) : text_(std::move(text)) {}

  /// The full id.
  const std::string& str() const { return text_; }
  /// The first 8 characters, or the whole text when shorter.
  std::string_view short_hash() const;

  bool operator==(const CommitHash&) const = default;

 private:
  std::string text_;
};

}  // namespace vell::git

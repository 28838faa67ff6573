#include "core/validation/stale_hash_message.hpp"

#include <cstddef>

#include "util/utf8.hpp"

namespace vell::validation {
namespace {

constexpr std::size_t kShownCharacters = 11;

// Cut by characters so a hand-edited hash with non-ASCII text is never split mid-character.
std::string_view shortened(std::string_view hash) {
  std::size_t characters = 0;
  for (const util::CodePoint& point : util::CodePoints(hash)) {
    if (characters == kShownCharacters) return hash.substr(0, point.offset);
    ++characters;
  }
  return hash;
}

}  // namespace

std::string stale_hash_message(std::string_view stored, std::string_view computed) {
  std::string message = "content hash is stale (stored ";
  message += shortened(stored);
  message += ", computed ";
  message += shortened(computed);
  message += ") \u2014 run `vell rehash`";
  return message;
}

}  // namespace vell::validation

#pragma once
// UTF-8 helpers over byte strings: validation, lossy decoding, counting,
// trimming by the Unicode White_Space property, and splitting into lines or parts.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vell::util {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// One decoded step: a scalar value, or U+FFFD standing for one maximal invalid subpart.
struct CodePoint {
  char32_t value = 0;      // the scalar value, U+FFFD when !valid
  std::size_t offset = 0;  // byte offset of the first byte of the sequence
  std::size_t length = 0;  // bytes consumed (at least 1)
  bool valid = false;      // false when the bytes were an invalid subpart
};

// Decodes the sequence starting at `offset` (which must be < bytes.size()).
CodePoint decode_code_point(std::string_view bytes, std::size_t offset);

// Forward range over the code points of a byte string, decoded lossily.
class CodePoints {
 public:
  class Iterator {
   public:
    using value_type = CodePoint;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    Iterator(std::string_view bytes, std::size_t offset);
    const CodePoint& operator*() const { return current_; }
    const CodePoint* operator->() const { return &current_; }
    Iterator& operator++();
    Iterator operator++(int);
    bool operator==(const Iterator& other) const { return offset_ == other.offset_; }

   private:
    std::string_view bytes_;
    std::size_t offset_ = 0;
    CodePoint current_;
  };

  explicit CodePoints(std::string_view bytes) : bytes_(bytes) {}
  Iterator begin() const { return Iterator(bytes_, 0); }
  Iterator end() const { return Iterator(bytes_, bytes_.size()); }

 private:
  std::string_view bytes_;
};

// Returns true when `bytes` is well-formed UTF-8 (no surrogates, no overlongs, <= U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Returns `bytes` with each maximal invalid subpart replaced by one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Counts the characters (scalar values) of `bytes`; each invalid subpart counts as one.
std::size_t count_characters(std::string_view bytes);

// Returns the first `count` characters of `bytes` (all of it when it has fewer); an invalid
// subpart counts as one character, as in count_characters.
std::string_view first_characters(std::string_view bytes, std::size_t count);

// Appends the UTF-8 encoding of `code_point` (U+FFFD for surrogates and values past U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);

// Returns true for the 25 code points with the Unicode White_Space property.
bool is_unicode_whitespace(char32_t code_point);

// Returns `text` without leading and trailing Unicode White_Space characters.
std::string_view trim_whitespace(std::string_view text);

// Returns `text` without leading Unicode White_Space characters.
std::string_view trim_whitespace_start(std::string_view text);

// Returns `text` without trailing Unicode White_Space characters.
std::string_view trim_whitespace_end(std::string_view text);

// Returns the lines of `text` without their "\n" or "\r\n" endings; a final line ending
// starts no further line.
std::vector<std::string_view> split_lines(std::string_view text);

// Returns the parts of `text` between the `separator` bytes, empty parts included: one more
// part than there are separators ("" gives one empty part).
std::vector<std::string_view> split(std::string_view text, char separator);

// Returns true when the text is empty or holds only Unicode White_Space characters.
bool is_blank(std::string_view text);

// Returns true for code points with Unicode's Alphabetic property: letters, letter numbers
// and the other alphabetic characters (vowel signs, circled letters).
bool is_alphabetic(char32_t code_point);

// Returns true for code points of the Unicode number categories (N*).
bool is_numeric(char32_t code_point);

// Returns `text` with every character mapped to its simple lower-case form (lossy decoding).
std::string to_lower(std::string_view text);

}  // namespace vell::util

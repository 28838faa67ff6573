#pragma once
// A block of lines owned by the program inside a file the user also edits.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vell::util {

// The block as written: begin marker, body, end marker, each followed by a line feed.
std::string managed_block_text(std::string_view begin, std::string_view end, std::string_view body);

// True when a line of the text is the marker alone. A marker counts only on a line of its own
// (a carriage return before the line feed allowed, so a file saved with CRLF keeps its block):
// the user may quote a marker inside a line of their own text without it taking effect.
bool has_marker_line(std::string_view text, std::string_view marker);

// Where the block of a text stands: from the first byte of its begin marker line up to and
// including the line feed that ends its end marker line (or the end of the text).
struct ManagedStretch {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The stretch splice_managed replaces; nothing when the text holds no block.
std::optional<ManagedStretch> find_managed(std::string_view text, std::string_view begin,
                                           std::string_view end);

// Replaces the block between the marker lines, or appends it after one blank line when the
// text has none; every byte outside the replaced stretch is kept.
std::string splice_managed(std::string_view text, std::string_view begin, std::string_view end,
                           std::string_view body);

}  // namespace vell::util

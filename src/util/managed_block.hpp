#pragma once
// A block of lines owned by the program inside a file the user also edits.

#include <string>
#include <string_view>

namespace vell::util {

// The block as written: begin marker, body, end marker, each followed by a line feed.
std::string managed_block_text(std::string_view begin, std::string_view end, std::string_view body);

// Replaces the block between the markers, or appends it after one blank line when the text
// has none; every byte outside the replaced stretch is kept.
std::string splice_managed(std::string_view text, std::string_view begin, std::string_view end,
                           std::string_view body);

}  // namespace vell::util

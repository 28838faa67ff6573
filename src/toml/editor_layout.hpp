#pragma once
// Line arithmetic over a document's text: where lines start and end, which
// lines are blank or hold only a comment, and which line ending the file uses.

#include <cstddef>
#include <string_view>
#include <vector>

#include "toml/span.hpp"

namespace vell::toml {

/// The line ending new lines get: "\r\n" when the file's first line ends so, else "\n".
std::string_view editor_line_ending(std::string_view text);
/// Where the document's content starts: after a byte order mark, which must stay first.
std::size_t editor_content_start(std::string_view text);
/// Offset of the first byte of the line holding `offset`.
std::size_t editor_line_begin(std::string_view text, std::size_t offset);
/// True when the line starting at `begin` holds only spaces and tabs.
bool editor_line_is_blank(std::string_view text, std::size_t begin);
/// True when the line starting at `begin` holds only whitespace and one of `comments`.
bool editor_line_is_comment(std::string_view text, std::size_t begin,
                            const std::vector<Span>& comments);
/// True when the text does not end in a line break (and is not empty).
bool editor_lacks_final_newline(std::string_view text);

/// Moves a line start `at` that precedes a header up over the comment lines
/// directly above that header (they describe it) and then over blank lines,
/// never above `floor` (a line start, or where the content starts). New tables inserted there keep
/// those comments with their header.
std::size_t editor_before_header_notes(std::string_view text, std::size_t at, std::size_t floor,
                                       const std::vector<Span>& comments);

}  // namespace vell::toml

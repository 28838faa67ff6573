#pragma once
// Finds the `verifies` annotations of one source file and attaches each to its test.

#include <filesystem>
#include <string_view>
#include <vector>

#include "core/scan/source_link.hpp"

namespace vell::scan {

/// The links of one file's text, in the order of their annotation lines; `path` is stored in
/// every link unchanged. An annotation (one written over several lines as formatters split it
/// counts from its last line) looks for its test declaration in the 40 lines below it, past
/// blank, comment and attribute lines (collecting display names on the way); a case
/// annotation with nothing declared below it looks upward, by indentation, for the enclosing
/// declaration or the title of an enclosing table-driven test. Never fails.
std::vector<SourceLink> scan_text(const std::filesystem::path& path, std::string_view text);

}  // namespace vell::scan

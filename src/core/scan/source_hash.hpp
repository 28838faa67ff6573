#pragma once
// Where a test's body ends, found from braces or indentation without parsing the language,
// and the short fingerprint of the test's lines that evidence records keep.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan/source_lines.hpp"
#include "util/sha256.hpp"

namespace vell::scan {

/// The index of the last line of the body declared on line `declaration`. Brace mode when a
/// "{" appears on the declaration line or one of the three after it, outside comments,
/// indentation mode otherwise; no line more than 2000 below the declaration is examined.
/// Braces count outside the strings and comments of `syntax`, the file's.
std::size_t body_end(const std::vector<std::string_view>& lines, std::size_t declaration,
                     Syntax syntax);

/// The first 8 bytes of the SHA-256 over the trimmed lines from `start` to the body's end,
/// each followed by "\n", as 16 lowercase hexadecimal digits. Blank lines and comment
/// annotations are left out, so spacing, indentation and added annotations never change it.
/// `start` is at most `declaration`.
std::string source_hash(const std::vector<std::string_view>& lines, std::size_t declaration,
                        std::size_t start, Syntax syntax);
/// The same, computed with `digest`, which a caller hashing many bodies keeps for all of them.
std::string source_hash(const std::vector<std::string_view>& lines, std::size_t declaration,
                        std::size_t start, Syntax syntax, util::Sha256& digest);

}  // namespace vell::scan

#pragma once
// Reads one item file whole. Loading reads thousands of small files on every command, so this
// keeps to the fewest system calls; the errors read like util's file errors.

#include <filesystem>
#include <string>

#include "util/expected.hpp"

namespace vell::repository {

/// The file's bytes as text, or the reason it cannot be read: the OS error text, or
/// "file content is not valid UTF-8".
util::Expected<std::string, std::string> read_item_file_text(const std::filesystem::path& path);

}  // namespace vell::repository

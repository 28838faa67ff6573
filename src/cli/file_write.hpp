#pragma once
// Writing whole text files and their folders for `init`, the hook and the skills, with OS
// errors as command errors.

#include <filesystem>
#include <string_view>
#include <system_error>

#include "cli/command_error.hpp"
#include "util/expected.hpp"

namespace vell::cli {

// Replaces an existing file, or creates a new one that is removed again when the write fails,
// so a retry is never blocked by half a file. The error is the OS text alone.
util::Expected<void, CommandError> write_text_file(const std::filesystem::path& path,
                                                   std::string_view text);

// Creates the folder and its missing parents.
util::Expected<void, CommandError> make_folders(const std::filesystem::path& folder);

// The OS text of an error code, without a path.
CommandError os_error(const std::error_code& ec);

}  // namespace vell::cli

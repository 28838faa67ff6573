#pragma once
// The one whole-file reader. The open never blocks, so a FIFO or a device named like a file
// the system reads cannot hang a command: a FIFO without a writer reads as empty.

#include <filesystem>
#include <string>
#include <string_view>

#include "util/expected.hpp"
#include "util/file_error.hpp"

namespace vell::util {

// Reads the whole file as bytes.
Expected<std::string, FileError> read_file(const std::filesystem::path& path);

// The message of read_text_file for content that is not UTF-8 (code EILSEQ).
inline constexpr std::string_view kNotUtf8Message = "file content is not valid UTF-8";

// Reads the whole file as text; content that is not valid UTF-8 is an error.
Expected<std::string, FileError> read_text_file(const std::filesystem::path& path);

}  // namespace vell::util

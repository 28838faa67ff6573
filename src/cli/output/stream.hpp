#pragma once
// Raw writes to standard output and standard error with write(2): no stdio buffer is shared
// between threads, and Python's sys.stdout is bypassed on purpose.

#include <string_view>

namespace vell::cli {

enum class Stream { kStdout, kStderr };

// Writes all of `text`; a failed write raises the fault "failed printing to stdout: ...".
void print(Stream stream, std::string_view text);

// Writes all of `text` and ignores a failure (for the parser's own outcomes).
void print_ignoring_errors(Stream stream, std::string_view text);

// The message of a failed write: "failed printing to <stream>: <text> (os error <n>)".
std::string print_failure_message(Stream stream, int error_number);

// The file descriptor of the stream.
int stream_fd(Stream stream);

}  // namespace vell::cli

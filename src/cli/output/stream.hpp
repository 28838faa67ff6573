#pragma once
// Raw writes to standard output and standard error with write(2): no stdio buffer is shared
// between threads, and Python's sys.stdout is bypassed on purpose.

#include <string>
#include <string_view>

namespace vell::cli {

enum class Stream { kStdout, kStderr };

// Writes all of `text`; a failed write raises the fault "failed printing to stdout: ...".
// On a terminal the text is written as terminal_text shows it; elsewhere byte for byte.
void print(Stream stream, std::string_view text);

// Writes all of `text` and ignores a failure (for the parser's own outcomes); on a terminal
// as print writes it.
void print_ignoring_errors(Stream stream, std::string_view text);

// Writes a JSON document, which escapes its own control characters, byte for byte; a failed
// write raises the fault as print does.
void print_json(Stream stream, std::string_view document);

// `text` as a terminal is given it: every control character but tab and line feed shown as
// `\u{1b}`, and a byte 80 to 9F that is no part of a valid character as `\x9b`, so that what
// a repository holds cannot move the cursor, retitle the window or otherwise drive the
// terminal; the style sequences vell writes itself pass unchanged.
std::string terminal_text(std::string_view text);

// The message of a failed write: "failed printing to <stream>: <text> (os error <n>)".
std::string print_failure_message(Stream stream, int error_number);

// The file descriptor of the stream.
int stream_fd(Stream stream);

}  // namespace vell::cli

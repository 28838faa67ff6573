#include "cli/output/stream.hpp"

#include <unistd.h>

#include <string>
#include <system_error>

#include "cli/fault.hpp"
#include "cli/output/style.hpp"
#include "util/control_characters.hpp"
#include "util/write_in_place.hpp"

namespace vell::cli {
namespace {

// Decided once per process, as the styles are, so every run in one interpreter agrees.
bool is_terminal(Stream stream) {
  static const bool stdout_terminal = ::isatty(1) == 1;
  static const bool stderr_terminal = ::isatty(2) == 1;
  return stream == Stream::kStdout ? stdout_terminal : stderr_terminal;
}

// The bytes at `at` that terminal_text writes differently: their length, 0 for none. A C1
// control is U+0080 to U+009F, whose UTF-8 form is C2 80 to C2 9F; C2 is never a continuation
// byte, so a 9B inside another character is left alone.
std::size_t shown_length(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) {
    return util::is_control_character(byte) && byte != '\t' && byte != '\n' ? 1 : 0;
  }
  if (byte != 0xC2 || at + 1 == text.size()) return 0;
  return util::is_control_character(static_cast<unsigned char>(text[at + 1])) ? 2 : 0;
}

void write_or_raise(Stream stream, std::string_view text) {
  if (int error_number = util::write_all(stream_fd(stream), text); error_number != 0) {
    raise_fault(Fault{print_failure_message(stream, error_number)});
  }
}

}  // namespace

int stream_fd(Stream stream) { return stream == Stream::kStdout ? 1 : 2; }

std::string print_failure_message(Stream stream, int error_number) {
  return std::string("failed printing to ") + (stream == Stream::kStdout ? "stdout" : "stderr") +
         ": " + std::system_category().message(error_number) + " (os error " +
         std::to_string(error_number) + ")";
}

std::string terminal_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t run = 0;  // the start of the bytes not yet copied
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = shown_length(text, at);
    if (length == 0) {
      ++at;
      continue;
    }
    out.append(text.substr(run, at - run));
    const std::size_t own = text[at] == '\x1b' ? style_sequence_length(text.substr(at)) : 0;
    if (own > 0) {
      out.append(text.substr(at, own));
      at += own;
    } else {
      // The last byte is the code point itself: the C0 byte, or the second byte of a C1.
      util::append_escaped_character(out, static_cast<unsigned char>(text[at + length - 1]));
      at += length;
    }
    run = at;
  }
  out.append(text.substr(run));
  return out;
}

void print(Stream stream, std::string_view text) {
  if (is_terminal(stream)) {
    write_or_raise(stream, terminal_text(text));
  } else {
    write_or_raise(stream, text);
  }
}

void print_ignoring_errors(Stream stream, std::string_view text) {
  if (is_terminal(stream)) {
    (void)util::write_all(stream_fd(stream), terminal_text(text));
  } else {
    (void)util::write_all(stream_fd(stream), text);
  }
}

void print_json(Stream stream, std::string_view document) { write_or_raise(stream, document); }

}  // namespace vell::cli

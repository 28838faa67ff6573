#include "cli/output/stream.hpp"

#include <unistd.h>

#include <string>
#include <system_error>

#include "cli/fault.hpp"
#include "cli/output/style.hpp"
#include "util/control_characters.hpp"
#include "util/utf8.hpp"
#include "util/write_in_place.hpp"

namespace vell::cli {
namespace {

// Decided once per process, as the styles are, so every run in one interpreter agrees.
bool is_terminal(Stream stream) {
  static const bool stdout_terminal = ::isatty(1) == 1;
  static const bool stderr_terminal = ::isatty(2) == 1;
  return stream == Stream::kStdout ? stdout_terminal : stderr_terminal;
}

// What terminal_text does with the bytes at `at`: how many it takes, and whether it shows
// them (escaped) or passes them on unchanged.
struct Step {
  std::size_t length;
  bool shown;
};

// A C1 control is U+0080 to U+009F, whose UTF-8 form is C2 80 to C2 9F. The same bytes 80 to
// 9F stand alone where they are not part of a valid character, and an 8-bit terminal acts on
// them as C1 controls (9B is CSI), so such a byte is shown too; inside a valid character it is
// only a continuation byte and passes. A valid character is taken whole, so a continuation
// byte is never looked at on its own.
Step step_at(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return {1, util::is_control_character(byte) && byte != '\t' && byte != '\n'};
  const util::CodePoint code_point = util::decode_code_point(text, at);
  if (code_point.valid) return {code_point.length, util::is_control_character(code_point.value)};
  // Of an invalid part only the first byte is taken: a byte after it may begin a character.
  return {1, byte <= 0x9F};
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
    const Step step = step_at(text, at);
    if (!step.shown) {
      at += step.length;
      continue;
    }
    out.append(text.substr(run, at - run));
    const auto byte = static_cast<unsigned char>(text[at]);
    const std::size_t own = byte == 0x1b ? style_sequence_length(text.substr(at)) : 0;
    if (own > 0) {
      out.append(text.substr(at, own));
      at += own;
    } else if (step.length == 1 && byte >= 0x80) {
      util::append_escaped_byte(out, byte);
      at += 1;
    } else {
      // The last byte is the code point itself: the C0 byte, or the second byte of a C1.
      util::append_escaped_character(out, static_cast<unsigned char>(text[at + step.length - 1]));
      at += step.length;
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

#include "cli/output/stream.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "cli/fault.hpp"
#include "util/write_in_place.hpp"

namespace vell::cli {

int stream_fd(Stream stream) { return stream == Stream::kStdout ? 1 : 2; }

std::string print_failure_message(Stream stream, int error_number) {
  return std::string("failed printing to ") + (stream == Stream::kStdout ? "stdout" : "stderr") +
         ": " + std::system_category().message(error_number) + " (os error " +
         std::to_string(error_number) + ")";
}

void print(Stream stream, std::string_view text) {
  if (int error_number = util::write_all(stream_fd(stream), text); error_number != 0) {
    raise_fault(Fault{print_failure_message(stream, error_number)});
  }
}

void print_ignoring_errors(Stream stream, std::string_view text) {
  (void)util::write_all(stream_fd(stream), text);
}

}  // namespace vell::cli

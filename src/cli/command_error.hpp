#pragma once
// What a command's run function returns: an exit code, or an error value that the
// front end prints and maps to exit code 2 (usage) or 3 (anything else).

#include <cstdint>
#include <string>
#include <string_view>

#include "core/model/vell_error.hpp"
#include "util/expected.hpp"

namespace vell::cli {

class CommandError {
 public:
  // An empty error, only so that CommandError can sit in util::Expected<void, ...>.
  CommandError() = default;
  // An argument problem the command found itself; the front end exits with 2.
  static CommandError usage(std::string message) { return CommandError(true, std::move(message)); }
  // Any other failure (configuration, I/O, git, serialisation); the front end exits with 3.
  static CommandError error(std::string message) { return CommandError(false, std::move(message)); }

  // True for an argument problem; decided by how the error was made, never by its text.
  bool is_usage() const { return usage_; }
  // The printed form, used unchanged: no prefix, no trailing punctuation.
  const std::string& message() const { return message_; }

 private:
  CommandError(bool usage, std::string message) : usage_(usage), message_(std::move(message)) {}

  bool usage_ = false;
  std::string message_;
};

// A core failure as the command's error (exit code 3): the one bridge from VellError.
inline CommandError core_error(const model::VellError& error) {
  return CommandError::error(error.message());
}

using ExitCode = std::uint8_t;
using CommandResult = util::Expected<ExitCode, CommandError>;

// Exit code 0 once the command's last step has succeeded, else that step's error.
inline CommandResult exit_zero_after(util::Expected<void, CommandError> last_step) {
  if (!last_step) return util::unexpected(std::move(last_step).error());
  return ExitCode{0};
}

// The error of a command whose implementation has not landed yet.
inline CommandError not_built(std::string_view command) {
  return CommandError::error("`vell " + std::string(command) + "` is not built yet");
}

}  // namespace vell::cli

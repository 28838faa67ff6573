#pragma once
// Faults: failures that are not error values (a failed write to standard output or standard
// error, a broken internal invariant). A fault is reported once through the process-wide
// reporter, then unwinds to the entry point, which hands it to its caller as a value.

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace vell::cli {

struct Fault {
  // The payload; a fault without a text message has none.
  std::optional<std::string> message;
  // The run ran out of memory (which a Python caller raises as MemoryError).
  bool out_of_memory = false;
};

// The exception that carries a fault through a command; it never leaves the cli module.
class FaultSignal : public std::exception {
 public:
  explicit FaultSignal(Fault fault) : fault_(std::move(fault)) {}
  const Fault& fault() const { return fault_; }
  const char* what() const noexcept override {
    return fault_.message ? fault_.message->c_str() : "fault";
  }

 private:
  Fault fault_;
};

// Reports `fault` through the reporter chain and throws it as a FaultSignal.
[[noreturn]] void raise_fault(Fault fault);

// Reports `fault` once: silently for a broken pipe once the filter is installed, else on stderr.
void report_fault(const Fault& fault);

// True when the payload is the message of a write to a closed pipe.
bool is_broken_pipe(const std::optional<std::string>& payload);

// Installs the broken-pipe filter on the first call; later calls return at once.
void quiet_broken_pipes();

// Makes a write to a closed pipe fail with EPIPE instead of killing the process; once per process.
void ignore_sigpipe();

}  // namespace vell::cli

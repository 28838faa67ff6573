/*
 * Faults are written to standard error by report_fault, and raise_fault does the same before
 * throwing, so whoever catches the FaultSignal need not report it again. Two process-wide switches
 * change what a closed pipe does: ignore_sigpipe turns the signal into a failed write, and
 * quiet_broken_pipes lets report_fault drop the messages that is_broken_pipe recognizes. Neither
 * is ever undone here.
 */
#include "cli/fault.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace vell::cli {
namespace {

// Set once by quiet_broken_pipes and never cleared; the filter keeps no other state.
std::atomic<bool>& filter_installed() {
  static std::atomic<bool> installed{false};
  return installed;
}

void default_report(const Fault& fault) {
  std::string text = fault.message.value_or("vell: internal fault") + "\n";
  std::string_view rest = text;
  while (!rest.empty()) {
    // A write may take only part of the text, so the loop goes on with what is left.
    ssize_t n = ::write(2, rest.data(), rest.size());
    if (n <= 0) return;  // the report itself has nowhere else to go
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

void report_fault(const Fault& fault) {
  if (filter_installed().load(std::memory_order_acquire) && is_broken_pipe(fault.message)) return;
  default_report(fault);
}

void raise_fault(Fault fault) {
  report_fault(fault);
  throw FaultSignal(std::move(fault));
}

bool is_broken_pipe(const std::optional<std::string>& payload) {
  if (!payload) return false;
  const std::string& text = *payload;
  constexpr std::string_view kPrefix = "failed printing to std";
  // Both parts must match: "failed printing to stdout: (os error 32)" passes, the same code after
  // another prefix does not.
  if (text.size() < kPrefix.size() || text.compare(0, kPrefix.size(), kPrefix) != 0) return false;
  return text.find("(os error 32)") != std::string::npos ||
         text.find("(os error 232)") != std::string::npos;
}

void quiet_broken_pipes() {
  static std::once_flag once;
  std::call_once(once, [] { filter_installed().store(true, std::memory_order_release); });
}

void ignore_sigpipe() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
  });
}

}  // namespace vell::cli

#pragma once
// What a command's run function works with: the global options, the run's output and what
// can stop the run from another thread.

#include "cli/command_error.hpp"
#include "cli/global_options.hpp"
#include "cli/output/output.hpp"
#include "util/cancel.hpp"
#include "util/expected.hpp"

namespace vell::cli {

struct Context {
  GlobalOptions options;
  Output out;
  // Set by a caller that may give up on the run (the Python entry, when its host turns a
  // signal into an exception): the run's waits end once it is cancelled, and its writes do
  // not begin. None for the binary, which a signal simply ends.
  const util::Cancel* cancel = nullptr;

  bool cancelled() const { return cancel != nullptr && cancel->cancelled(); }
};

// The last look before a command writes: once the run is no longer wanted, it fails instead
// (its caller has gone on, and nothing of it is printed), so that nothing lands after the
// caller was told the run was interrupted.
inline util::Expected<void, CommandError> still_wanted(const Context& ctx) {
  if (ctx.cancelled()) return util::unexpected(CommandError::error("interrupted"));
  return {};
}

}  // namespace vell::cli

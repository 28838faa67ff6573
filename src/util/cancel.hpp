#pragma once
// Ends a run's waits from another thread: the reading of a file the user names (a FIFO
// without a writer, a slow pipe), the wait for a lock another process holds, the wait for a
// child process. A caller that can be interrupted (the Python entry, whose host turns a
// signal into an exception) hands one to the run and cancels it when the run is no longer
// wanted; every wait given it then ends at once with ECANCELED.

#include <poll.h>

#include <atomic>
#include <span>

#include "util/expected.hpp"
#include "util/file_descriptor.hpp"

namespace vell::util {

class Cancel {
 public:
  Cancel() : Cancel(nullptr) {}
  /// Also cancelled once `outer` is (it must outlive this one): a part of a run that stops on
  /// its own, or with the whole run.
  explicit Cancel(const Cancel* outer);
  Cancel(const Cancel&) = delete;
  Cancel& operator=(const Cancel&) = delete;
  ~Cancel() = default;

  void cancel();
  bool cancelled() const;

  /// Waits until one of `fds` has an event, `timeout_ms` passes (-1: no limit) or a signal
  /// interrupts the wait, and gives how many of `fds` have one (0 for the time or the signal);
  /// fails with ECANCELED once cancelled, at once also when cancelled meanwhile, and with
  /// poll's error. Negative descriptors in `fds` are skipped, as poll skips them.
  Expected<int, int> poll(std::span<pollfd> fds, int timeout_ms) const;

 private:
  const Cancel* outer_;
  std::atomic<bool> cancelled_{false};
  FileDescriptor wake_;  // readable once cancelled; -1 when none could be made
};

/// Cancel::poll, or a plain poll without a cancel.
Expected<int, int> poll_unless_cancelled(std::span<pollfd> fds, int timeout_ms,
                                         const Cancel* cancel);

}  // namespace vell::util

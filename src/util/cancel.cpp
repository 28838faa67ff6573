#include "util/cancel.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace vell::util {
namespace {

// How often a wait looks at a cancel that has no descriptor to wake it.
constexpr int kCancelLookMs = 100;

}  // namespace

Cancel::Cancel(const Cancel* outer)
    : outer_(outer), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void Cancel::cancel() {
  cancelled_.store(true, std::memory_order_release);
  if (wake_.get() < 0) return;
  const std::uint64_t one = 1;
  // A full counter is already readable, so a failed write wakes nobody less.
  [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
}

bool Cancel::cancelled() const {
  for (const Cancel* cancel = this; cancel != nullptr; cancel = cancel->outer_) {
    if (cancel->cancelled_.load(std::memory_order_acquire)) return true;
  }
  return false;
}

Expected<int, int> Cancel::poll(std::span<pollfd> fds, int timeout_ms) const {
  if (cancelled()) return unexpected(ECANCELED);
  // The caller's descriptors first, then what wakes each cancel of the chain; the counter of
  // an eventfd is never read, so a cancelled one stays readable for every wait.
  std::vector<pollfd> waited(fds.begin(), fds.end());
  bool blind = false;
  for (const Cancel* cancel = this; cancel != nullptr; cancel = cancel->outer_) {
    if (cancel->wake_.get() < 0) blind = true;
    waited.push_back({.fd = cancel->wake_.get(), .events = POLLIN, .revents = 0});
  }
  if (blind) timeout_ms = timeout_ms < 0 ? kCancelLookMs : std::min(timeout_ms, kCancelLookMs);
  const int ready = ::poll(waited.data(), waited.size(), timeout_ms);
  if (cancelled()) return unexpected(ECANCELED);
  if (ready < 0) {
    if (errno == EINTR) return 0;
    return unexpected(errno);
  }
  int own = 0;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    fds[i].revents = waited[i].revents;
    if (fds[i].revents != 0) ++own;
  }
  return own;
}

Expected<int, int> poll_unless_cancelled(std::span<pollfd> fds, int timeout_ms,
                                         const Cancel* cancel) {
  if (cancel != nullptr) return cancel->poll(fds, timeout_ms);
  const int ready = ::poll(fds.data(), fds.size(), timeout_ms);
  if (ready >= 0) return ready;
  if (errno == EINTR) return 0;
  return unexpected(errno);
}

}  // namespace vell::util

#include "util/directory_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace vell::util {

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
  if (this != &other) {
    release();
    directory_ = std::move(other.directory_);
  }
  return *this;
}

namespace {

// Waits for the lock on `fd`; 0 once it is held, else the error.
int wait_for_lock(int fd) {
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// The same, the wait done on a thread of its own so that this one can run `on_long_wait`
// once `patience` has passed; the holder's release still wakes the waiter at once.
int wait_for_lock_noticing(int fd, const std::function<void()>& on_long_wait,
                           std::chrono::milliseconds patience) {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  int result = 0;
  std::thread waiter;
  try {
    waiter = std::thread([&] {
      const int code = wait_for_lock(fd);
      const std::lock_guard guard(mutex);
      result = code;
      done = true;
      ended.notify_one();
    });
  } catch (const std::system_error&) {
    // No thread to spare: the wait goes on without its notice.
    return wait_for_lock(fd);
  }
  // Joined however this ends, also when the notice fails: the waiter borrows what is above.
  struct Joined {
    std::thread& thread;
    ~Joined() { thread.join(); }
  } joined{waiter};
  std::unique_lock guard(mutex);
  if (!ended.wait_for(guard, patience, [&] { return done; })) {
    guard.unlock();
    on_long_wait();
    guard.lock();
    ended.wait(guard, [&] { return done; });
  }
  return result;
}

// The same, ended by `cancel`: the lock is tried at intervals that grow to a few hundredths of a
// second, each wait between the tries ended at once by the cancel. The notice comes on this
// thread, no other is needed.
int wait_for_lock_cancellable(int fd, const std::function<void()>& on_long_wait,
                              std::chrono::milliseconds patience, const Cancel& cancel) {
  constexpr int kLongestIntervalMs = 25;
  const auto started = std::chrono::steady_clock::now();
  bool told = !on_long_wait;
  int interval_ms = 1;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return errno;
    if (!told && std::chrono::steady_clock::now() - started >= patience) {
      told = true;
      on_long_wait();
    }
    if (auto slept = cancel.poll({}, interval_ms); !slept) return slept.error();
    interval_ms = std::min(2 * interval_ms, kLongestIntervalMs);
  }
  return 0;
}

}  // namespace

Expected<DirectoryLock, FileError> DirectoryLock::acquire(const std::filesystem::path& directory,
                                                          const std::function<void()>& on_long_wait,
                                                          std::chrono::milliseconds patience,
                                                          const Cancel* cancel) {
  FileDescriptor opened(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (opened.get() < 0) return unexpected(file_error(directory, errno));
  // A free lock, the usual case, is taken without a thread.
  if (::flock(opened.get(), LOCK_EX | LOCK_NB) == 0) return DirectoryLock(std::move(opened));
  if (errno != EWOULDBLOCK && errno != EINTR) return unexpected(file_error(directory, errno));
  int code = 0;
  if (cancel != nullptr) {
    code = wait_for_lock_cancellable(opened.get(), on_long_wait, patience, *cancel);
  } else {
    code = on_long_wait ? wait_for_lock_noticing(opened.get(), on_long_wait, patience)
                        : wait_for_lock(opened.get());
  }
  if (code != 0) return unexpected(file_error(directory, code));
  return DirectoryLock(std::move(opened));
}

bool DirectoryLock::is_unsupported(const FileError& error) {
  return error.code == ENOLCK || error.code == EOPNOTSUPP || error.code == EINVAL;
}

void DirectoryLock::release() {
  if (!held()) return;
  // Unlocked before the close: a child forked meanwhile shares the open description until it
  // runs its program, and would otherwise keep the lock that long.
  ::flock(directory_.get(), LOCK_UN);
  directory_.reset();
}

}  // namespace vell::util

#include "util/signal_cleanup.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vell::util {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kSignalCount = std::size(kEndingSignals);
// In the gate: set once the process is ending; below it, the namings under way.
constexpr std::uint64_t kEnding = std::uint64_t{1} << 63;
// How long a handler waits for namings under way on other threads, which take one system
// call each; a thread that never comes back must not keep the process from ending.
constexpr long kLongestWaitNanoseconds = 2'000'000'000;

// A directory a cleanup watches, for the handler. Nodes are never freed, so the handler may
// walk the list at any moment; a node whose directory is no longer watched (fd -1) is reused.
struct WatchedDirectory {
  std::atomic<int> fd{-1};
  WatchedDirectory* next = nullptr;  // set before the node is published, never changed
};

// What the handler reads is atomic or written before the handlers are installed.
struct Handling {
  std::mutex mutex;  // guards users, previous, installed and the adding of nodes
  std::size_t users = 0;
  long owner = 0;  // the process the state belongs to (a forked child starts afresh)
  struct sigaction previous[kSignalCount] {};
  bool installed[kSignalCount]{};
  std::atomic<WatchedDirectory*> watched{nullptr};
  std::atomic<std::uint64_t> gate{0};
  std::atomic<long> prefix_owner{0};  // the pid the prefix names, 0 while none is set
  char prefix[64]{};
  std::size_t prefix_length = 0;
};

constinit Handling handling;

bool starts_with(const char* name, const char* prefix, std::size_t length) {
  return std::strncmp(name, prefix, length) == 0;
}

bool ends_with_suffix(const char* name) {
  const std::size_t length = std::strlen(name);
  const std::size_t suffix = std::strlen(kTemporarySuffix);
  return length >= suffix && std::strcmp(name + length - suffix, kTemporarySuffix) == 0;
}

// The entry layout the getdents64 system call fills in.
struct LinuxDirent64 {
  std::uint64_t d_ino;
  std::int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

// Removes the entries of the directory named with this process's prefix. Only system calls,
// as a signal handler may make; the directory is opened afresh so that two handlers on two
// threads each read it from its start. Removing while listing may let the file system skip an
// entry, so the listing is repeated until it removes nothing.
void remove_own_temporaries(int watched_fd) {
  const int dir = ::openat(watched_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  alignas(8) char buffer[8192];
  for (int pass = 0; pass < 8; ++pass) {
    bool removed = false;
    if (::lseek(dir, 0, SEEK_SET) != 0) break;
    while (true) {
      const long got = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
      if (got <= 0) break;
      for (long at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + at);
        at += entry->d_reclen;
        if (!starts_with(entry->d_name, handling.prefix, handling.prefix_length) ||
            !ends_with_suffix(entry->d_name)) {
          continue;
        }
        if (::unlinkat(dir, entry->d_name, 0) == 0) removed = true;
      }
    }
    if (!removed) break;
  }
  ::close(dir);
}

long elapsed_nanoseconds(const timespec& since) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - since.tv_sec) * 1'000'000'000L + (now.tv_nsec - since.tv_nsec);
}

extern "C" void on_ending_signal(int signal_number) {
  const int saved_errno = errno;
  if (handling.prefix_owner.load() == static_cast<long>(::getpid())) {
    // No temporary is named from now on; those being named on other threads (this thread
    // is never naming: it blocks these signals meanwhile) are waited for, then all go.
    handling.gate.fetch_or(kEnding);
    timespec started{};
    ::clock_gettime(CLOCK_MONOTONIC, &started);
    while ((handling.gate.load() & ~kEnding) != 0 &&
           elapsed_nanoseconds(started) < kLongestWaitNanoseconds) {
      const timespec pause{0, 100'000};
      ::nanosleep(&pause, nullptr);
    }
    for (WatchedDirectory* node = handling.watched.load(std::memory_order_acquire); node != nullptr;
         node = node->next) {
      // A directory no longer watched may have had its descriptor closed, or even reused:
      // at worst another directory is searched for this process's own temporaries.
      const int fd = node->fd.load(std::memory_order_acquire);
      if (fd >= 0) remove_own_temporaries(fd);
    }
  }
  // The handler was installed only where the action was the default, which for these
  // signals ends the process: raised again with that action, the signal ends it once this
  // handler returns and the signal is no longer blocked.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  errno = saved_errno;
  ::raise(signal_number);
}

sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : kEndingSignals) sigaddset(&set, signal_number);
  return set;
}

bool is_own_handler(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == &on_ending_signal;
}

}  // namespace

struct SignalCleanup::State {
  std::mutex mutex;  // guards watched
  std::vector<std::pair<std::filesystem::path, WatchedDirectory*>> watched;
  bool active = false;  // some handler is installed
};

SignalCleanup::SignalCleanup(const TemporaryWriter& writer) : state_(std::make_unique<State>()) {
  const std::lock_guard lock(handling.mutex);
  const long pid = static_cast<long>(::getpid());
  if (handling.users == 0 || handling.owner != pid) {
    // First in this process (or in a child forked while a parent's cleanup lived): what the
    // handler needs is set before any handler can run.
    handling.users = 0;
    handling.owner = pid;
    handling.gate.store(0);
    handling.prefix_owner.store(0);
    const std::string prefix = temporary_prefix(writer);
    const std::size_t length = std::min(prefix.size(), sizeof handling.prefix - 1);
    std::memcpy(handling.prefix, prefix.data(), length);
    handling.prefix[length] = '\0';
    handling.prefix_length = length;
    handling.prefix_owner.store(pid);
    for (std::size_t i = 0; i < kSignalCount; ++i) {
      handling.installed[i] = false;
      struct sigaction current {};
      if (::sigaction(kEndingSignals[i], nullptr, &current) != 0) continue;
      // A host that handles or ignores the signal keeps it: the process would not end.
      if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
      struct sigaction ours {};
      ours.sa_handler = &on_ending_signal;
      ours.sa_mask = ending_signals();
      if (::sigaction(kEndingSignals[i], &ours, nullptr) != 0) continue;
      handling.previous[i] = current;
      handling.installed[i] = true;
    }
  }
  ++handling.users;
  for (const bool installed : handling.installed) state_->active = state_->active || installed;
}

SignalCleanup::~SignalCleanup() {
  {
    const std::lock_guard lock(state_->mutex);
    for (auto& [path, node] : state_->watched) {
      const int fd = node->fd.exchange(-1);
      if (fd >= 0) ::close(fd);
    }
  }
  const std::lock_guard lock(handling.mutex);
  if (handling.owner != static_cast<long>(::getpid()) || handling.users == 0) return;
  if (--handling.users != 0) return;
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    if (!handling.installed[i]) continue;
    handling.installed[i] = false;
    struct sigaction current {};
    // Someone who set another action since keeps it.
    if (::sigaction(kEndingSignals[i], nullptr, &current) == 0 && is_own_handler(current)) {
      ::sigaction(kEndingSignals[i], &handling.previous[i], nullptr);
    }
  }
}

void SignalCleanup::watch(const std::filesystem::path& directory) {
  if (!state_->active) return;
  const std::lock_guard lock(state_->mutex);
  for (const auto& entry : state_->watched) {
    if (entry.first == directory) return;
  }
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory that cannot be opened cannot receive a temporary either.
  if (fd < 0) return;
  const std::lock_guard nodes(handling.mutex);
  WatchedDirectory* node = handling.watched.load(std::memory_order_acquire);
  for (; node != nullptr; node = node->next) {
    int free = -1;
    if (node->fd.compare_exchange_strong(free, fd)) break;
  }
  if (node == nullptr) {
    node = new WatchedDirectory;  // never freed: the handler may be reading the list
    node->fd.store(fd);
    node->next = handling.watched.load(std::memory_order_relaxed);
    handling.watched.store(node, std::memory_order_release);
  }
  state_->watched.emplace_back(directory, node);
}

bool SignalCleanup::naming_with(void (*name)(void*), void* context) {
  if (!state_->active) {
    name(context);
    return true;
  }
  const sigset_t ending = ending_signals();
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &ending, &previous);
  bool admitted = false;
  std::uint64_t gate = handling.gate.load();
  while ((gate & kEnding) == 0) {
    if (handling.gate.compare_exchange_weak(gate, gate + 1)) {
      admitted = true;
      break;
    }
  }
  if (admitted) {
    name(context);
    handling.gate.fetch_sub(1);
  }
  // A signal that came meanwhile is handled here and now.
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return admitted;
}

}  // namespace vell::util

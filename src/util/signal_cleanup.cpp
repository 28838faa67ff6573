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
#include <unordered_set>
#include <utility>
#include <vector>

namespace vell::util {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kSignalCount = std::size(kEndingSignals);
// In the gate: set once the process is ending; below it, the namings (and the releases of
// watched paths) under way.
constexpr std::uint64_t kEnding = std::uint64_t{1} << 63;
// How long a handler waits for namings under way on other threads, which take one system
// call each; a thread that never comes back must not keep the process from ending.
constexpr long kLongestWaitNanoseconds = 2'000'000'000;

// A directory a cleanup watches, for the handler: its absolute path as a text, which the
// handler opens only when it runs. A descriptor held open instead would cost one per folder
// of a batch, and a batch over more folders than the process may open would fail. Nodes are
// never freed, so the handler may walk the list at any moment; a node whose directory is no
// longer watched (path null) is reused. A path text is freed only through the gate, so never
// while the handler reads it.
struct WatchedDirectory {
  std::atomic<const char*> path{nullptr};
  WatchedDirectory* next = nullptr;  // set before the node is published, never changed
};

// What the handler reads is atomic or written before the handlers are installed.
struct Handling {
  std::mutex mutex;  // guards users, previous, installed, the adding of nodes and free_nodes
  std::size_t users = 0;
  long owner = 0;  // the process the state belongs to (a forked child starts afresh)
  struct sigaction previous[kSignalCount] {};
  bool installed[kSignalCount]{};
  std::atomic<WatchedDirectory*> watched{nullptr};
  std::vector<WatchedDirectory*>* free_nodes = nullptr;  // made at the first watch, never freed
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
void remove_own_temporaries(const char* directory) {
  const int dir = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
      // No path is freed from now on (that too passes the gate), and those freed before
      // were taken out of their nodes first.
      const char* directory = node->path.load(std::memory_order_acquire);
      if (directory != nullptr) remove_own_temporaries(directory);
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
  std::mutex mutex;  // guards watched and nodes
  std::unordered_set<std::string> watched;  // the directories as given
  std::vector<WatchedDirectory*> nodes;     // where their absolute paths are published
  bool active = false;                      // some handler is installed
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
    // Through the gate, so that a handler never reads a path being freed; once the process
    // is ending the paths stay, for the handler.
    const bool released = state_->nodes.empty() || naming([&] {
      for (WatchedDirectory* node : state_->nodes) delete[] node->path.exchange(nullptr);
    });
    if (released && !state_->nodes.empty()) {
      const std::lock_guard nodes(handling.mutex);
      handling.free_nodes->insert(handling.free_nodes->end(), state_->nodes.begin(),
                                  state_->nodes.end());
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
  if (!state_->watched.insert(directory.native()).second) return;
  std::error_code error;
  // Absolute, so that the handler finds the directory whatever the current directory is
  // when the signal comes (a host may change it on another thread).
  const std::string absolute = std::filesystem::absolute(directory, error).native();
  if (error) return;
  char* path = new char[absolute.size() + 1];
  std::memcpy(path, absolute.c_str(), absolute.size() + 1);
  const std::lock_guard nodes(handling.mutex);
  if (handling.free_nodes == nullptr) handling.free_nodes = new std::vector<WatchedDirectory*>;
  WatchedDirectory* node = nullptr;
  if (!handling.free_nodes->empty()) {
    node = handling.free_nodes->back();
    handling.free_nodes->pop_back();
    node->path.store(path, std::memory_order_release);
  } else {
    node = new WatchedDirectory;  // never freed: the handler may be reading the list
    node->path.store(path, std::memory_order_relaxed);
    node->next = handling.watched.load(std::memory_order_relaxed);
    handling.watched.store(node, std::memory_order_release);
  }
  state_->nodes.push_back(node);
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

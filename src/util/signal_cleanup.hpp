#pragma once
// Ctrl-C, SIGTERM (what CI runners and `timeout` send) and SIGHUP end a process between any
// two instructions; the named temporaries of a write in progress would then stay in the
// user's tree, where `git status` lists them and `git add -A` commits them, until the next
// write into their directory. While a SignalCleanup lives, each of these signals whose action
// would end the process (a host that handles or ignores one, as the Python interpreter does
// Ctrl-C, keeps it) first removes this process's temporaries from the directories that
// cleanups watch, then ends the process as the signal would have. SIGKILL cannot be caught:
// what it leaves goes with the next write into the directory.
//
// Signal dispositions belong to the whole process, so this is the one piece of process-wide
// mutable state: the handlers are installed while at least one cleanup lives (in any thread)
// and the previous actions restored after the last one goes.

#include <filesystem>
#include <memory>
#include <type_traits>

#include "util/temporary_files.hpp"

namespace vell::util {

class SignalCleanup {
 public:
  /// Takes part in the handling for temporaries named after `writer` (this process).
  explicit SignalCleanup(const TemporaryWriter& writer);
  SignalCleanup(const SignalCleanup&) = delete;
  SignalCleanup& operator=(const SignalCleanup&) = delete;
  ~SignalCleanup();

  /// Has the handler look for this process's temporaries in `directory` while the cleanup
  /// lives; several threads may call it at once. Only the directory's absolute path is kept,
  /// no descriptor, so a batch may span any number of directories.
  void watch(const std::filesystem::path& directory);

  /// Runs `name`, which gives a temporary its name in a watched directory, so that a handler
  /// running meanwhile on another thread waits for it and then removes what it made. Returns
  /// false without running it once the process is ending.
  template <class Name>
  bool naming(Name&& name) {
    return naming_with(
        [](void* context) { (*static_cast<std::remove_reference_t<Name>*>(context))(); }, &name);
  }

 private:
  bool naming_with(void (*name)(void*), void* context);

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vell::util

// The exclusive lock on a directory: held for the object's life, excluding another holder in
// the same process as in another, and leaving nothing in the directory.

#include "util/directory_lock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "support/scratch_dir.hpp"
#include "util/file_descriptor.hpp"

namespace vell::util {
namespace {

using test_support::ScratchDir;

// Whether another holder could lock `directory` now, asked without waiting; an acquired test
// lock is let go at once.
bool lockable(const std::filesystem::path& directory) {
  // flock conflicts between open file descriptions, not between processes. Opening the directory
  // afresh therefore makes the probe a stranger even to a lock held by this same process.
  const FileDescriptor probe(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (probe.get() < 0) return false;
  if (::flock(probe.get(), LOCK_EX | LOCK_NB) == 0) return true;
  // Only EWOULDBLOCK means that someone else holds the lock; with another error the false returned
  // here would say nothing about a holder.
  EXPECT_EQ(errno, EWOULDBLOCK);
  return false;
}

TEST(DirectoryLock, HeldForTheObjectsLifeAndMovedWithIt) {
  const ScratchDir dir;
  {
    auto lock = DirectoryLock::acquire(dir.path());
    ASSERT_TRUE(lock) << lock.error().message;
    EXPECT_TRUE(lock->held());
    EXPECT_FALSE(lockable(dir.path()));

    // The lock has to pass over without a gap: the source stops reporting it, yet the directory
    // stays locked throughout.
    DirectoryLock moved = std::move(*lock);
    EXPECT_TRUE(moved.held());
    EXPECT_FALSE(lock->held());
    EXPECT_FALSE(lockable(dir.path()));

    moved = DirectoryLock{};
    EXPECT_FALSE(moved.held());
    EXPECT_TRUE(lockable(dir.path())) << "assigning over a lock lets it go";

    auto again = DirectoryLock::acquire(dir.path());
    ASSERT_TRUE(again);
    again->release();
    EXPECT_FALSE(again->held());
    EXPECT_TRUE(lockable(dir.path()));
    // A second release of a lock already let go has to be harmless.
    again->release();

    // Left held on purpose, so that the check after the closing brace sees the destructor let go;
    // the locks taken earlier in this scope are already released.
    auto scoped = DirectoryLock::acquire(dir.path());
    ASSERT_TRUE(scoped);
  }
  EXPECT_TRUE(lockable(dir.path())) << "gone with its scope";
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no lock file";
}

TEST(DirectoryLock, ASecondHolderInTheSameProcessWaitsForTheFirst) {
  const ScratchDir dir;
  auto first = DirectoryLock::acquire(dir.path());
  ASSERT_TRUE(first);
  std::atomic<bool> released{false};
  bool taken_after_release = false;
  std::thread second([&] {
    auto lock = DirectoryLock::acquire(dir.path());
    taken_after_release = lock && released.load();
  });
  // The flag must be set before the release. In the other order the second thread could take the
  // lock and still read false, failing the test by timing alone.
  released = true;
  first->release();
  second.join();
  EXPECT_TRUE(taken_after_release);
}

TEST(DirectoryLock, ALongWaitIsToldOnceOnTheWaitingThreadAndAShortOneNot) {
  using std::chrono::milliseconds;
  const ScratchDir dir;
  auto quick =
      DirectoryLock::acquire(dir.path(), [] { ADD_FAILURE() << "a free lock is no wait"; });
  ASSERT_TRUE(quick);
  // Without this release the next acquire would wait on the same thread for a lock that only this
  // thread can let go.
  quick->release();

  auto first = DirectoryLock::acquire(dir.path());
  ASSERT_TRUE(first);
  // Atomic because this thread polls it while the other still waits. The two plain flags are read
  // only after the join, which makes their writes visible.
  std::atomic<int> told{0};
  std::atomic<bool> released{false};
  bool taken_after_release = false;
  bool told_on_waiting_thread = false;
  std::thread second([&] {
    const std::thread::id waiting = std::this_thread::get_id();
    auto lock = DirectoryLock::acquire(
        dir.path(),
        [&] {
          told_on_waiting_thread = std::this_thread::get_id() == waiting;
          ++told;
        },
        milliseconds(20));
    taken_after_release = lock && lock->held() && released.load();
  });
  while (told == 0) std::this_thread::yield();
  // Told once however long the wait goes on after.
  std::this_thread::sleep_for(milliseconds(100));
  released = true;
  first->release();
  second.join();
  EXPECT_TRUE(taken_after_release);
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(told_on_waiting_thread);

  // A holder that lets go within the patience: nothing is told.
  auto holder = DirectoryLock::acquire(dir.path());
  ASSERT_TRUE(holder);
  // Set just before the third thread calls acquire, so the short sleep after it gives that thread
  // time to be really waiting. The patience of 60 seconds is far longer than that sleep, so a
  // notice would be wrong.
  std::atomic<bool> waiting{false};
  std::thread third([&] {
    waiting = true;
    auto lock = DirectoryLock::acquire(
        dir.path(), [] { ADD_FAILURE() << "told of a short wait"; }, milliseconds(60'000));
    EXPECT_TRUE(lock && lock->held());
  });
  while (!waiting) std::this_thread::yield();
  std::this_thread::sleep_for(milliseconds(20));
  holder->release();
  third.join();
}

TEST(DirectoryLock, ACancelEndsTheWaitAndTheNoticeStillComes) {
  using std::chrono::milliseconds;
  const ScratchDir dir;
  // The holder is another process, as a writer from outside would be.
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // The child opens the directory itself, so the lock belongs to its own file description. It
    // leaves by _exit, which runs no destructors and so keeps its copies of the test's objects
    // from cleaning up.
    const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  while (lockable(dir.path())) std::this_thread::yield();

  Cancel cancel;
  std::atomic<int> told{0};
  // Cancelling only after the notice fixes the order: the wait has outlasted its 20 milliseconds
  // and told once before it is ended.
  std::thread canceller([&] {
    while (told == 0) std::this_thread::yield();
    cancel.cancel();
  });
  auto lock = DirectoryLock::acquire(
      dir.path(), [&] { ++told; }, milliseconds(20), &cancel);
  canceller.join();
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().code, ECANCELED);
  EXPECT_EQ(lock.error().path, dir.path());
  EXPECT_EQ(told, 1);
  EXPECT_FALSE(lockable(dir.path())) << "the holder keeps it";

  // A wait that may be cancelled still takes the lock once the holder lets go.
  Cancel unused;
  // Killing the holder closes its descriptor, and the kernel drops the flock with it. This needs a
  // thread of its own, since acquire blocks the test's thread until then.
  std::thread release([&] {
    std::this_thread::sleep_for(milliseconds(50));
    ::kill(holder, SIGKILL);
  });
  auto taken = DirectoryLock::acquire(dir.path(), {}, milliseconds(60'000), &unused);
  release.join();
  ::waitpid(holder, nullptr, 0);
  ASSERT_TRUE(taken);
  EXPECT_TRUE(taken->held());
}

TEST(DirectoryLock, FailuresNameTheDirectory) {
  const ScratchDir dir;
  dir.write("file", "x");
  struct Case {
    std::filesystem::path path;
    int code;
  };
  for (const Case& c : {Case{dir / "missing", ENOENT}, Case{dir / "file", ENOTDIR}}) {
    auto lock = DirectoryLock::acquire(c.path);
    ASSERT_FALSE(lock) << c.path;
    EXPECT_EQ(lock.error().path, c.path);
    EXPECT_EQ(lock.error().code, c.code);
    EXPECT_FALSE(DirectoryLock::is_unsupported(lock.error()));
  }
  // These codes count as locking being unavailable there, unlike the missing path and the plain
  // file above, which are failures of the path itself.
  for (const int code : {ENOLCK, EOPNOTSUPP, EINVAL}) {
    EXPECT_TRUE(DirectoryLock::is_unsupported(file_error(dir.path(), code))) << code;
  }
}

}  // namespace
}  // namespace vell::util

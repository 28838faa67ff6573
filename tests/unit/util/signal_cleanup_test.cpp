#include "util/signal_cleanup.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "support/scratch_dir.hpp"
#include "util/atomic_file.hpp"
#include "util/temporary_files.hpp"

namespace vell::util {
namespace {

namespace fs = std::filesystem;
using test_support::read_text;

constexpr std::size_t kFiles = 300;  // far more than a batch keeps unnamed

class SignalCleanupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::size_t i = 0; i < kFiles; ++i) test_support::write_text(file(i), "old");
  }
  fs::path file(std::size_t i) const { return dir_ / ("REQ-" + std::to_string(i) + ".toml"); }
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_)) found.insert(entry.path().filename());
    return found;
  }
  std::set<std::string> item_names() const {
    std::set<std::string> expected;
    for (std::size_t i = 0; i < kFiles; ++i) expected.insert(file(i).filename());
    return expected;
  }
  // Every file old, or every file new.
  std::string common_text() const {
    const std::string first = read_text(file(0));
    for (std::size_t i = 1; i < kFiles; ++i) {
      if (read_text(file(i)) != first) return "<torn at " + std::to_string(i) + ">";
    }
    return first;
  }

  // Runs `body` in a child process after `prepare` set its signal actions; its wait status.
  static int in_child(const std::function<void()>& prepare, const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
      prepare();
      body();
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
  }

  // A batch that replaces every file, and `interrupt` called once every temporary has its
  // name, before the commit.
  std::function<void()> batch_interrupted_by(const std::function<void()>& interrupt) const {
    return [this, interrupt] {
      ReplaceBatch batch;
      for (std::size_t i = 0; i < kFiles; ++i) {
        if (!batch.add(file(i), "new")) ::_exit(3);
      }
      interrupt();
      if (!batch.commit()) ::_exit(4);
    };
  }

  const test_support::ScratchDir scratch_{"vell-signals-"};
  const fs::path dir_ = scratch_.path();
};

void default_actions() {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal_number, SIG_DFL);
}

// Each signal whose action would end the process removes the batch's temporaries first, and
// the process still ends by that signal, every file as it was.
TEST_F(SignalCleanupTest, AnEndingSignalRemovesTheTemporariesAndEndsTheProcessByIt) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    const int status =
        in_child(default_actions, batch_interrupted_by([&] { ::raise(signal_number); }));
    ASSERT_TRUE(WIFSIGNALED(status)) << signal_number << " status " << status;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(names(), item_names()) << signal_number;
    EXPECT_EQ(common_text(), "old");
  }
}

// The signal may come on any thread while other threads are naming temporaries: what they
// named goes too.
TEST_F(SignalCleanupTest, ASignalFromAnotherThreadWhileFilesAreAddedLeavesNoTemporary) {
  for (int round = 0; round < 10; ++round) {
    const int status = in_child(default_actions, [&] {
      ReplaceBatch batch;
      std::atomic<std::size_t> added{0};
      std::thread killer([&] {
        while (added.load() < 20 + static_cast<std::size_t>(round) * 25) std::this_thread::yield();
        ::kill(::getpid(), SIGTERM);
      });
      for (std::size_t i = 0; i < kFiles; ++i) {
        if (!batch.add(file(i), "new")) break;
        ++added;
      }
      (void)batch.commit();
      killer.join();
      // Not ended by the signal: as good as a failure here.
      ::_exit(5);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << " status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(names(), item_names()) << "round " << round;
    const std::string text = common_text();
    EXPECT_TRUE(text == "old" || text == "new") << text;
    for (std::size_t i = 0; i < kFiles; ++i) test_support::write_text(file(i), "old");
  }
}

// A signal the process ignores or handles itself (as the Python interpreter handles Ctrl-C)
// keeps its action: the batch goes on and lands, and the actions are the host's afterwards.
TEST_F(SignalCleanupTest, ASignalTheHostIgnoresOrHandlesKeepsItsAction) {
  static std::atomic<int> handled{0};
  const int status = in_child(
      [] {
        default_actions();
        ::signal(SIGINT, SIG_IGN);
        ::signal(SIGHUP, [](int) { ++handled; });
      },
      [&] {
        batch_interrupted_by([] {
          ::raise(SIGINT);
          ::raise(SIGHUP);
        })();
        if (handled.load() != 1) ::_exit(6);
        struct sigaction action {};
        ::sigaction(SIGINT, nullptr, &action);
        if (action.sa_handler != SIG_IGN) ::_exit(7);
        ::sigaction(SIGTERM, nullptr, &action);
        if (action.sa_handler != SIG_DFL) ::_exit(8);
      });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(names(), item_names());
  EXPECT_EQ(common_text(), "new");
}

// Another process's temporaries in the same folder are not the handler's to remove.
TEST_F(SignalCleanupTest, TheHandlerRemovesOnlyThisProcesssTemporaries) {
  const ThisWriter self = this_writer();
  TemporaryWriter other = self.writer;
  other.pid += 1;
  const std::string someone_elses = temporary_name(other, 1);
  test_support::write_text(dir_ / someone_elses, "theirs");
  const int status = in_child(default_actions, batch_interrupted_by([] { ::raise(SIGTERM); }));
  ASSERT_TRUE(WIFSIGNALED(status));
  std::set<std::string> expected = item_names();
  expected.insert(someone_elses);
  EXPECT_EQ(names(), expected);
}

// A batch over more folders than the process may have files open holds a few descriptors, not
// one per folder, and a signal still finds the temporaries in every folder.
TEST_F(SignalCleanupTest, ABatchOverMoreFoldersThanOpenFilesAllowedLandsAndASignalLeavesNothing) {
  constexpr std::size_t kFolders = 200;
  constexpr rlim_t kOpenFiles = 64;
  auto in_folder = [&](std::size_t i) {
    return dir_ / ("F" + std::to_string(i)) / ("REQ-" + std::to_string(i) + ".toml");
  };
  for (std::size_t i = 0; i < kFolders; ++i) {
    fs::create_directory(in_folder(i).parent_path());
    test_support::write_text(in_folder(i), "old");
  }
  auto limited = [] {
    default_actions();
    const rlimit limit{kOpenFiles, kOpenFiles};
    ::setrlimit(RLIMIT_NOFILE, &limit);
  };
  auto batch = [&](bool interrupted) {
    return [&, interrupted] {
      ReplaceBatch replaced;
      for (std::size_t i = 0; i < kFolders; ++i) {
        if (!replaced.add(in_folder(i), "new")) ::_exit(3);
      }
      if (interrupted) ::raise(SIGTERM);
      if (!replaced.commit()) ::_exit(4);
    };
  };
  auto folder_contents = [&] {
    std::set<std::string> found;
    for (std::size_t i = 0; i < kFolders; ++i) {
      for (const auto& entry : fs::directory_iterator(in_folder(i).parent_path())) {
        found.insert(entry.path().filename());
      }
    }
    return found;
  };
  std::set<std::string> expected;
  for (std::size_t i = 0; i < kFolders; ++i) expected.insert(in_folder(i).filename());

  const int signalled = in_child(limited, batch(true));
  ASSERT_TRUE(WIFSIGNALED(signalled)) << signalled;
  EXPECT_EQ(WTERMSIG(signalled), SIGTERM);
  EXPECT_EQ(folder_contents(), expected);
  EXPECT_EQ(read_text(in_folder(kFolders - 1)), "old");

  const int finished = in_child(limited, batch(false));
  ASSERT_TRUE(WIFEXITED(finished)) << finished;
  EXPECT_EQ(WEXITSTATUS(finished), 0);
  EXPECT_EQ(folder_contents(), expected);
  for (std::size_t i = 0; i < kFolders; ++i) EXPECT_EQ(read_text(in_folder(i)), "new") << i;
}

}  // namespace
}  // namespace vell::util

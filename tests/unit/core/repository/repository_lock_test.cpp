// The one lock on the `.vell` folder: loading a set for writing holds it from before the first
// file is read, the evidence writers take the same one, and a missing folder or a file system
// without locks holds nothing rather than failing the writer.

#include "core/repository/repository_lock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "repo_test_support.hpp"
#include "util/file_descriptor.hpp"

namespace vell::repository {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// Whether another writer could take the lock on `folder` now, asked without waiting.
bool lockable(const fs::path& folder) {
  const util::FileDescriptor probe(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return probe.get() >= 0 && ::flock(probe.get(), LOCK_EX | LOCK_NB) == 0;
}

TEST(RepositoryLock, LoadingForWritingHoldsTheLockOnTheVellFolder) {
  ScratchDir dir;
  dir.copy_golden("sample");
  const fs::path folder = dir.path() / ".vell";
  const auto entries = [&] {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<fs::path> before = entries();
  {
    auto loaded = load_for_writing(dir.path());
    ASSERT_TRUE(loaded) << loaded.error().message();
    EXPECT_FALSE(loaded->set.requirements.empty());
    EXPECT_FALSE(lockable(folder));

    // Another writer, on another thread of this process, waits for it and is told so once,
    // with the folder.
    std::atomic<bool> released{false};
    bool waited = false;
    std::vector<fs::path> told;
    std::thread other([&] {
      auto second = lock_repository(dir.path(), [&](const fs::path& waited_for) {
        told.push_back(waited_for);
        released = true;
      });
      waited = second && second->held() && released.load();
    });
    while (!released) std::this_thread::yield();
    loaded->lock.release();
    other.join();
    EXPECT_TRUE(waited);
    EXPECT_EQ(told, std::vector<fs::path>{folder});
  }
  EXPECT_TRUE(lockable(folder));
  EXPECT_EQ(entries(), before) << "no lock file";
}

TEST(RepositoryLock, NothingIsHeldWithoutAVellFolderAndLoadingFailsOnItsOwn) {
  ScratchDir dir;
  auto none = lock_repository(dir.path());
  ASSERT_TRUE(none) << "the writer reports the missing folder itself";
  EXPECT_FALSE(none->held());
  EXPECT_FALSE(fs::exists(dir.path() / ".vell"));

  auto loaded = load_for_writing(dir.path());
  ASSERT_FALSE(loaded);
  EXPECT_NE(loaded.error().message().find("config.toml"), std::string::npos)
      << loaded.error().message();
}

}  // namespace
}  // namespace vell::repository

#include "util/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "support/file_size_limit.hpp"
#include "support/scratch_dir.hpp"
#include "util/parallel_for.hpp"
#include "util/read_file.hpp"

namespace vell::util {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  std::string contents(const fs::path& path) {
    auto bytes = read_file(path);
    return bytes ? *bytes : "<error: " + bytes.error().message + ">";
  }
  std::size_t entry_count() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
  static mode_t mode_of(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
  }
  const test_support::ScratchDir scratch_{"vell-util-"};
  const fs::path dir_ = scratch_.path();
};

TEST_F(AtomicFileTest, OsErrorTextForm) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EEXIST), "File exists (os error 17)");
}

TEST_F(AtomicFileTest, ReplaceCreatesAndOverwritesWithoutLeftovers) {
  const fs::path file = dir_ / "evidence.toml";
  ASSERT_TRUE(replace_file_atomically(file, "first\n").has_value());
  EXPECT_EQ(contents(file), "first\n");
  const std::string big(200000, 'x');
  ASSERT_TRUE(replace_file_atomically(file, big).has_value());
  EXPECT_EQ(contents(file), big);
  ASSERT_TRUE(replace_file_atomically(file, "").has_value());
  EXPECT_EQ(contents(file), "");
  EXPECT_EQ(entry_count(), 1u);
}

TEST_F(AtomicFileTest, ReplaceKeepsTheExistingMode) {
  const fs::path file = dir_ / "script";
  ASSERT_TRUE(create_file_exclusively(file, "old").has_value());
  ASSERT_EQ(::chmod(file.c_str(), 0750), 0);
  ASSERT_TRUE(replace_file_atomically(file, "new").has_value());
  EXPECT_EQ(mode_of(file), 0750u);
  EXPECT_EQ(contents(file), "new");
}

TEST_F(AtomicFileTest, NewFilesGetDefaultModeLessUmask) {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  ASSERT_TRUE(replace_file_atomically(dir_ / "new.toml", "x").has_value());
  EXPECT_EQ(mode_of(dir_ / "new.toml"), 0644u & ~mask);
}

TEST_F(AtomicFileTest, CreatedFilesGetReadWriteForAllLessTheMask) {
  const mode_t saved = ::umask(022);
  for (const mode_t mask : std::initializer_list<mode_t>{022, 002, 077, 0}) {
    ::umask(mask);
    const fs::path file = dir_ / ("REQ-" + std::to_string(mask) + ".toml");
    ASSERT_TRUE(create_file_exclusively(file, "x").has_value());
    EXPECT_EQ(mode_of(file), 0666u & ~mask) << std::oct << mask;
  }
  ::umask(saved);
}

TEST_F(AtomicFileTest, ReplaceThroughSymlinkWritesTheTarget) {
  fs::create_directory(dir_ / "real");
  const fs::path target = dir_ / "real" / "file.toml";
  ASSERT_TRUE(create_file_exclusively(target, "old").has_value());
  fs::create_symlink("real/file.toml", dir_ / "link.toml");
  fs::create_symlink("link.toml", dir_ / "link2.toml");
  ASSERT_TRUE(replace_file_atomically(dir_ / "link2.toml", "new").has_value());
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.toml"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "link2.toml"));
  EXPECT_EQ(contents(target), "new");
}

TEST_F(AtomicFileTest, ReplaceFailureLeavesNoTemporaryFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
  const fs::path file = dir_ / "locked.toml";
  ASSERT_TRUE(create_file_exclusively(file, "keep").has_value());
  ASSERT_EQ(::chmod(dir_.c_str(), 0500), 0);
  const auto result = replace_file_atomically(file, "lost");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().path, file);
  EXPECT_EQ(result.error().message, "Permission denied (os error 13)");
  ::chmod(dir_.c_str(), 0700);
  EXPECT_EQ(contents(file), "keep");
  EXPECT_EQ(entry_count(), 1u);
}

TEST_F(AtomicFileTest, FailedRenameRemovesTheTemporaryFile) {
  fs::create_directory(dir_ / "occupied");
  ASSERT_TRUE(create_file_exclusively(dir_ / "occupied" / "inner", "x").has_value());
  const auto result = replace_file_atomically(dir_ / "occupied", "bytes");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().path, dir_ / "occupied");
  EXPECT_EQ(result.error().message, "Is a directory (os error 21)");
  EXPECT_EQ(entry_count(), 1u);
}

TEST_F(AtomicFileTest, ReplaceInMissingDirectoryFails) {
  const auto result = replace_file_atomically(dir_ / "no" / "file", "x");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, ENOENT);
}

TEST_F(AtomicFileTest, ABatchReplacesEveryFileOnCommitAndNothingWhenDropped) {
  for (const char* name : {"a.toml", "b.toml", "c.toml"}) {
    ASSERT_TRUE(create_file_exclusively(dir_ / name, "old").has_value());
  }
  {
    ReplaceBatch dropped;
    ASSERT_TRUE(dropped.add(dir_ / "a.toml", "new").has_value());
    ASSERT_TRUE(dropped.add(dir_ / "b.toml", "new").has_value());
  }
  EXPECT_EQ(contents(dir_ / "a.toml"), "old");
  EXPECT_EQ(entry_count(), 3u);

  ReplaceBatch batch;
  for (const char* name : {"a.toml", "b.toml", "c.toml"}) {
    ASSERT_TRUE(batch.add(dir_ / name, std::string("new ") + name).has_value());
  }
  ASSERT_TRUE(batch.commit().has_value());
  for (const char* name : {"a.toml", "b.toml", "c.toml"}) {
    EXPECT_EQ(contents(dir_ / name), std::string("new ") + name);
  }
  EXPECT_EQ(entry_count(), 3u);
}

// The batch holds each replaced file open across its rename; holding must neither read nor
// block, so a FIFO (whose opening for reading waits for a writer) and an unreadable file are
// replaced like any other.
TEST_F(AtomicFileTest, ABatchReplacesFilesItCouldNotRead) {
  ASSERT_EQ(::mkfifo((dir_ / "pipe.toml").c_str(), 0600), 0);
  ASSERT_TRUE(create_file_exclusively(dir_ / "locked.toml", "old").has_value());
  ASSERT_EQ(::chmod((dir_ / "locked.toml").c_str(), 0), 0);
  ReplaceBatch batch;
  ASSERT_TRUE(batch.add(dir_ / "pipe.toml", "new pipe").has_value());
  ASSERT_TRUE(batch.add(dir_ / "locked.toml", "new locked").has_value());
  ASSERT_TRUE(batch.commit().has_value());
  ::chmod((dir_ / "locked.toml").c_str(), 0600);
  EXPECT_EQ(contents(dir_ / "pipe.toml"), "new pipe");
  EXPECT_EQ(contents(dir_ / "locked.toml"), "new locked");
  EXPECT_EQ(entry_count(), 2u);
}

TEST_F(AtomicFileTest, ABatchFilledByPlaceFromSeveralThreadsSkipsEmptyPlaces) {
  constexpr std::size_t kFiles = 300;
  for (std::size_t i = 0; i < kFiles; ++i) {
    ASSERT_TRUE(create_file_exclusively(dir_ / std::to_string(i), "old").has_value());
  }
  ReplaceBatch batch;
  const std::size_t first = batch.reserve_places(kFiles);
  std::atomic<int> failures{0};
  // Every third place stays empty: that file must keep its bytes.
  parallel_for(kFiles, 4, [&](std::size_t i) {
    if (i % 3 == 0) return;
    if (!batch.add_at(first + i, dir_ / std::to_string(i), "new " + std::to_string(i))) ++failures;
  });
  ASSERT_EQ(failures, 0);
  ASSERT_TRUE(batch.commit().has_value());
  for (std::size_t i = 0; i < kFiles; ++i) {
    EXPECT_EQ(contents(dir_ / std::to_string(i)), i % 3 == 0 ? "old" : "new " + std::to_string(i));
  }
  EXPECT_EQ(entry_count(), kFiles);
}

TEST_F(AtomicFileTest, AFailedRenameInABatchNamesThatFileAndLeavesEveryFileOldOrNew) {
  constexpr std::size_t kFiles = 600;
  auto batch = std::make_unique<ReplaceBatch>();
  for (std::size_t i = 0; i < kFiles; ++i) {
    const fs::path file = dir_ / std::to_string(i);
    ASSERT_TRUE(create_file_exclusively(file, "old").has_value());
    ASSERT_TRUE(batch->add(file, "new").has_value());
  }
  // A directory where a file was cannot be renamed over.
  fs::remove(dir_ / "400");
  fs::create_directory(dir_ / "400");
  {
    const auto result = batch->commit();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().path, dir_ / "400");
    EXPECT_EQ(result.error().code, EISDIR);
  }
  for (std::size_t i = 0; i < kFiles; ++i) {
    if (i == 400) continue;
    const std::string text = contents(dir_ / std::to_string(i));
    EXPECT_TRUE(text == "old" || text == "new") << i << ": " << text;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "400"), fs::directory_iterator()), 0);
  batch.reset();  // the temporaries not renamed go with the batch
  EXPECT_EQ(entry_count(), kFiles);
}

TEST_F(AtomicFileTest, CreateExclusivelyRefusesExistingFiles) {
  const fs::path file = dir_ / "REQ-1.toml";
  ASSERT_TRUE(create_file_exclusively(file, "one").has_value());
  const auto again = create_file_exclusively(file, "two");
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().message, "File exists (os error 17)");
  EXPECT_EQ(contents(file), "one");
}

using test_support::FileSizeLimit;

TEST_F(AtomicFileTest, CreateExclusivelyRemovesAHalfWrittenFile) {
  const fs::path file = dir_ / "half.toml";
  {
    FileSizeLimit limit(16);
    const auto result = create_file_exclusively(file, std::string(100, 'x'));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "File too large (os error 27)");
  }
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(create_file_exclusively(file, "retry").has_value());
}

TEST_F(AtomicFileTest, ReplaceWriteFailureKeepsTheOldFile) {
  const fs::path file = dir_ / "evidence.toml";
  ASSERT_TRUE(create_file_exclusively(file, "old").has_value());
  {
    FileSizeLimit limit(16);
    const auto result = replace_file_atomically(file, std::string(100, 'x'));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, EFBIG);
  }
  EXPECT_EQ(contents(file), "old");
  EXPECT_EQ(entry_count(), 1u);
}

}  // namespace
}  // namespace vell::util

#include "util/atomic_file.hpp"

#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/file_size_limit.hpp"
#include "support/scratch_dir.hpp"
#include "util/parallel_for.hpp"
#include "util/read_file.hpp"
#include "util/temporary_files.hpp"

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
  std::set<std::string> names() {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_)) found.insert(entry.path().filename());
    return found;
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

// A new file gets the writer's group, which a write in place would not give the file: a
// replaced file takes the old one's group where the writer may give it (root, a member of the
// group), and is written in place otherwise. Mode bits the group change would clear stay (a
// write in place by one outside the group loses the set-group-ID bit, as any tool's does).
TEST_F(AtomicFileTest, AReplacedFileKeepsItsGroupOrIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files away and change user";
  constexpr uid_t kNobody = 65534;
  constexpr gid_t kUsers = 100;
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  struct Case {
    std::string name;
    uid_t user;                 // the writer, and the file's owner
    std::vector<gid_t> groups;  // the writer's other groups
    mode_t mode;
    bool replaced;  // else written in place
  };
  const std::vector<Case> cases = {
      {"root", 0, {}, 02664, true},
      {"a member of the group", kNobody, {kUsers}, 02664, true},
      {"not in the group", kNobody, {}, 0664, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_ / (c.name + ".toml");
    ASSERT_TRUE(create_file_exclusively(file, "old").has_value());
    ASSERT_EQ(::chown(file.c_str(), c.user, kUsers), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    const pid_t child = ::fork();
    if (child == 0) {
      if (c.user != 0 && (::setgroups(c.groups.size(), c.groups.data()) != 0 ||
                          ::setgid(kNobody) != 0 || ::setuid(c.user) != 0)) {
        ::_exit(2);
      }
      ::_exit(replace_file_atomically(file, "new").has_value() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(contents(file), "new");
    EXPECT_EQ(after.st_gid, kUsers);
    EXPECT_EQ(after.st_uid, c.user);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(after.st_ino != before.st_ino, c.replaced);
  }
  EXPECT_EQ(entry_count(), cases.size());  // no temporary left
}

// Every way a file comes into being gives it what any tool's new file gets, and every way of
// replacing one keeps its mode, whatever the mask.
TEST_F(AtomicFileTest, NewFilesGetReadWriteForAllLessTheMaskAndReplacedOnesKeepTheirMode) {
  using Write = std::function<Expected<void, FileError>(const fs::path&)>;
  const std::vector<std::pair<std::string, Write>> ways = {
      {"replace", [](const fs::path& path) { return replace_file_atomically(path, "new"); }},
      {"batch",
       [](const fs::path& path) {
         ReplaceBatch batch;
         if (auto added = batch.add(path, "new"); !added) return added;
         if (auto committed = batch.commit(); !committed) return Expected<void, FileError>(unexpected(committed.error()));
         return Expected<void, FileError>();
       }},
      {"whole", [](const fs::path& path) { return write_whole_file(path, "new"); }},
  };
  const mode_t saved = ::umask(022);
  for (const mode_t mask : {mode_t{027}, mode_t{0}, mode_t{022}}) {
    ::umask(mask);
    const std::string suffix = std::to_string(mask);
    for (const auto& [way, write] : ways) {
      const fs::path fresh = dir_ / (way + "-new-" + suffix);
      ASSERT_TRUE(write(fresh).has_value()) << way;
      EXPECT_EQ(mode_of(fresh), 0666u & ~mask) << way << " " << std::oct << mask;
      // A dangling link gets its target made.
      const fs::path link = dir_ / (way + "-link-" + suffix);
      fs::create_symlink(way + "-target-" + suffix, link);
      ASSERT_TRUE(write(link).has_value()) << way;
      EXPECT_TRUE(fs::is_symlink(link));
      EXPECT_EQ(mode_of(dir_ / (way + "-target-" + suffix)), 0666u & ~mask) << way;
      const fs::path kept = dir_ / (way + "-kept-" + suffix);
      ASSERT_TRUE(create_file_exclusively(kept, "old").has_value());
      ASSERT_EQ(::chmod(kept.c_str(), 0751), 0);
      ASSERT_TRUE(write(kept).has_value()) << way;
      EXPECT_EQ(mode_of(kept), 0751u) << way << " " << std::oct << mask;
      EXPECT_EQ(contents(kept), "new");
    }
  }
  ::umask(saved);
  EXPECT_EQ(entry_count(), 3u * ways.size() * 4u);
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

// A file that changed after the reading its new bytes were made from stays as it is, and the
// batch names it; the files that did not change still land. A change the stamp cannot show
// (the same size in the same clock tick) is told by the bytes.
TEST_F(AtomicFileTest, ABatchLeavesAFileChangedSinceItsReadingAndReplacesTheOthers) {
  const std::string old_text = "statement = \"old\"\n";
  const ReadingProof by_bytes = proof_of_reading(StampedText{old_text, std::nullopt});
  struct Case {
    std::string name;
    bool by_stamp;  // else by the bytes read
    std::function<void(const fs::path&)> meanwhile;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"untouched, by stamp", true, [](const fs::path&) {}, false},
      {"untouched, by bytes", false, [](const fs::path&) {}, false},
      {"appended to, by stamp", true,
       [](const fs::path& path) { test_support::write_text(path, "statement = \"old\"\n#\n"); },
       true},
      {"same size in place, by bytes", false,
       [](const fs::path& path) { test_support::write_text(path, "statement = \"new\"\n"); },
       true},
      {"renamed over with the same bytes, by stamp", true,
       [&](const fs::path& path) {
         test_support::write_text(path.string() + ".swp", old_text);
         fs::rename(path.string() + ".swp", path);
       },
       true},
      {"removed, by bytes", false, [](const fs::path& path) { fs::remove(path); }, true},
  };
  ReplaceBatch batch;
  std::vector<fs::path> expected_kept;
  for (const Case& c : cases) {
    const fs::path path = dir_ / c.name;
    test_support::write_text(path, old_text);
    ReadingProof read = by_bytes;
    if (c.by_stamp) read = ReadingProof{file_stamp(path), {}};
    ASSERT_TRUE(batch.add(path, "edited\n", read).has_value()) << c.name;
    if (c.kept) expected_kept.push_back(path);
  }
  for (const Case& c : cases) c.meanwhile(dir_ / c.name);
  std::map<std::string, std::string> before;
  for (const Case& c : cases) {
    if (fs::exists(dir_ / c.name)) before[c.name] = contents(dir_ / c.name);
  }
  auto committed = batch.commit();
  ASSERT_TRUE(committed.has_value()) << committed.error().message;
  EXPECT_EQ(*committed, expected_kept);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.kept) {
      EXPECT_EQ(contents(dir_ / c.name), "edited\n");
    } else if (before.contains(c.name)) {
      EXPECT_EQ(contents(dir_ / c.name), before[c.name]);
    } else {
      EXPECT_FALSE(fs::exists(dir_ / c.name));
    }
  }
  EXPECT_EQ(entry_count(), cases.size() - 1);  // no temporary, the removed file not made again

  const fs::path single = dir_ / "single";
  test_support::write_text(single, old_text);
  test_support::write_text(single, "statement = \"new\"\n");
  auto replaced = replace_file_atomically(single, "edited\n", by_bytes);
  ASSERT_TRUE(replaced.has_value());
  EXPECT_FALSE(*replaced);
  EXPECT_EQ(contents(single), "statement = \"new\"\n");
}

// A file with a second name is written in place, as any other tool would write it: both
// names show the new bytes, whichever way the file is written.
TEST_F(AtomicFileTest, AHardLinkedFileIsWrittenInPlaceAndKeepsItsLinks) {
  const fs::path file = dir_ / "hook";
  const fs::path other = dir_ / "hook.link";
  ASSERT_TRUE(create_file_exclusively(file, "old").has_value());
  fs::create_hard_link(file, other);
  ::chmod(file.c_str(), 0751);
  ASSERT_TRUE(write_whole_file(file, "whole").has_value());
  EXPECT_EQ(contents(other), "whole");
  ReplaceBatch batch;
  ASSERT_TRUE(batch.add(file, "batch").has_value());
  ASSERT_TRUE(batch.commit().has_value());
  EXPECT_EQ(contents(other), "batch");
  EXPECT_EQ(fs::hard_link_count(file), 2u);
  EXPECT_EQ(mode_of(file), 0751u);
  EXPECT_EQ(names(), (std::set<std::string>{"hook", "hook.link"}));
}

// A POSIX access control list in the kernel's form: a version, then sorted entries of tag,
// permissions and id (user::, user:<id>:, group::, mask::, other::).
std::string access_acl(std::uint32_t user, std::uint16_t user_permissions) {
  std::string bytes;
  auto put = [&bytes](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  };
  constexpr std::uint32_t kNoId = 0xffffffff;
  put(2, 4);
  const std::vector<std::pair<std::uint16_t, std::uint32_t>> tags = {
      {0x01, kNoId}, {0x02, user}, {0x04, kNoId}, {0x10, kNoId}, {0x20, kNoId}};
  for (const auto& [tag, id] : tags) {
    put(tag, 2);
    put(tag == 0x02 || tag == 0x10 || tag == 0x01 ? user_permissions : 4, 2);
    put(id, 4);
  }
  return bytes;
}

std::optional<std::string> acl_of(const fs::path& path, const char* name) {
  std::string value(256, '\0');
  const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
  if (size < 0) return std::nullopt;
  value.resize(static_cast<std::size_t>(size));
  return value;
}

// A replacement is a new file, which would have no list of its own but its folder's default:
// each replaced file keeps exactly the list it had, whether its new bytes waited unnamed or
// named (a batch keeps only its first few unnamed), so that a user the list lets write the
// file still may, and a file without one gains none.
TEST_F(AtomicFileTest, AReplacedFileKeepsItsAccessControlListAndGainsNoneFromItsFolder) {
  constexpr const char* kAccess = "system.posix_acl_access";
  constexpr const char* kDefault = "system.posix_acl_default";
  const std::string folder_default = access_acl(4321, 6);
  if (::setxattr(dir_.c_str(), kDefault, folder_default.data(), folder_default.size(), 0) != 0) {
    GTEST_SKIP() << "this file system keeps no access control lists: " << std::strerror(errno);
  }
  const std::string own = access_acl(1234, 6);
  struct File {
    fs::path path;
    bool listed;
    ino_t inode = 0;
  };
  std::vector<File> files;
  for (int i = 0; i < 80; ++i) {
    File file{dir_ / ("REQ-" + std::to_string(i) + ".toml"), i % 2 == 0};
    ASSERT_TRUE(create_file_exclusively(file.path, "old").has_value());
    ASSERT_TRUE(acl_of(file.path, kAccess).has_value()) << "inherited from the folder";
    if (file.listed) {
      ASSERT_EQ(::setxattr(file.path.c_str(), kAccess, own.data(), own.size(), 0), 0);
    } else {
      ASSERT_EQ(::removexattr(file.path.c_str(), kAccess), 0);
      ASSERT_EQ(::chmod(file.path.c_str(), 0640), 0);
    }
    struct stat info {};
    ASSERT_EQ(::stat(file.path.c_str(), &info), 0);
    file.inode = info.st_ino;
    files.push_back(std::move(file));
  }
  std::vector<std::optional<std::string>> before;
  std::vector<mode_t> modes;
  for (const File& file : files) {
    before.push_back(acl_of(file.path, kAccess));
    modes.push_back(mode_of(file.path));
  }
  ReplaceBatch batch;
  for (const File& file : files) ASSERT_TRUE(batch.add(file.path, "new").has_value());
  ASSERT_TRUE(batch.commit().has_value());
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].path.filename().string());
    struct stat info {};
    ASSERT_EQ(::stat(files[i].path.c_str(), &info), 0);
    EXPECT_NE(info.st_ino, files[i].inode) << "replaced, not written in place";
    EXPECT_EQ(acl_of(files[i].path, kAccess), before[i]);
    EXPECT_EQ(before[i].has_value(), files[i].listed);
    EXPECT_EQ(mode_of(files[i].path), modes[i]);
  }
  for (const std::size_t i : {std::size_t{0}, std::size_t{1}}) {
    ASSERT_TRUE(replace_file_atomically(files[i].path, "alone").has_value());
    EXPECT_EQ(contents(files[i].path), "alone");
    EXPECT_EQ(acl_of(files[i].path, kAccess), before[i]);
  }
  EXPECT_EQ(entry_count(), files.size());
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

// Runs `write` in a child process that dies by SIGXFSZ, as a kill would end it, as soon as a
// file it writes grows past `limit` bytes; true when it died that way. The child may hold only
// 64 descriptors, far fewer than the files a large batch writes.
bool killed_while_writing(const std::function<void()>& write, rlim_t limit) {
  const pid_t child = ::fork();
  if (child == 0) {
    rlimit limits{};
    ::getrlimit(RLIMIT_NOFILE, &limits);
    limits.rlim_cur = 64;
    ::setrlimit(RLIMIT_NOFILE, &limits);
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::getrlimit(RLIMIT_FSIZE, &limits);
    limits.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &limits);
    ::signal(SIGXFSZ, SIG_DFL);
    write();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

TEST_F(AtomicFileTest, AWriterKilledWhileWritingLeavesFilesWholeAndNothingAfterTheNextWrite) {
  constexpr std::size_t kFiles = 200;
  const std::string big(4096, 'x');
  ASSERT_TRUE(create_file_exclusively(dir_ / "kept.toml", "old").has_value());
  std::set<std::string> expected = {"kept.toml", "next.toml"};
  for (std::size_t i = 0; i < kFiles; ++i) {
    const std::string name = "f" + std::to_string(i) + ".toml";
    ASSERT_TRUE(create_file_exclusively(dir_ / name, "old").has_value());
    expected.insert(name);
  }
  const std::vector<std::pair<std::string, std::function<void()>>> writes = {
      {"a new file", [&] { (void)create_file_exclusively(dir_ / "new.toml", big); }},
      {"a replacement", [&] { (void)replace_file_atomically(dir_ / "kept.toml", big); }},
      // Killed at its last file, when most of the others already have their temporary names.
      {"a batch",
       [&] {
         ReplaceBatch batch;
         for (std::size_t i = 0; i < kFiles; ++i) {
           if (!batch.add(dir_ / ("f" + std::to_string(i) + ".toml"), "new")) return;
         }
         (void)batch.add(dir_ / "kept.toml", big);
       }},
  };
  for (const auto& [what, write] : writes) {
    ASSERT_TRUE(killed_while_writing(write, 1024)) << what;
    EXPECT_EQ(contents(dir_ / "kept.toml"), "old") << what;
    EXPECT_FALSE(fs::exists(dir_ / "new.toml")) << what;
    for (std::size_t i = 0; i < kFiles; ++i) {
      EXPECT_EQ(contents(dir_ / ("f" + std::to_string(i) + ".toml")), "old") << what;
    }
    // Anything else is hidden and no item file.
    for (const std::string& name : names()) {
      if (expected.count(name) != 0) continue;
      EXPECT_TRUE(name.front() == '.' && !name.ends_with(".toml")) << what << ": " << name;
    }
    ASSERT_TRUE(replace_file_atomically(dir_ / "next.toml", "next").has_value());
    EXPECT_EQ(names(), expected) << what;
  }
}

// A temporary's name says which process made it: the next write removes those of a process
// that has ended (killed, or of an earlier boot of this machine), and nothing a running
// process (this one included) is writing, nothing made on another machine or in another pid
// namespace, and nothing this helper did not name.
TEST_F(AtomicFileTest, TheNextWriteRemovesOnlyTheTemporariesOfWritersThatHaveEnded) {
  constexpr std::size_t kFiles = 40;
  auto file = [&](std::size_t i) { return dir_ / ("b" + std::to_string(i) + ".toml"); };
  for (std::size_t i = 0; i < kFiles; ++i) {
    ASSERT_TRUE(create_file_exclusively(file(i), "old").has_value());
  }
  ASSERT_TRUE(killed_while_writing(
      [&] {
        ReplaceBatch batch;
        for (std::size_t i = 0; i < kFiles; ++i) (void)batch.add(file(i), "dead");
        (void)batch.add(file(0), std::string(4096, 'x'));
      },
      1024));
  std::vector<std::string> dead;
  for (const std::string& name : names()) {
    if (name.front() == '.') dead.push_back(name);
  }
  ASSERT_FALSE(dead.empty());
  const auto dead_writer = writer_of(dead.front());
  ASSERT_TRUE(dead_writer.has_value()) << dead.front();
  const ThisWriter self = this_writer();
  ASSERT_TRUE(self.known);
  EXPECT_EQ(dead_writer->host, self.writer.host);
  EXPECT_EQ(dead_writer->boot, self.writer.boot);

  auto named = [](TemporaryWriter writer, auto&& change) {
    change(writer);
    return temporary_name(writer, 7);
  };
  const std::string dead_prefix = temporary_prefix(*dead_writer);
  const std::vector<std::string> kept_apart = {
      named(*dead_writer, [](TemporaryWriter& w) { w.host ^= 1; }),  // another machine
      ".b1.toml.tmp12345-0",
      dead_prefix + "x.tmp",
      ".b2.toml" + dead_prefix + "1.tmp",
  };
  for (const std::string& name : kept_apart) {
    ASSERT_TRUE(create_file_exclusively(dir_ / name, "someone else's").has_value()) << name;
  }
  fs::create_directory(dir_ / (dead_prefix + "fffff.tmp"));
  const std::vector<std::string> ended = {
      // This process's pid with another start time: a process that reused the pid of one
      // that ended.
      named(self.writer, [](TemporaryWriter& w) { w.start += 1; }),
      // This machine before a power cut, whose writer may have had any pid, this one's too.
      named(self.writer, [](TemporaryWriter& w) { w.boot ^= 1; }),
      named(*dead_writer, [](TemporaryWriter& w) { w.boot ^= 0x8000; }),
  };
  for (const std::string& name : ended) {
    ASSERT_TRUE(create_file_exclusively(dir_ / name, "dead").has_value()) << name;
  }

  ReplaceBatch live;
  for (std::size_t i = 0; i < kFiles; ++i) ASSERT_TRUE(live.add(file(i), "live").has_value());
  const std::set<std::string> before = names();
  ASSERT_TRUE(replace_file_atomically(dir_ / "next.toml", "next").has_value());
  std::set<std::string> expected = before;
  for (const std::string& name : dead) expected.erase(name);
  for (const std::string& name : ended) expected.erase(name);
  expected.insert("next.toml");
  EXPECT_EQ(names(), expected);

  ASSERT_TRUE(live.commit().has_value());
  for (std::size_t i = 0; i < kFiles; ++i) EXPECT_EQ(contents(file(i)), "live");
}

// What the system says of a writer's process decides, and only a process the system says is
// gone, or that is another process under a reused pid, counts as ended.
TEST(TemporaryWriterTest, AWriterHasEndedOnlyWhenTheSystemSaysSo) {
  const TemporaryWriter self{0x1234abcdU, 0x0042, 100, 5000};
  const TemporaryWriter other{0x1234abcdU, 0x0042, 200, 7000};
  struct Case {
    const char* what;
    TemporaryWriter writer;
    ProcessFacts facts;
    bool ended;
  };
  const Case cases[] = {
      {"this process", self, {true, 5000}, false},
      {"a running process", other, {true, 7000}, false},
      {"a process whose /proc entry is hidden", other, {true, std::nullopt}, false},
      {"a process the system will not describe", other, {std::nullopt, std::nullopt}, false},
      {"a pid that names no process", other, {false, std::nullopt}, true},
      {"a pid reused by a later process", other, {true, 9000}, true},
      {"this pid at another start", {self.host, self.boot, 100, 4000}, {true, 5000}, true},
      {"an earlier boot of this machine", {self.host, 0x0041, 200, 7000}, {}, true},
      {"an earlier boot, this pid", {self.host, 0x0041, 100, 5000}, {}, true},
      {"another machine or namespace", {0x1234abceU, 0x0042, 200, 7000}, {false, {}}, false},
      {"another machine's earlier boot", {0x1234abceU, 0x0041, 200, 7000}, {false, {}}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(writer_has_ended(c.writer, self, c.facts), c.ended) << c.what;
  }
}

TEST(TemporaryWriterTest, NamesSayWhoWroteThemAndNothingElseReadsAsOne) {
  const TemporaryWriter writer{0x00ab12cdU, 0x0f00, 0x1c2d3, 0x7777aa};
  const std::string name = temporary_name(writer, 0x2a);
  EXPECT_EQ(name, ".vell-00ab12cd0f001c2d3-7777aa-2a.tmp");
  EXPECT_TRUE(name.starts_with(temporary_prefix(writer)));
  EXPECT_EQ(writer_of(name), writer);
  for (const char* other :
       {".vell-00ab12cd0f00-7777aa-2a.tmp", ".vell-00ab12cd0f001c2d3-7777aa.tmp",
        ".vell-00AB12CD0f001c2d3-7777aa-2a.tmp", "vell-00ab12cd0f001c2d3-1-2.tmp",
        ".vell-00ab12cd0f001c2d3-7777aa-2a.toml", ".vell-00ab12cd0f001c2d3--2a.tmp"}) {
    EXPECT_FALSE(writer_of(other).has_value()) << other;
  }
}

// Another user's writer under a /proc mounted with hidepid: the sweeping process cannot read
// its entry and may not signal it, but the system says it exists, so its temporary stays.
TEST_F(AtomicFileTest, TheSweepKeepsTheTemporaryOfAWriterItMayNotSee) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount /proc and change user";
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  const fs::path file = dir_ / "REQ-1.toml";
  ASSERT_TRUE(create_file_exclusively(file, "old").has_value());
  const ThisWriter self = this_writer();
  ASSERT_TRUE(self.known);
  // This process, alive, as the writer of a temporary in the folder.
  const std::string live = temporary_name(self.writer, 0xbeef);
  ASSERT_TRUE(create_file_exclusively(dir_ / live, "mine").has_value());

  const pid_t child = ::fork();
  if (child == 0) {
    // 2: could not set up the hidden /proc (the test is skipped); 0 or 1: the sweep ran.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("proc", "/proc", "proc", 0, "hidepid=2") != 0 || ::setgid(65534) != 0 ||
        ::setuid(65534) != 0) {
      ::_exit(2);
    }
    const std::string own_entry = "/proc/" + std::to_string(self.writer.pid);
    if (::access(own_entry.c_str(), F_OK) == 0) ::_exit(2);
    ::_exit(replace_file_atomically(dir_ / "next.toml", "next").has_value() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot mount a /proc with hidepid here";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(contents(dir_ / "next.toml"), "next");
  EXPECT_EQ(contents(dir_ / live), "mine");
}

// Where the file system has no unnamed files, a new file is written under a temporary name and
// put in place whole: killed while writing, the writer leaves nothing under the file's name,
// the next write removes its temporary, and a later creation of that name succeeds.
TEST_F(AtomicFileTest, WithoutUnnamedFilesANewFileKilledWhileWrittenLeavesNothingUnderItsName) {
  const fs::path file = dir_ / "REQ-SYS-0001.toml";
  ASSERT_TRUE(killed_while_writing(
      [&] { (void)detail::create_file_through_named_temporary(file, std::string(8192, 'x')); },
      1024));
  EXPECT_FALSE(fs::exists(file));
  for (const std::string& name : names()) {
    EXPECT_TRUE(name.front() == '.' && name.ends_with(".tmp")) << name;
  }
  ASSERT_TRUE(detail::create_file_through_named_temporary(file, "whole").has_value());
  EXPECT_EQ(contents(file), "whole");
  EXPECT_EQ(names(), std::set<std::string>{"REQ-SYS-0001.toml"});
  const auto again = detail::create_file_through_named_temporary(file, "second");
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().message, "File exists (os error 17)");
  EXPECT_EQ(contents(file), "whole");
  EXPECT_EQ(names(), std::set<std::string>{"REQ-SYS-0001.toml"});
}

}  // namespace
}  // namespace vell::util

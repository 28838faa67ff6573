// The directory walker: its order, links and loops, pruning and stopping, and failures.

#include "util/directory_walk.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.hpp"

namespace vell::util {
namespace {

namespace fs = std::filesystem;
using test_support::ScratchDir;

const char* type_name(EntryType type) {
  switch (type) {
    case EntryType::File:
      return "file";
    case EntryType::Directory:
      return "dir";
    case EntryType::Symlink:
      return "link";
    case EntryType::Other:
      return "other";
  }
  return "?";
}

// Records every hook call as one line, paths relative to the walked root.
class Recorder : public WalkVisitor {
 public:
  explicit Recorder(const fs::path& root) : root_(root) {}
  WalkStep visit(const WalkEntry& entry) override {
    log.push_back(rel(entry.path) + " " + type_name(entry.type) + (entry.is_link ? " @" : ""));
    const auto pruned = std::find(prune.begin(), prune.end(), rel(entry.path));
    if (pruned != prune.end()) return WalkStep::Prune;
    return rel(entry.path) == stop_at ? WalkStep::Stop : WalkStep::Continue;
  }
  void enter_directory(const fs::path& dir) override { log.push_back("enter " + rel(dir)); }
  void leave_directory(const fs::path& dir) override { log.push_back("leave " + rel(dir)); }
  WalkStep failed(const WalkError& error) override {
    log.push_back("failed " + rel(error.error.path));
    return skip_failures ? WalkStep::Continue : WalkStep::Stop;
  }

  std::vector<std::string> log;
  std::vector<std::string> prune;
  std::string stop_at;
  bool skip_failures = false;

 private:
  std::string rel(const fs::path& path) const { return path.lexically_relative(root_).string(); }
  fs::path root_;
};

std::vector<std::string> visited(const fs::path& root, WalkOptions options = {}) {
  std::vector<std::string> paths;
  auto walked = walk_directory(
      root,
      [&](const WalkEntry& entry) {
        paths.push_back(entry.path.lexically_relative(root).string() + " " + type_name(entry.type) +
                        (entry.is_link ? " @" : ""));
        return WalkStep::Continue;
      },
      options);
  EXPECT_TRUE(walked.has_value()) << (walked ? "" : walked.error().error.message);
  return paths;
}

TEST(DirectoryWalk, YieldsEveryEntryDepthFirstInComponentOrder) {
  ScratchDir dir;
  for (const char* name : {"a-b", "a/b", "a/c/d", "B", ".hidden/x", "\xC3\xA9"})
    dir.write(name, "");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(visited(dir.path()),
            (std::vector<std::string>{".hidden dir", ".hidden/x file", "B file", "a dir",
                                      "a/b file", "a/c dir", "a/c/d file", "a-b file", "fifo other",
                                      "\xC3\xA9 file"}));
}

TEST(DirectoryWalk, LinksAreFollowedOrYieldedAsLinks) {
  ScratchDir dir;
  dir.write("real/REQ-1", "");
  fs::create_directory_symlink(dir / "real", dir / "via-link");
  fs::create_symlink(dir / "real/REQ-1", dir / "file-link");
  fs::create_symlink(dir / "missing", dir / "dangling");
  // A directory reached under two names is walked under both: neither hides the other.
  EXPECT_EQ(visited(dir.path()),
            (std::vector<std::string>{"dangling link @", "file-link file @", "real dir",
                                      "real/REQ-1 file", "via-link dir @", "via-link/REQ-1 file"}));
  EXPECT_EQ(visited(dir.path(), WalkOptions{.follow_links = false}),
            (std::vector<std::string>{"dangling link @", "file-link link @", "real dir",
                                      "real/REQ-1 file", "via-link link @"}));
}

TEST(DirectoryWalk, LinkBackToADirectoryOnTheDescentIsNotEntered) {
  ScratchDir dir;
  dir.write("top/inner/file", "");
  fs::create_directory_symlink(dir / "top", dir / "top/inner/up");
  fs::create_directory_symlink(dir.path(), dir / "top/root");
  Recorder recorder(dir.path());
  ASSERT_TRUE(walk_directory(dir.path(), recorder).has_value());
  EXPECT_EQ(recorder.log, (std::vector<std::string>{
                              "enter .", "top dir", "enter top", "top/inner dir", "enter top/inner",
                              "top/inner/file file", "top/inner/up dir @", "leave top/inner",
                              "top/root dir @", "leave top", "leave ."}));
}

TEST(DirectoryWalk, PruneSkipsADirectoryAndStopEndsTheWalk) {
  ScratchDir dir;
  for (const char* name : {"a/1", "b/2", "c/3"}) dir.write(name, "");
  Recorder recorder(dir.path());
  recorder.prune = {"a"};
  recorder.stop_at = "b/2";
  ASSERT_TRUE(walk_directory(dir.path(), recorder).has_value());
  EXPECT_EQ(recorder.log,
            (std::vector<std::string>{"enter .", "a dir", "b dir", "enter b", "b/2 file"}));
}

TEST(DirectoryWalk, MissingRootIsAnOpenErrorThatTheVisitorMaySkip) {
  ScratchDir dir;
  Recorder recorder(dir.path());
  auto walked = walk_directory(dir / "absent", recorder);
  ASSERT_FALSE(walked.has_value());
  EXPECT_EQ(walked.error().kind, WalkError::Kind::OpenDirectory);
  EXPECT_EQ(walked.error().error.path, dir / "absent");
  EXPECT_EQ(walked.error().error.message, "No such file or directory (os error 2)");
  recorder.skip_failures = true;
  EXPECT_TRUE(walk_directory(dir / "absent", recorder).has_value());
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"failed absent", "failed absent"}));
}

TEST(DirectoryWalk, UnreadableDirectoryEndsTheWalkUnlessTheVisitorSkipsIt) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
  ScratchDir dir;
  dir.write("locked/inside", "");
  dir.write("z", "");
  ASSERT_EQ(::chmod((dir / "locked").c_str(), 0), 0);
  for (bool skip : {false, true}) {
    Recorder recorder(dir.path());
    recorder.skip_failures = skip;
    auto walked = walk_directory(dir.path(), recorder);
    EXPECT_EQ(walked.has_value(), skip);
    if (!walked) {
      EXPECT_EQ(walked.error().error.path, dir / "locked");
    }
    std::vector<std::string> expected{"enter .", "locked dir", "failed locked"};
    if (skip) expected.insert(expected.end(), {"z file", "leave ."});
    EXPECT_EQ(recorder.log, expected);
  }
  ::chmod((dir / "locked").c_str(), 0700);
}

}  // namespace
}  // namespace vell::util

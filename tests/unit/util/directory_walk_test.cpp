// The directory walker: its order, links and loops, pruning and stopping, and failures; the
// split walk on several threads against the one-thread walk.

#include "util/directory_walk.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/scratch_dir.hpp"
#include "support/too_long_path.hpp"

namespace vell::util {
namespace {

namespace fs = std::filesystem;
using test_support::ScratchDir;
using test_support::TooLongPath;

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
  // Reached only by a value outside the enumerators. Leaving out a default case lets the compiler
  // warn when an enumerator has no name here.
  return "?";
}

// Records every hook call as one line, paths relative to the walked root.
class Recorder : public WalkVisitor {
 public:
  explicit Recorder(const fs::path& root) : root_(root) {}
  // The entry is logged before the verdict, so a pruned or stopping entry still leaves its line.
  // Prune is looked up first and wins if a path is set for both.
  WalkStep visit(const WalkEntry& entry) override {
    log.push_back(rel(entry.path) + " " + type_name(entry.type) + (entry.is_link ? " @" : ""));
    const auto pruned = std::find(prune.begin(), prune.end(), rel(entry.path));
    if (pruned != prune.end()) return WalkStep::Prune;
    return rel(entry.path) == stop_at ? WalkStep::Stop : WalkStep::Continue;
  }
  void enter_directory(const fs::path& dir) override { log.push_back("enter " + rel(dir)); }
  void leave_directory(const fs::path& dir) override { log.push_back("leave " + rel(dir)); }
  // Stopping here makes walk_directory return this error; continuing drops it, and the walk goes
  // on with what comes next.
  WalkStep failed(const WalkError& error) override {
    log.push_back("failed " + rel(error.error.path));
    return skip_failures ? WalkStep::Continue : WalkStep::Stop;
  }

  std::vector<std::string> log;
  std::vector<std::string> prune;
  std::string stop_at;
  bool skip_failures = false;

 private:
  // Works on the text of the paths and resolves no link, so an entry keeps the name it was reached
  // by. The root itself comes out as ".", hence the "enter ." lines.
  std::string rel(const fs::path& path) const { return path.lexically_relative(root_).string(); }
  fs::path root_;
};

// Uses the overload that takes a single callback instead of a visitor. With no hook for failures,
// a walk that fails shows up only in the returned value, which is checked here for the callers.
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
  // Order goes by component, so "a" and all below it come before "a-b", although as whole strings
  // "a-b" sorts before "a/b" ('-' is 0x2D, '/' is 0x2F). Names compare as bytes: "B" precedes "a",
  // and the name starting with 0xC3 comes last.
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
  // A file or directory reached under two names is yielded or entered under the first in walk
  // order; the other name of a directory is still yielded, so a visitor can look at the link.
  EXPECT_EQ(visited(dir.path()),
            (std::vector<std::string>{"dangling link @", "file-link file @", "real dir",
                                      "via-link dir @"}));
  // With links left alone nothing is reached twice, so real/REQ-1 gets its own line here, while
  // above it was already yielded as file-link. The dangling link reads the same in both modes,
  // having no target to take a type from.
  EXPECT_EQ(visited(dir.path(), WalkOptions{.follow_links = false}),
            (std::vector<std::string>{"dangling link @", "file-link link @", "real dir",
                                      "real/REQ-1 file", "via-link link @"}));
}

TEST(DirectoryWalk, LinkBackToADirectoryOnTheDescentIsNotEntered) {
  ScratchDir dir;
  dir.write("top/inner/file", "");
  // Both links point at directories still open when they are met: top, and the root of the walk.
  // Each is yielded as a directory but has no "enter" line, which is what keeps the walk finite.
  fs::create_directory_symlink(dir / "top", dir / "top/inner/up");
  fs::create_directory_symlink(dir.path(), dir / "top/root");
  Recorder recorder(dir.path());
  ASSERT_TRUE(walk_directory(dir.path(), recorder).has_value());
  EXPECT_EQ(recorder.log, (std::vector<std::string>{
                              "enter .", "top dir", "enter top", "top/inner dir", "enter top/inner",
                              "top/inner/file file", "top/inner/up dir @", "leave top/inner",
                              "top/root dir @", "leave top", "leave ."}));
}

// `count` folders, each holding two links to the next: 2^k paths reach the k-th.
void write_ladder(const ScratchDir& dir, const std::string& under, int count) {
  for (int k = 0; k < count; ++k) {
    const std::string rung = under + "/L" + std::to_string(k);
    // Writing the item also creates the rung's folder, which has to exist before links can be put
    // in it.
    dir.write(rung + "/item-" + std::to_string(k), "");
    if (k + 1 == count) continue;
    for (const char* name : {"a", "b"}) {
      // A relative target is resolved from the folder holding the link, so "../L1" inside steps/L0
      // means steps/L1. Two links per rung double the paths: two reach L1 and four reach L2.
      fs::create_directory_symlink("../L" + std::to_string(k + 1), dir / rung / name);
    }
  }
}

TEST(DirectoryWalk, EachDirectoryIsListedOnceWhateverThePathsThatReachIt) {
  ScratchDir dir;
  // A diamond: two links to one folder, and a file reached as itself and through a link.
  dir.write("shared/inner/f", "");
  dir.write("shared/g", "");
  // "left" sorts before "right" and "shared", so the folder is entered under that name and the
  // other two get only their own line. Its file g is yielded as left/g, and z-to-g, a second name
  // for the same file, has no line at all.
  fs::create_directory_symlink("shared", dir / "left");
  fs::create_directory_symlink("shared", dir / "right");
  fs::create_symlink("shared/g", dir / "z-to-g");
  // A cycle of two folders through links, entered from its far side.
  dir.write("ring/one/x", "");
  dir.write("ring/two/y", "");
  fs::create_directory_symlink("../two", dir / "ring/one/next");
  // Entering ring/one leads through next into ring/two, whose own next points back to ring/one,
  // still open, and is not entered. When ring/two then comes up under its own name it has been
  // listed already and is only yielded.
  fs::create_directory_symlink("../one", dir / "ring/two/next");
  Recorder recorder(dir.path());
  ASSERT_TRUE(walk_directory(dir.path(), recorder).has_value());
  EXPECT_EQ(recorder.log,
            (std::vector<std::string>{
                "enter .", "left dir @", "enter left", "left/g file", "left/inner dir",
                "enter left/inner", "left/inner/f file", "leave left/inner", "leave left",
                "right dir @", "ring dir", "enter ring", "ring/one dir", "enter ring/one",
                "ring/one/next dir @", "enter ring/one/next", "ring/one/next/next dir @",
                "ring/one/next/y file", "leave ring/one/next", "ring/one/x file",
                "leave ring/one", "ring/two dir", "leave ring", "shared dir", "leave ."}));

  // A ladder of 45 folders: 2^44 paths reach the last, and each folder is entered once, under
  // the first path in walk order. The chain of `a` links grows past what the system follows
  // in one path, and the folders beyond are entered under their own names.
  ScratchDir ladder;
  write_ladder(ladder, "steps", 45);
  std::vector<std::string> entered;
  std::vector<std::string> items;
  std::size_t entries = 0;
  std::size_t failures = 0;
  class Counter final : public WalkVisitor {
   public:
    Counter(std::vector<std::string>& entered, std::vector<std::string>& items,
            std::size_t& entries, std::size_t& failures)
        : entered_(entered), items_(items), entries_(entries), failures_(failures) {}
    WalkStep visit(const WalkEntry& entry) override {
      ++entries_;
      if (entry.type == EntryType::File) items_.emplace_back(entry.name);
      return WalkStep::Continue;
    }
    void enter_directory(const fs::path& path) override {
      entered_.push_back(path.filename().string());
    }
    WalkStep failed(const WalkError& /*error*/) override {
      ++failures_;
      return WalkStep::Continue;
    }

   private:
    std::vector<std::string>& entered_;
    std::vector<std::string>& items_;
    std::size_t& entries_;
    std::size_t& failures_;
  } counter(entered, items, entries, failures);
  ASSERT_TRUE(walk_directory(ladder / "steps", counter).has_value());
  std::vector<std::string> expected_items;
  for (int k = 0; k < 45; ++k) expected_items.push_back("item-" + std::to_string(k));
  std::sort(items.begin(), items.end());
  // The expected names need sorting too: as text "item-10" comes before "item-2", so counting
  // order is not sorted order.
  std::sort(expected_items.begin(), expected_items.end());
  EXPECT_EQ(items, expected_items);
  EXPECT_EQ(entered.size(), 46u);  // the start and each rung
  // Listing each folder once gives 45 rungs, 45 items and 88 links, 178 entries in all. A walk
  // that listed a rung again for each path to it would soon pass the bound.
  EXPECT_LT(entries, 200u);
  EXPECT_EQ(failures, 0u);
}

TEST(DirectoryWalk, PruneSkipsADirectoryAndStopEndsTheWalk) {
  ScratchDir dir;
  for (const char* name : {"a/1", "b/2", "c/3"}) dir.write(name, "");
  Recorder recorder(dir.path());
  recorder.prune = {"a"};
  recorder.stop_at = "b/2";
  // A stop asked for by the visitor is no failure, so the walk returns success. It ends at once:
  // neither "leave b" nor "leave ." follows, and c is never visited.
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
  // The same recorder is used again, so the log below holds one failure from each walk. Skipping
  // turns even a missing root into success, with no "enter" line since nothing was opened.
  recorder.skip_failures = true;
  EXPECT_TRUE(walk_directory(dir / "absent", recorder).has_value());
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"failed absent", "failed absent"}));
}

TEST(DirectoryWalk, UnreadableDirectoryEndsTheWalkUnlessTheVisitorSkipsIt) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
  ScratchDir dir;
  dir.write("locked/inside", "");
  dir.write("z", "");
  // Without permissions the folder cannot be listed, but its parent still can. That is why "locked
  // dir" is logged before the failure.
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
    // Only a skipped failure lets the walk reach z and close the root; otherwise the log breaks
    // off at the failure, without "leave .".
    if (skip) expected.insert(expected.end(), {"z file", "leave ."});
    EXPECT_EQ(recorder.log, expected);
  }
  ::chmod((dir / "locked").c_str(), 0700);
}

// Takes entries and failures into one log, in the order the walk hands them over. The scope
// is the directory's own path, so an entry judged under another directory's scope shows.
class SplitRecorder : public SplitWalkVisitor {
 public:
  explicit SplitRecorder(const fs::path& root) : root_(root) {}

  struct Dir : WalkScope {
    explicit Dir(fs::path at) : path(std::move(at)) {}
    fs::path path;
  };

  std::shared_ptr<const WalkScope> enter_directory(const WalkScope* parent,
                                                   const fs::path& dir) override {
    // A null parent has to mean the root and nothing else, so either one without the other is a
    // misplaced call.
    if ((parent == nullptr) != (dir == root_)) misplaced = true;
    if (parent != nullptr && static_cast<const Dir*>(parent)->path != dir.parent_path()) {
      misplaced = true;
    }
    return std::make_shared<const Dir>(dir);
  }
  WalkStep judge(const WalkScope* scope, const WalkEntry& entry) override {
    // The scope's path joined with the entry's name must give the entry's path again. An entry
    // from a/c judged under the scope of a would fail this.
    if (static_cast<const Dir*>(scope)->path / entry.name != entry.path) misplaced = true;
    const std::string path = rel(entry.path);
    if (std::find(prune.begin(), prune.end(), path) != prune.end()) return WalkStep::Prune;
    return path == stop_at ? WalkStep::Stop : WalkStep::Continue;
  }
  // Logging happens here and not in judge, because threads listing ahead may judge entries that
  // the walk never hands over. Only what is taken has to match between runs.
  void take(const WalkEntry& entry) override {
    log.push_back(rel(entry.path) + " " + type_name(entry.type) + (entry.is_link ? " @" : ""));
  }
  WalkStep failed(const WalkError& error) override {
    log.push_back("failed " + rel(error.error.path) + ": " + error.error.message);
    return skip_failures ? WalkStep::Continue : WalkStep::Stop;
  }

  // Has no lock of its own, so it relies on take and failed being called one at a time.
  std::vector<std::string> log;
  std::vector<std::string> prune;
  std::string stop_at;
  // The opposite default to Recorder's: the tree compared below holds a path too long to open, and
  // most cases should walk on past it.
  bool skip_failures = true;
  // Atomic because enter_directory and judge can run on several threads at once. They change no
  // other member, and the flag only ever goes from false to true, so the order of the writes does
  // not matter.
  std::atomic<bool> misplaced{false};

 private:
  std::string rel(const fs::path& path) const { return path.lexically_relative(root_).string(); }
  fs::path root_;
};

// A tree with what makes walks differ: hundreds of directories at several depths, so that
// many threads take part, non-ASCII and non-UTF-8 names, names that sort differently as whole
// paths and as components, links to files, to siblings and back up, a dangling link, a FIFO,
// and a directory that cannot be listed.
void write_messy_tree(const ScratchDir& dir) {
  for (int a = 0; a < 12; ++a) {
    for (int b = 0; b < 15; ++b) {
      const std::string inner = "m" + std::to_string(a) + "/d" + std::to_string(b);
      dir.write(inner + "/f.rs", "");
      // The remainder spreads three names over the folders: d11 holds g-2, which the case that
      // stops at m6/d11/g-2 depends on.
      dir.write(inner + "/g-" + std::to_string(b % 3), "");
      if (b % 4 == 0) dir.write(inner + "/deeper/x/y", "");
    }
  }
  for (const char* name : {"a-b", "a/b", "a/c/d", "B", ".hidden/x", "\xC3\xA9t\xC3\xA9/n",
                           "bad-\xFF/n", "m3/d7/\xE6\x97\xA5\xE6\x9C\xAC/z"}) {
    dir.write(name, "");
  }
  // m1 sorts before m2, so it is already entered when this link is met. The next link leads back
  // up to m4 while m4 is still being walked.
  fs::create_directory_symlink(dir / "m1", dir / "m2/d3/to-sibling");
  fs::create_directory_symlink(dir / "m4", dir / "m4/d2/up");
  fs::create_symlink(dir / "a/b", dir / "m5/file-link");
  fs::create_symlink(dir / "missing", dir / "m6/dangling");
  ASSERT_EQ(::mkfifo((dir / "m7/fifo").c_str(), 0600), 0);
  // Folders first reached through a link that comes before them in walk order, which a
  // thread listing ahead may well list under their own name first; and many paths to each.
  fs::create_directory_symlink("../m11", dir / "a/to-m11");
  // The target climbs two levels, from a/c to the root. As "a" sorts before "m10", folder d5 is
  // first reached here and not under its own name.
  fs::create_directory_symlink("../../m10/d5", dir / "a/c/to-d5");
  fs::create_symlink("../m8/d2/f.rs", dir / "a/to-f.rs");
  write_ladder(dir, "ladder", 12);
}

std::vector<std::string> split_log(const fs::path& root, std::size_t threads,
                                   const std::function<void(SplitRecorder&)>& set_up,
                                   bool& walked) {
  SplitRecorder recorder(root);
  set_up(recorder);
  // The walk's success goes out through the reference, so that a caller can compare the outcome as
  // well as the log. The misplaced flag is read only after the walk has returned.
  walked = walk_directory(root, recorder, WalkOptions{.threads = threads}).has_value();
  EXPECT_FALSE(recorder.misplaced) << threads << " threads";
  return recorder.log;
}

TEST(DirectoryWalk, SplitWalkOnManyThreadsTakesWhatTheOneThreadWalkTakes) {
  ScratchDir dir;
  write_messy_tree(dir);
  // Put in d4 because that folder also holds "deeper", which sorts right after "chain" and so
  // shows whether the walk carries on after the failure.
  const TooLongPath too_long(dir / "m9/d4", "chain");
  struct Case {
    const char* name;
    std::function<void(SplitRecorder&)> set_up;
  };
  const Case cases[] = {
      {"everything", [](SplitRecorder&) {}},
      {"pruned",
       [](SplitRecorder& r) {
         r.prune = {"m1", "m4/d2", "m8/d0/f.rs", "a"};
       }},
      {"stopped", [](SplitRecorder& r) { r.stop_at = "m6/d11/g-2"; }},
      {"stopped at a file taken before",
       [](SplitRecorder& r) { r.stop_at = "m8/d2/f.rs"; }},
      {"stopped at a folder entered before",
       [](SplitRecorder& r) { r.stop_at = "m11/d3"; }},
      {"first paths pruned",
       [](SplitRecorder& r) {
         // Prunes links that come first in walk order to their folders, so both walks must agree
         // on what becomes of the later paths to the same folders.
         r.prune = {"a/to-m11", "a/c", "ladder/L0/a", "ladder/L3/a/b"};
       }},
      {"failure ends it", [](SplitRecorder& r) { r.skip_failures = false; }},
  };
  for (const Case& c : cases) {
    bool one_walked = false;
    const std::vector<std::string> one = split_log(dir.path(), 1, c.set_up, one_walked);
    // Which thread lists a folder first changes from run to run, so one matching log proves
    // little; repeating gives a wrong order more chances to show.
    for (int round = 0; round < 5; ++round) {
      for (std::size_t threads : {2, 8}) {
        bool walked = false;
        EXPECT_EQ(split_log(dir.path(), threads, c.set_up, walked), one)
            << c.name << ", " << threads << " threads";
        EXPECT_EQ(walked, one_walked) << c.name;
      }
    }
    // Keeps two nearly empty logs from passing as equal. The cases that end early get this far
    // too: m10 and m11 sort before m2, so eight of the twelve m folders precede m6.
    EXPECT_GT(one.size(), 500u) << c.name;
  }
  // What the one-thread walk took, in the places that make it messy.
  bool walked = false;
  const std::vector<std::string> all = split_log(
      dir.path(), 1, [](SplitRecorder&) {}, walked);
  const auto has = [&all](const std::string& line) {
    return std::find(all.begin(), all.end(), line) != all.end();
  };
  EXPECT_TRUE(walked);
  EXPECT_TRUE(has("m2/d3/to-sibling dir @"));
  EXPECT_FALSE(has("m2/d3/to-sibling/d14 dir"));
  EXPECT_TRUE(has("m1/d14/f.rs file"));
  // "a" comes before "m11" in walk order, so the folder's contents belong to the link's path and,
  // as the next check shows, not to its own.
  EXPECT_TRUE(has("a/to-m11/d14/f.rs file"));
  EXPECT_FALSE(has("m11/d14 dir"));
  EXPECT_TRUE(has("a/to-f.rs file @"));
  EXPECT_FALSE(has("m8/d2/f.rs file"));
  // Eleven "a" links lead from L0 to L11, the last of the twelve rungs. Of the 2048 such paths
  // from L0 only this first one may yield the item, which the count below confirms.
  EXPECT_TRUE(has("ladder/L0/a/a/a/a/a/a/a/a/a/a/a/item-11 file"));
  EXPECT_EQ(std::count_if(all.begin(), all.end(),
                          [](const std::string& line) { return line.ends_with("item-11 file"); }),
            1);
  EXPECT_TRUE(has("m4/d2/up dir @"));
  EXPECT_FALSE(has("m4/d2/up/d0 dir"));
  EXPECT_TRUE(has("bad-\xFF/n file"));
  EXPECT_TRUE(has("m6/dangling link @"));
  // The failing path lies below chain, not at chain itself: the walk descends until the path grows
  // too long and fails only there.
  const auto failure = std::find_if(all.begin(), all.end(), [](const std::string& line) {
    return line.starts_with("failed m9/d4/chain/");
  });
  ASSERT_NE(failure, all.end());
  EXPECT_TRUE(failure->ends_with(": File name too long (os error 36)")) << *failure;
  EXPECT_EQ(*std::next(failure), "m9/d4/deeper dir");
}

}  // namespace
}  // namespace vell::util

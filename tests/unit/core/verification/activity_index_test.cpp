#include "core/verification/activity_index.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/verification/activity_lookup.hpp"
#include "support/scratch_dir.hpp"
#include "support/too_long_path.hpp"
#include "util/atomic_file.hpp"
#include "util/folder_boundary.hpp"

namespace vell::verification {
namespace {

namespace fs = std::filesystem;

using test_support::ScratchDir;
using test_support::TooLongPath;

std::string requirement(const std::string& id, const std::string& activities) {
  return "id = \"" + id + "\"\ntitle = \"Title of " + id +
         "\"\nstatement = \"The system shall.\"\n" + "\n[verification]\nmethod = \"Test\"\n" +
         activities;
}

std::string activity(const std::string& id, const std::string& name) {
  return "\n[[verification.activities]]\nid = \"" + id + "\"\nname = \"" + name + "\"\n";
}

// The folder as the repository too: its links that stay inside it are followed.
util::FolderBoundary repository_at(const fs::path& dir) { return *util::FolderBoundary::of(dir); }

// What a lookup said, in one line: the file and the activity's name, "nothing", or the error.
std::string said(const ActivityLookup& lookup, const fs::path& root) {
  if (!lookup) return "error: " + lookup.error();
  if (!lookup->has_value()) return "nothing";
  return (*lookup)->requirement_file.lexically_relative(root).string() + ": " +
         (*lookup)->activity_name;
}

// The tree every case starts from: SW before SYS in walk order, a folder with one more level.
void write_tree(const ScratchDir& dir) {
  dir.write("SW/REQ-SW-0001.toml", requirement("REQ-SW-0001", activity("VA-SW-1", "Boots") +
                                                                  activity("VA-SW-2", "Stops")));
  dir.write("SYS/REQ-SYS-0001.toml", requirement("REQ-SYS-0001", activity("VA-SYS-1", "Starts")));
  dir.write("SYS/deep/REQ-SYS-0002.toml",
            requirement("REQ-SYS-0002", activity("VA-SYS-2", "Cools")));
}

// Every change below is made right after the lookup before it, in the same clock tick as far
// as a coarse clock can tell, and often of the same size: only the index's own care tells the
// new file from the old one.
struct ChangeCase {
  const char* name;
  std::function<void(const ScratchDir&)> change;
  const char* activity_id;
  std::string expected;
};

TEST(ActivityIndex, AChangeBetweenTwoLookupsIsSeenAsASearchWouldSeeIt) {
  const std::vector<ChangeCase> cases = {
      {"the answer's file edited in place, same size",
       [](const ScratchDir& d) {
         d.write("SYS/REQ-SYS-0001.toml",
                 requirement("REQ-SYS-0001", activity("VA-SYS-1", "Stalls")));
       },
       "VA-SYS-1", "SYS/REQ-SYS-0001.toml: Stalls"},
      {"the activity taken out of the answer's file",
       [](const ScratchDir& d) {
         d.write("SYS/REQ-SYS-0001.toml", requirement("REQ-SYS-0001", activity("VA-SYS-9", "X")));
       },
       "VA-SYS-1", "nothing"},
      {"the activity moved to a file of another folder",
       [](const ScratchDir& d) {
         d.write("SYS/REQ-SYS-0001.toml", requirement("REQ-SYS-0001", ""));
         d.write(
             "SYS/deep/REQ-SYS-0002.toml",
             requirement("REQ-SYS-0002", activity("VA-SYS-2", "C") + activity("VA-SYS-1", "M")));
       },
       "VA-SYS-1", "SYS/deep/REQ-SYS-0002.toml: M"},
      {"a new activity added in place to a file that answers nothing",
       [](const ScratchDir& d) {
         d.write("SW/REQ-SW-0001.toml", requirement("REQ-SW-0001", activity("VA-SW-1", "Boots") +
                                                                       activity("VA-SW-3", "New")));
       },
       "VA-SW-3", "SW/REQ-SW-0001.toml: New"},
      {"a new file in a new folder",
       [](const ScratchDir& d) {
         d.write("HW/x/REQ-HW-0001.toml", requirement("REQ-HW-0001", activity("VA-HW-1", "Heats")));
       },
       "VA-HW-1", "HW/x/REQ-HW-0001.toml: Heats"},
      {"a file earlier in the walk now defines the same activity",
       [](const ScratchDir& d) {
         d.write("SW/REQ-SW-0000.toml", requirement("REQ-SW-0000", activity("VA-SYS-1", "First")));
       },
       "VA-SYS-1", "SW/REQ-SW-0000.toml: First"},
      {"the answer's file removed",
       [](const ScratchDir& d) { fs::remove(d / "SYS/deep/REQ-SYS-0002.toml"); }, "VA-SYS-2",
       "nothing"},
      {"the answer's folder renamed",
       [](const ScratchDir& d) { fs::rename(d / "SYS/deep", d / "SYS/moved"); }, "VA-SYS-2",
       "SYS/moved/REQ-SYS-0002.toml: Cools"},
      {"the answer's file replaced by a rename, same size",
       [](const ScratchDir& d) {
         ASSERT_TRUE(util::replace_file_atomically(
             d / "SYS/REQ-SYS-0001.toml",
             requirement("REQ-SYS-0001", activity("VA-SYS-1", "Stalls"))));
       },
       "VA-SYS-1", "SYS/REQ-SYS-0001.toml: Stalls"},
      {"the answer's file broken",
       [](const ScratchDir& d) { d.write("SYS/REQ-SYS-0001.toml", "id = [\n"); }, "VA-SYS-1",
       "error: cannot parse `"},
      {"a broken file put before the answer",
       [](const ScratchDir& d) { d.write("SW/A-broken.toml", "id = [\n"); }, "VA-SYS-2",
       "error: cannot parse `"},
      {"a broken file put after the answer",
       [](const ScratchDir& d) { d.write("SYS/zz-broken.toml", "id = [\n"); }, "VA-SW-2",
       "SW/REQ-SW-0001.toml: Stops"},
      {"the whole folder removed",
       [](const ScratchDir& d) { fs::remove_all(d / "SW"), fs::remove_all(d / "SYS"); }, "VA-SW-1",
       "nothing"},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    write_tree(dir);
    ActivityIndex index(dir.path(), repository_at(dir.path()));
    // Every activity asked for once, so that each has its place in the index.
    for (const char* id : {"VA-SW-1", "VA-SW-2", "VA-SYS-1", "VA-SYS-2", "VA-SW-3", "VA-HW-1"}) {
      (void)index.find(id);
    }
    c.change(dir);
    const std::string got = said(index.find(c.activity_id), dir.path());
    EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << got;
    // And the index agrees with a search of the folder as it is now.
    EXPECT_EQ(got, said(scan_dir_for_activity(dir.path(), c.activity_id), dir.path()));
  }
}

TEST(ActivityIndex, FailuresComeWhereTheSearchMeetsThem) {
  ScratchDir dir;
  write_tree(dir);
  ActivityIndex index(dir.path(), repository_at(dir.path()));
  {
    // A folder below SW that cannot be listed: SW/REQ-SW-0001.toml comes before it, SYS after.
    const TooLongPath unlistable(dir / "SW", "locked");
    EXPECT_EQ(said(index.find("VA-SW-1"), dir.path()), "SW/REQ-SW-0001.toml: Boots");
    const std::string failure = "error: cannot read directory `" + (dir / "SW/locked/").string();
    for (const char* id : {"VA-SYS-1", "VA-NONE"}) {
      EXPECT_EQ(said(index.find(id), dir.path()).substr(0, failure.size()), failure) << id;
    }
  }
  EXPECT_EQ(said(index.find("VA-SYS-1"), dir.path()), "SYS/REQ-SYS-0001.toml: Starts");

  ActivityIndex missing(dir / "missing", repository_at(dir.path()));
  EXPECT_EQ(said(missing.find("VA-SW-1"), dir.path()),
            said(scan_dir_for_activity(dir / "missing", "VA-SW-1"), dir.path()));
}

// Once the files have settled, their stamps prove them unchanged: a lookup reads no file but
// the one that answers it, and that one only the first time, however many files there are.
TEST(ActivityIndex, SettledFilesAreReadOnceAndEveryChangeToThemIsStillSeen) {
  ScratchDir dir;
  constexpr int kFiles = 300;
  for (int n = 0; n < kFiles; ++n) {
    const std::string id = "REQ-SYS-" + std::to_string(1000 + n);
    dir.write(
        "SYS/" + std::to_string(n % 3) + "/" + id + ".toml",
        requirement(id, activity("VA-" + std::to_string(n), "Activity " + std::to_string(n))));
  }
  // Beyond the coarsest clocks of the usual file systems.
  std::this_thread::sleep_for(std::chrono::milliseconds(3200));

  ActivityIndex index(dir.path(), repository_at(dir.path()));
  EXPECT_EQ(said(index.find("VA-7"), dir.path()), "SYS/1/REQ-SYS-1007.toml: Activity 7");
  EXPECT_EQ(index.files_read(), static_cast<std::size_t>(kFiles + 1));
  for (int n = 0; n < kFiles; n += 10) (void)index.find("VA-" + std::to_string(n));
  EXPECT_EQ(index.files_read(), static_cast<std::size_t>(kFiles + 1 + kFiles / 10));
  for (int n = 0; n < kFiles; n += 10) (void)index.find("VA-" + std::to_string(n));
  EXPECT_EQ(index.files_read(), static_cast<std::size_t>(kFiles + 1 + kFiles / 10))
      << "an answer that still stands is not read again";

  // The same size, written in place: the stamp moves on from the settled one.
  dir.write("SYS/1/REQ-SYS-1007.toml", requirement("REQ-SYS-1007", activity("VA-7", "Activity X")));
  EXPECT_EQ(said(index.find("VA-7"), dir.path()), "SYS/1/REQ-SYS-1007.toml: Activity X");
  // A file renamed over another, same size, in a folder that otherwise holds the same names.
  ASSERT_TRUE(
      util::replace_file_atomically(dir / "SYS/2/REQ-SYS-1002.toml",
                                    requirement("REQ-SYS-1002", activity("VA-2", "Activity Y"))));
  EXPECT_EQ(said(index.find("VA-2"), dir.path()), "SYS/2/REQ-SYS-1002.toml: Activity Y");
  // A settled file edited in place that answers nothing yet: found by the search for an id the
  // index does not hold.
  dir.write("SYS/0/REQ-SYS-1000.toml",
            requirement("REQ-SYS-1000", activity("VA-0", "Activity 0") + activity("VA-NEW", "N")));
  EXPECT_EQ(said(index.find("VA-NEW"), dir.path()), "SYS/0/REQ-SYS-1000.toml: N");
  EXPECT_LT(index.files_read(), static_cast<std::size_t>(2 * kFiles))
      << "the searches read only the files that changed";
}

// The repository `repo` of a scratch folder, its requirements in `repo/reqs` (the tree every
// case starts from), other files of it in `repo/docs`, and stand-ins outside it in `outside`.
struct LinkedTree {
  LinkedTree() {
    for (const auto& [at, text] : {
             std::pair{"repo/reqs/SW/REQ-SW-0001.toml",
                       requirement("REQ-SW-0001", activity("VA-SW-1", "Boots"))},
             std::pair{"repo/reqs/SYS/REQ-SYS-0001.toml",
                       requirement("REQ-SYS-0001", activity("VA-SYS-1", "Starts"))},
             std::pair{"repo/reqs/SYS/deep/REQ-SYS-0002.toml",
                       requirement("REQ-SYS-0002", activity("VA-SYS-2", "Cools"))},
             std::pair{"repo/docs/REQ-DOC.toml", requirement("REQ-DOC", activity("VA-DOC", "Doc"))},
             std::pair{"outside/REQ-OUT.toml",
                       requirement("REQ-OUT",
                                   activity("VA-OUT", "Out") + activity("VA-SYS-1", "Outside"))},
             std::pair{"outside/dir/REQ-OUT.toml",
                       requirement("REQ-OUT", activity("VA-OUT", "Out"))},
         }) {
      base.write(at, text);
    }
  }
  // A link at `at` below `repo` whose text is `target`.
  void link(const std::string& at, const std::string& target) const {
    fs::create_symlink(target, base / "repo" / at);
  }
  fs::path reqs() const { return base / "repo/reqs"; }
  util::FolderBoundary repository() const { return repository_at(base / "repo"); }

  ScratchDir base;
};

struct LinkCase {
  const char* name;
  std::function<void(const LinkedTree&)> link;
  // Each activity asked for, with the start of what the lookup says.
  std::vector<std::pair<const char*, std::string>> asked;
};

std::string refused(const std::string& link) {
  return "error: refusing to follow `" + link +
         "`: the symbolic link leads out of the repository, to `";
}

TEST(ActivityIndex, ALinkLeadingOutFailsTheSearchesThatReachItAndNothingThereIsRead) {
  const std::vector<LinkCase> cases = {
      {"a file linked out, between two answers",
       [](const LinkedTree& t) {
         t.link("reqs/SW/REQ-SW-0002.toml", "../../../outside/REQ-OUT.toml");
       },
       {{"VA-SW-1", "SW/REQ-SW-0001.toml: Boots"},
        {"VA-SYS-1", refused("reqs/SW/REQ-SW-0002.toml")},
        {"VA-OUT", refused("reqs/SW/REQ-SW-0002.toml")}}},
      {"a folder linked out, after the answer",
       [](const LinkedTree& t) { t.link("reqs/SYS/deep/out", "../../../../outside/dir"); },
       {{"VA-SYS-2", "SYS/deep/REQ-SYS-0002.toml: Cools"},
        {"VA-OUT", refused("reqs/SYS/deep/out")}}},
      {"a dangling file link out, which would be read",
       [](const LinkedTree& t) {
         t.link("reqs/SW/REQ-SW-0002.toml", "../../../outside/none.toml");
       },
       {{"VA-SYS-1", refused("reqs/SW/REQ-SW-0002.toml")}}},
      {"a dangling link out of another name, which the search passes by",
       [](const LinkedTree& t) { t.link("reqs/SW/notes", "../../../outside/none"); },
       {{"VA-SYS-1", "SYS/REQ-SYS-0001.toml: Starts"}}},
      {"a link inside to a link out: the last one inside is named",
       [](const LinkedTree& t) {
         t.link("reqs/SW/REQ-SW-0002.toml", "../../docs/hop.toml");
         t.link("docs/hop.toml", "../../outside/REQ-OUT.toml");
       },
       {{"VA-SYS-1", refused("docs/hop.toml")}}},
      {"links that stay inside the repository, out of the folder",
       [](const LinkedTree& t) {
         t.link("reqs/HW", "../docs");
         t.link("reqs/SW/REQ-SW-0002.toml", "../SYS/deep/REQ-SYS-0002.toml");
       },
       {{"VA-DOC", "HW/REQ-DOC.toml: Doc"}, {"VA-SYS-2", "SW/REQ-SW-0002.toml: Cools"}}},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    const LinkedTree tree;
    c.link(tree);
    const util::FolderBoundary repository = tree.repository();
    ActivityIndex index(tree.reqs(), repository);
    for (const auto& [id, expected] : c.asked) {
      const std::string got = said(index.find(id), tree.reqs());
      EXPECT_EQ(got.substr(0, expected.size()), expected) << id << ": " << got;
      EXPECT_EQ(got, said(scan_dir_for_activity(tree.reqs(), id, &repository), tree.reqs()));
      EXPECT_EQ(got.find("Out"), std::string::npos) << got;
    }
  }
}

TEST(ActivityIndex, AFolderLinkedOutIsRefusedUntilItIsPutRight) {
  const LinkedTree tree;
  fs::rename(tree.reqs(), tree.base / "repo/kept");
  tree.link("reqs", "../outside/dir");
  ActivityIndex index(tree.reqs(), tree.repository());
  for (const char* id : {"VA-OUT", "VA-SW-1"}) {
    const std::string got = said(index.find(id), tree.reqs());
    EXPECT_EQ(got.substr(0, refused("reqs").size()), refused("reqs")) << got;
  }
  fs::remove(tree.reqs());
  tree.link("reqs", "kept");
  EXPECT_EQ(said(index.find("VA-SW-1"), tree.reqs()), "SW/REQ-SW-0001.toml: Boots");
}

// The folders of the index are unchanged, and so is the link that answers: only where a folder
// it passes through leads now tells that reading it again would leave the repository.
TEST(ActivityIndex, ALinkedFileIsLookedAtAgainBeforeItIsReadAgain) {
  const LinkedTree tree;
  tree.base.write("repo/docs/sys/REQ.toml",
                  requirement("REQ-SYS-0001", activity("VA-SYS-1", "In")));
  tree.base.write("outside/sys/REQ.toml", requirement("REQ-SYS-0001", activity("VA-SYS-1", "Out")));
  fs::remove(tree.reqs() / "SYS/REQ-SYS-0001.toml");
  tree.link("reqs/SYS/REQ-SYS-0001.toml", "../../docs/sys/REQ.toml");
  // Beyond the coarsest clocks of the usual file systems, so that the folders' stamps hold.
  std::this_thread::sleep_for(std::chrono::milliseconds(3200));

  ActivityIndex index(tree.reqs(), tree.repository());
  EXPECT_EQ(said(index.find("VA-SYS-1"), tree.reqs()), "SYS/REQ-SYS-0001.toml: In");
  fs::rename(tree.base / "repo/docs/sys", tree.base / "repo/docs/old");
  tree.link("docs/sys", "../../outside/sys");
  const std::string got = said(index.find("VA-SYS-1"), tree.reqs());
  EXPECT_EQ(got.substr(0, refused("docs/sys").size()), refused("docs/sys")) << got;
}

}  // namespace
}  // namespace vell::verification

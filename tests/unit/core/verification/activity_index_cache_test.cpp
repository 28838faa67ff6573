/*
 * Checks that find_activity_in_project() answers from a project's present configuration, even when
 * the same process has looked the project up before. The tests write scratch projects whose
 * .vell/config.toml names the requirements folder, look up VA-1, and compare the one-line result
 * of name_found(). The order of writes and lookups matters, because a lookup made before a change
 * is what could leave a stale answer behind.
 */
#include "core/verification/activity_index_cache.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/config_fixture.hpp"
#include "support/scratch_dir.hpp"

namespace vell::verification {
namespace {

namespace fs = std::filesystem;

using test_support::ScratchDir;

std::string config_naming(const std::string& requirements_dir) {
  return test_support::config_fixture() + "\n[repository]\nrequirements_dir = \"" +
         requirements_dir + "\"\n";
}

// The activity id is VA-1 in every file, so only the name tells which folder or project answered.
std::string requirement_with(const std::string& activity_name) {
  return "id = \"REQ-1\"\n\n[verification]\nmethod = \"Test\"\n\n[[verification.activities]]\n"
         "id = \"VA-1\"\nname = \"" +
         activity_name + "\"\n";
}

// The error is tested first, because a failed lookup holds no optional to look into.
std::string name_found(const ActivityLookup& lookup) {
  if (!lookup) return "error: " + lookup.error();
  return lookup->has_value() ? (*lookup)->activity_name : "nothing";
}

TEST(ActivityIndexCache, TheConfigurationIsFollowedWhenItChanges) {
  ScratchDir project;
  project.write("first/REQ-1.toml", requirement_with("In the first"));
  project.write("second/REQ-1.toml", requirement_with("In the other"));
  project.write(".vell/config.toml", config_naming("first"));
  EXPECT_EQ(name_found(find_activity_in_project(project.path(), "VA-1")), "In the first");
  // Rewritten at once, to a text of the same size.
  project.write(".vell/config.toml", config_naming("second"));
  EXPECT_EQ(name_found(find_activity_in_project(project.path(), "VA-1")), "In the other");
  // A configuration that fails to load must give its error, not the answer found before; restoring
  // it below shows that the failure does not stick either.
  project.write(".vell/config.toml", "schema_version = 9\n");
  const std::string failed = name_found(find_activity_in_project(project.path(), "VA-1"));
  EXPECT_NE(failed.find("schema"), std::string::npos) << failed;
  project.write(".vell/config.toml", config_naming("first"));
  EXPECT_EQ(name_found(find_activity_in_project(project.path(), "VA-1")), "In the first");
}

TEST(ActivityIndexCache, AConfigurationLinkedOutIsRefusedUntilItIsPutRight) {
  // No git around the project: its root is the repository's top.
  ScratchDir base;
  base.write("project/reqs/REQ-1.toml", requirement_with("Inside"));
  base.write("outside/config.toml", config_naming("/dev"));
  const fs::path project = base / "project";
  fs::create_directories(project / ".vell");
  // The target is resolved from project/.vell, so two steps up reach the scratch folder, outside
  // the project.
  fs::create_symlink("../../outside/config.toml", project / ".vell/config.toml");
  const std::string refused =
      "error: refusing to follow `.vell/config.toml`: the symbolic link "
      "leads out of the repository, to `" +
      (base / "outside/config.toml").string() + "`";
  // The second round shows that a repeated lookup is refused with the same text.
  for (int lookup = 0; lookup < 2; ++lookup) {
    EXPECT_EQ(name_found(find_activity_in_project(project, "VA-1")), refused);
  }
  // The link goes first, as writing through it would change outside/config.toml.
  fs::remove(project / ".vell/config.toml");
  base.write("project/.vell/config.toml", config_naming("reqs"));
  EXPECT_EQ(name_found(find_activity_in_project(project, "VA-1")), "Inside");
}

// More projects than the process keeps indexes for, looked up from several threads at once:
// each answer is its own project's, however the indexes come and go meanwhile.
TEST(ActivityIndexCache, ThreadsLookingUpManyProjectsEachGetTheirOwnAnswers) {
  constexpr int kProjects = 12;
  ScratchDir base;
  for (int p = 0; p < kProjects; ++p) {
    const std::string name = "p" + std::to_string(p);
    base.write(name + "/.vell/config.toml", config_naming("reqs"));
    base.write(name + "/reqs/REQ-1.toml", requirement_with("Project " + std::to_string(p)));
  }
  // Threads only count mismatches; the one assertion runs after they end.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 150; ++i) {
        // 7 and 12 share no factor, so any 12 steps in a row visit every project. Thread 0 goes 0,
        // 7, 2, 9 and thread 1 goes 1, 8, 3, 10, so at equal i the eight threads ask for different
        // projects.
        const int p = (i * 7 + t) % kProjects;
        const auto found = find_activity_in_project(base / ("p" + std::to_string(p)), "VA-1");
        if (name_found(found) != "Project " + std::to_string(p)) ++wrong;
      }
    });
  }
  // Joined before `wrong` is read and before `base`, which the threads use by reference, is
  // destroyed.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace vell::verification

// Loading on several threads gives exactly the set and the findings, in the same order, that
// loading on one thread gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/repository/requirement_set.hpp"
#include "repo_test_support.hpp"

namespace vell::repository {
namespace {

namespace fs = std::filesystem;
using testing::describe;
using testing::golden_dir;
using testing::ScratchDir;

// The sample repository's item folders copied many times over: every kind of load finding
// (unreadable, unparsable, duplicate ids across copies, names that do not match) many times,
// in more files than one thread takes.
void fill(const ScratchDir& dir) {
  dir.copy_golden("sample");
  const fs::path items = golden_dir() / "sample/.vell";
  for (int copy = 0; copy < 40; ++copy) {
    const std::string folder = "copy-" + std::to_string(copy);
    for (const char* kind : {"requirements", "needs", "stakeholders"}) {
      fs::copy(items / kind, dir / ".vell" / kind / folder, fs::copy_options::recursive);
    }
    dir.write(".vell/requirements/" + folder + "/bad-utf8.toml", "id = \"R\"\ntitle = \"\xff\"\n");
  }
  // More files than the load takes in one go, each id claimed again a couple of thousand
  // files later, so that claims made while taking in earlier files decide later ones.
  for (int i = 0; i < 4500; ++i) {
    const std::string id = "REQ-B-" + std::to_string(i % 2100);
    dir.write(".vell/requirements/bulk/" + std::to_string(10000 + i) + ".toml",
              "id = \"" + id +
                  "\"\ntitle = \"t\"\ncategory = \"SYS\"\ntype = \"Functional\"\n"
                  "state = \"Draft\"\npriority = \"Medium\"\nstatement = \"s\"\n\n"
                  "[verification]\nmethod = \"Test\"\nlevel = \"System\"\n"
                  "phase = \"Development\"\n");
  }
}

TEST(ParallelLoad, GivesTheSingleThreadedSetAndFindingOrder) {
  ScratchDir dir;
  fill(dir);
  auto one = RequirementSet<>::load_from_repo_root(dir.path(), LoadOptions{.threads = 1});
  ASSERT_TRUE(one.has_value()) << one.error().message();
  ASSERT_GT(one->diagnostics.size(), 200u);
  std::size_t repeated_bulk_ids = 0;
  for (const model::Diagnostic& diagnostic : one->diagnostics) {
    repeated_bulk_ids +=
        diagnostic.code() == "VL101" && diagnostic.message().starts_with("ID `REQ-B-");
  }
  EXPECT_EQ(repeated_bulk_ids, 4500u - 2100u);
  // The places of keys kept while loading, as seen through every item's stored path.
  const std::vector<std::string> key_paths = {"id", "title", "verification.method"};
  const auto places = [&](const RequirementSetData& set) {
    std::vector<std::string> out;
    for (const auto& [id, path] : set.requirement_paths) {
      for (const std::string& key : key_paths) {
        const KeyLookup found = set.key_places.find(&path, key);
        out.push_back(id.str() + " " + key + ": " +
                      (!found.kept ? "not kept"
                       : found.at
                           ? std::to_string(found.at->line) + ":" + std::to_string(found.at->column)
                           : "absent"));
      }
    }
    return out;
  };
  auto placed_one = RequirementSet<>::load_from_repo_root(
      dir.path(), LoadOptions{.threads = 1, .key_paths = key_paths});
  ASSERT_TRUE(placed_one.has_value()) << placed_one.error().message();
  const std::vector<std::string> one_places = places(*placed_one);
  ASSERT_TRUE(std::any_of(one_places.begin(), one_places.end(),
                          [](const std::string& place) { return place.ends_with(":1"); }));
  for (const std::size_t threads : {2u, 8u, 0u}) {
    auto placed = RequirementSet<>::load_from_repo_root(
        dir.path(), LoadOptions{.threads = threads, .key_paths = key_paths});
    ASSERT_TRUE(placed.has_value()) << placed.error().message();
    EXPECT_EQ(places(*placed), one_places) << threads;
    auto many = RequirementSet<>::load_from_repo_root(dir.path(), LoadOptions{.threads = threads});
    ASSERT_TRUE(many.has_value()) << many.error().message();
    ASSERT_EQ(many->diagnostics.size(), one->diagnostics.size()) << threads;
    for (std::size_t i = 0; i < one->diagnostics.size(); ++i) {
      ASSERT_EQ(describe(many->diagnostics[i], dir.path()),
                describe(one->diagnostics[i], dir.path()))
          << threads << " threads, finding " << i;
    }
    EXPECT_TRUE(many->requirements == one->requirements) << threads;
    EXPECT_TRUE(many->needs == one->needs) << threads;
    EXPECT_TRUE(many->stakeholders == one->stakeholders) << threads;
    EXPECT_EQ(many->requirement_paths, one->requirement_paths) << threads;
    EXPECT_EQ(many->need_paths, one->need_paths) << threads;
    EXPECT_EQ(many->stakeholder_paths, one->stakeholder_paths) << threads;
    EXPECT_EQ(many->unparsed_ids, one->unparsed_ids) << threads;
  }
}

}  // namespace
}  // namespace vell::repository

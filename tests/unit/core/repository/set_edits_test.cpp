// In-place edits of item files: rehashing, stamping a baseline and appending an activity each
// touch only the lines they must, leave unchanged files alone (modification time included)
// and keep the loaded set in step with the files.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/repository/edit_toml_file.hpp"
#include "core/repository/free_set.hpp"
#include "core/repository/requirement_set.hpp"
#include "core/repository/stale_items.hpp"
#include "repo_test_support.hpp"

namespace vell::repository {
namespace {

namespace fs = std::filesystem;
using testing::golden_dir;
using testing::read_text;
using testing::ScratchDir;

const fs::file_time_type kPast = fs::file_time_type::clock::now() - std::chrono::hours(24);

// Sets every file's modification time to kPast, so a rewrite shows.
void age_files(const fs::path& root) {
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) fs::last_write_time(entry.path(), kPast);
  }
}

void expect_untouched(const fs::path& root) {
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      EXPECT_EQ(fs::last_write_time(entry.path()), kPast) << entry.path() << " was rewritten";
    }
  }
}

class EditsRepository : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.copy_golden("edits");
    age_files(dir_.path());
    auto loaded = RequirementSet<>::load_from_repo_root(dir_.path());
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
    set_.emplace(std::move(*loaded));
    ASSERT_TRUE(set_->diagnostics.empty());
  }

  // Every item file must equal its expected text in `expected` (a golden folder holding the
  // changed files only) or, when not there, its original text with its old modification time.
  void expect_files(const std::string& expected) const {
    const fs::path original = golden_dir() / "edits";
    for (const auto& entry : fs::recursive_directory_iterator(original)) {
      if (!entry.is_regular_file()) continue;
      const fs::path relative = entry.path().lexically_relative(original);
      const fs::path changed = golden_dir() / expected / relative;
      const fs::path actual = dir_.path() / relative;
      if (fs::exists(changed)) {
        EXPECT_EQ(read_text(actual), read_text(changed)) << relative;
      } else {
        EXPECT_EQ(read_text(actual), read_text(entry.path())) << relative;
        EXPECT_EQ(fs::last_write_time(actual), kPast) << relative << " was rewritten";
      }
    }
  }

  fs::path item(const char* relative) const { return dir_.path() / ".vell" / relative; }

  ScratchDir dir_;
  std::optional<RequirementSet<>> set_;
};

std::vector<std::string> ids_of(const std::vector<StaleHash>& stale) {
  std::vector<std::string> out;
  for (const auto& entry : stale) out.push_back(entry.entity.id());
  return out;
}

TEST_F(EditsRepository, StaleHashesListRequirementsThenNeeds) {
  // A stored hash in another form (upper case) is stale; a missing one only on request.
  EXPECT_EQ(ids_of(set_->stale_hashes(false)),
            (std::vector<std::string>{"REQ-SYS-0001", "NEED-0001"}));
  const auto all = set_->stale_hashes(true);
  EXPECT_EQ(ids_of(all), (std::vector<std::string>{"REQ-SYS-0001", "REQ-SYS-0002", "NEED-0001"}));
  EXPECT_EQ(all[0].path, item("requirements/REQ-SYS-0001.toml"));
  EXPECT_EQ(all[0].entity.kind(), model::EntityKind::kRequirement);
  EXPECT_EQ(all[2].entity.kind(), model::EntityKind::kNeed);
  EXPECT_EQ(all[2].hash, set_->needs.at(model::NeedId("NEED-0001")).compute_content_hash());
}

// The stale items point at ids and paths the set keeps, which outlive the records' contents,
// and say what the stale list says.
TEST_F(EditsRepository, StaleItemsPointIntoTheSetAndOutliveTheRecordsContents) {
  const auto all = set_->stale_hashes(true);
  const std::vector<StaleItem> items = stale_items(*set_, true);
  // Without hashes: the same items, for a report that names them only.
  const std::vector<StaleItem> named = stale_items(*set_, false, /*with_hashes=*/false);
  drop_record_contents(*set_);
  EXPECT_EQ(set_->requirements.at(model::RequirementId("REQ-SYS-0001")).title, "");
  ASSERT_EQ(items.size(), all.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].entity(), all[i].entity) << i;
    EXPECT_EQ(*items[i].path, all[i].path) << i;
    EXPECT_EQ(items[i].hash, all[i].hash) << i;
  }
  EXPECT_EQ(items[0].path, &set_->requirement_paths.begin()->second);
  ASSERT_EQ(named.size(), 2U);
  EXPECT_EQ(named[0].entity().id(), "REQ-SYS-0001");
  EXPECT_EQ(named[1].entity().id(), "NEED-0001");
  EXPECT_TRUE(named[0].hash.empty());
}

// Loading compares each stored hash with a fresh one on its reading thread; the verdicts are
// those of hashing every item after the load, whatever the thread count, and rehashing keeps
// them true.
TEST_F(EditsRepository, LoadingFindsWhichStoredHashesAreCurrent) {
  const auto expect_verdicts = [](const RequirementSetData& set) {
    std::size_t current = 0;
    const auto check = [&](const auto& item) {
      const bool fresh = item.content_hash && *item.content_hash == item.compute_content_hash();
      EXPECT_EQ(item.stored_hash_check.state,
                fresh ? model::StoredHash::kCurrent : model::StoredHash::kStale)
          << item.id.str();
      EXPECT_EQ(model::current_content_hash(item), item.compute_content_hash()) << item.id.str();
      current += fresh;
    };
    for (const auto& [id, requirement] : set.requirements) check(requirement);
    for (const auto& [id, need] : set.needs) check(need);
    return current;
  };
  EXPECT_GT(expect_verdicts(*set_), 0U);
  auto one_thread = RequirementSet<>::load_from_repo_root(dir_.path(), LoadOptions{.threads = 1});
  ASSERT_TRUE(one_thread.has_value()) << one_thread.error().message();
  expect_verdicts(*one_thread);

  ASSERT_TRUE(set_->rehash(true).has_value());
  EXPECT_EQ(expect_verdicts(*set_), set_->requirements.size() + set_->needs.size());
  EXPECT_TRUE(set_->stale_hashes(true).empty());
}

// A record made or changed outside loading has no verdict, so its hash is computed.
TEST(StoredHashCheck, AnUncheckedRecordIsHashed) {
  model::Requirement requirement;
  requirement.id = model::RequirementId("REQ-SYS-0001");
  requirement.statement = "The system shall start.";
  requirement.content_hash = requirement.compute_content_hash();
  EXPECT_EQ(requirement.stored_hash_check.state, model::StoredHash::kUnchecked);
  EXPECT_TRUE(model::stored_hash_is_current(requirement));
  model::check_stored_hash(requirement);
  EXPECT_EQ(requirement.stored_hash_check.state, model::StoredHash::kCurrent);
  requirement.statement = "The system shall stop.";
  requirement.stored_hash_check = {};
  EXPECT_FALSE(model::stored_hash_is_current(requirement));
  EXPECT_EQ(model::current_content_hash(requirement), requirement.compute_content_hash());
  // The verdict is no part of the record's value.
  model::Requirement checked = requirement;
  model::check_stored_hash(checked);
  EXPECT_EQ(checked, requirement);
}

TEST_F(EditsRepository, RehashChangesOnlyTheHashLines) {
  auto written = set_->rehash(true);
  ASSERT_TRUE(written.has_value()) << written.error().message();
  EXPECT_EQ(ids_of(*written),
            (std::vector<std::string>{"REQ-SYS-0001", "REQ-SYS-0002", "NEED-0001"}));
  expect_files("edits.rehashed");
  for (const auto& entry : *written) {
    if (entry.entity.kind() == model::EntityKind::kNeed) {
      EXPECT_EQ(set_->needs.at(model::NeedId(entry.entity.id())).content_hash, entry.hash);
    } else {
      EXPECT_EQ(set_->requirements.at(model::RequirementId(entry.entity.id())).content_hash,
                entry.hash);
    }
  }

  // Nothing is stale any more: a second run writes nothing.
  age_files(dir_.path());
  auto again = set_->rehash(true);
  ASSERT_TRUE(again.has_value()) << again.error().message();
  EXPECT_TRUE(again->empty());
  expect_untouched(dir_.path());
}

// A file saved between the loading and the rewrite gets the hash of the text it then holds,
// which is the text the edit writes into; a save that no longer reads as an item fails the
// rehash, and nothing is written.
TEST_F(EditsRepository, RehashWritesTheHashOfTheTextItEdits) {
  const fs::path saved = item("requirements/REQ-SYS-0001.toml");
  std::string text = read_text(saved);
  text.replace(text.find("shall start."), 12, "shall start quickly.");
  testing::write_text(saved, text);
  auto written = set_->rehash(true);
  ASSERT_TRUE(written.has_value()) << written.error().message();
  auto reloaded = RequirementSet<>::load_from_repo_root(dir_.path());
  ASSERT_TRUE(reloaded.has_value()) << reloaded.error().message();
  const model::Requirement& requirement =
      reloaded->requirements.at(model::RequirementId("REQ-SYS-0001"));
  EXPECT_EQ(requirement.statement, "The system shall start quickly.");
  EXPECT_EQ(requirement.stored_hash_check.state, model::StoredHash::kCurrent);
  EXPECT_EQ(written->front().hash, *requirement.content_hash);
  EXPECT_EQ(set_->requirements.at(model::RequirementId("REQ-SYS-0001")).content_hash,
            requirement.content_hash);

  testing::write_text(saved, read_text(golden_dir() / "edits/.vell/requirements/REQ-SYS-0001.toml"));
  auto stale = RequirementSet<>::load_from_repo_root(dir_.path());
  ASSERT_TRUE(stale.has_value()) << stale.error().message();
  testing::write_text(saved, "id = \"REQ-SYS-0001\"\n");
  age_files(dir_.path());
  auto failed = stale->rehash(true);
  ASSERT_FALSE(failed.has_value());
  EXPECT_NE(failed.error().get_if<model::errors::TomlEdit>(), nullptr) << failed.error().debug();
  EXPECT_NE(failed.error().message().find(saved.string()), std::string::npos);
  EXPECT_EQ(read_text(saved), "id = \"REQ-SYS-0001\"\n");
  expect_untouched(dir_.path());
}

TEST_F(EditsRepository, StampBaselineTwiceChangesNothingTheSecondTime) {
  const util::Date date{2025, 3, 31};
  const std::vector<fs::path> every_file = {item("requirements/REQ-SYS-0001.toml"),
                                            item("requirements/REQ-SYS-0002.toml"),
                                            item("requirements/REQ-SYS-0003.toml")};
  auto forecast = set_->forecast_baseline_stamp("Ann", date);
  ASSERT_TRUE(forecast.has_value()) << forecast.error().message();
  EXPECT_EQ(*forecast, every_file);
  auto listing = [this] {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
      paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
  };
  const std::vector<fs::path> before = listing();
  {
    // Made and dropped: nothing of it lands, not even a temporary.
    auto dropped = set_->prepare_baseline_stamp("Ann", date);
    ASSERT_TRUE(dropped.has_value()) << dropped.error().message();
    EXPECT_EQ(dropped->changed(), every_file);
  }
  expect_untouched(dir_.path());
  EXPECT_EQ(listing(), before);
  auto stamp = set_->prepare_baseline_stamp("Ann", date);
  ASSERT_TRUE(stamp.has_value()) << stamp.error().message();
  EXPECT_EQ(stamp->changed(), every_file);
  auto stamped = set_->stamp_baseline(std::move(*stamp), "Ann", date);
  ASSERT_TRUE(stamped.has_value()) << stamped.error().message();
  expect_files("edits.stamped");
  for (const auto& [id, requirement] : set_->requirements) {
    ASSERT_TRUE(requirement.approval.has_value()) << id;
    EXPECT_EQ(requirement.approval->baselined_at, date);
    EXPECT_EQ(requirement.approval->baselined_by, "Ann");
  }
  EXPECT_EQ(set_->requirements.at(model::RequirementId("REQ-SYS-0002")).approval->approved_by,
            std::vector<std::string>{"Bob"});

  age_files(dir_.path());
  auto again = set_->prepare_baseline_stamp("Ann", date);
  ASSERT_TRUE(again.has_value()) << again.error().message();
  EXPECT_TRUE(again->changed().empty());
  ASSERT_TRUE(set_->stamp_baseline(std::move(*again), "Ann", date).has_value());
  expect_untouched(dir_.path());

  // Files read back with the stamped values, the quoted date now a bare one.
  auto reloaded = RequirementSet<>::load_from_repo_root(dir_.path());
  ASSERT_TRUE(reloaded.has_value()) << reloaded.error().message();
  EXPECT_EQ(reloaded->requirements, set_->requirements);
}

TEST_F(EditsRepository, AppendActivityWritesIdAndNameOnly) {
  model::VerificationActivity first;
  first.id = "VA-SYS-0001-01";
  first.name = "Start test";
  first.procedure = "Not written";
  first.status = "Not written";
  model::VerificationActivity second;
  second.id = "VA-SYS-0002-02";
  second.name = "Second stop test";

  auto path = set_->append_activity(model::RequirementId("REQ-SYS-0001"), first);
  ASSERT_TRUE(path.has_value()) << path.error().message();
  EXPECT_EQ(*path, item("requirements/REQ-SYS-0001.toml"));
  auto other = set_->append_activity(model::RequirementId("REQ-SYS-0002"), second);
  ASSERT_TRUE(other.has_value()) << other.error().message();
  expect_files("edits.activity");
}

TEST_F(EditsRepository, AppendActivityToAnInlineVerificationFails) {
  model::VerificationActivity activity;
  activity.id = "VA-SYS-0003-01";
  activity.name = "n";
  auto path = set_->append_activity(model::RequirementId("REQ-SYS-0003"), activity);
  ASSERT_FALSE(path.has_value());
  const auto* edit = path.error().get_if<model::errors::TomlEdit>();
  ASSERT_NE(edit, nullptr) << path.error().message();
  EXPECT_EQ(edit->path, item("requirements/REQ-SYS-0003.toml"));
  expect_files("edits");  // nothing changed
}

TEST(EditTomlFile, FailuresNameTheFile) {
  ScratchDir dir;
  const fs::path missing = dir.path() / "missing.toml";
  // The paths come from a loading: a file gone since was removed meanwhile, a change.
  auto absent = write_content_hash(missing, "v1:x");
  ASSERT_FALSE(absent.has_value());
  EXPECT_EQ(absent.error().message(),
            missing.string() + " changed while vell was writing; run the command again");
  EXPECT_FALSE(fs::exists(missing));
  fs::create_directory(dir.path() / "folder.toml");
  auto unreadable = write_content_hash(dir.path() / "folder.toml", "v1:x");
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_NE(unreadable.error().get_if<model::errors::Io>(), nullptr)
      << unreadable.error().message();

  dir.write("broken.toml", "a = \n");
  auto broken = write_content_hash(dir.path() / "broken.toml", "v1:x");
  ASSERT_FALSE(broken.has_value());
  const auto* edit = broken.error().get_if<model::errors::TomlEdit>();
  ASSERT_NE(edit, nullptr) << broken.error().message();
  EXPECT_EQ(edit->path, dir.path() / "broken.toml");
  EXPECT_EQ(read_text(dir.path() / "broken.toml"), "a = \n");
}

TEST(EditTomlFile, MissingHashGoesBeforeTheFirstTable) {
  ScratchDir dir;
  dir.write("item.toml", "id = \"N\"  # id\n\n[acceptance]\ncriteria = \"c\"\n");
  auto changed = write_content_hash(dir.path() / "item.toml", "v1:abc");
  ASSERT_TRUE(changed.has_value()) << changed.error().message();
  EXPECT_TRUE(*changed);
  EXPECT_EQ(read_text(dir.path() / "item.toml"),
            "id = \"N\"  # id\ncontent_hash = \"v1:abc\"\n\n[acceptance]\ncriteria = \"c\"\n");
  auto same = write_content_hash(dir.path() / "item.toml", "v1:abc");
  ASSERT_TRUE(same.has_value());
  EXPECT_FALSE(*same);
}

// Many files are edited on several threads; the outcome must still be the one of going through
// them in order: the changed paths in the order given, and on failure the earliest failing file
// named, with no file touched and no temporary left behind.
TEST(EditTomlFiles, ManyFilesKeepTheOrderAndTheEarliestFailure) {
  ScratchDir dir;
  std::vector<std::pair<fs::path, DocumentEdit>> edits;
  std::vector<fs::path> expected_changed;
  for (int i = 0; i < 400; ++i) {
    const std::string name = "item-" + std::to_string(i) + ".toml";
    // Every fifth file already holds the hash, so its edit changes nothing.
    const bool current = i % 5 == 0;
    dir.write(name, std::string("id = \"N\"\n") + (current ? "content_hash = \"v1:h\"\n" : ""));
    edits.emplace_back(dir.path() / name, content_hash_edit("v1:h"));
    if (!current) expected_changed.push_back(dir.path() / name);
  }
  auto changed = edit_toml_files(edits);
  ASSERT_TRUE(changed.has_value()) << changed.error().message();
  EXPECT_EQ(*changed, expected_changed);
  EXPECT_EQ(read_text(dir.path() / "item-7.toml"), "id = \"N\"\ncontent_hash = \"v1:h\"\n");

  for (auto& edit : edits) edit.second = content_hash_edit("v1:other");
  dir.write("item-250.toml", "a = \n");
  dir.write("item-390.toml", "b = \n");
  fs::remove(dir.path() / "item-333.toml");
  auto failed = edit_toml_files(edits);
  ASSERT_FALSE(failed.has_value());
  const auto* edit = failed.error().get_if<model::errors::TomlEdit>();
  ASSERT_NE(edit, nullptr) << failed.error().message();
  EXPECT_EQ(edit->path, dir.path() / "item-250.toml");
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    ++files;
    EXPECT_EQ(read_text(entry.path()).find("other"), std::string::npos) << entry.path();
  }
  EXPECT_EQ(files, 399u);

  // Files removed since the loading are no failure: they are named, in the order given, and
  // stay removed, while every other file lands.
  dir.write("item-250.toml", "id = \"N\"\n");
  dir.write("item-390.toml", "id = \"N\"\n");
  fs::remove(dir.path() / "item-17.toml");
  auto gone = edit_toml_files(edits);
  ASSERT_FALSE(gone.has_value());
  const auto* left = gone.error().get_if<model::errors::ChangedWhileWriting>();
  ASSERT_NE(left, nullptr) << gone.error().message();
  EXPECT_EQ(left->paths,
            (std::vector<fs::path>{dir.path() / "item-17.toml", dir.path() / "item-333.toml"}));
  files = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    ++files;
    EXPECT_NE(read_text(entry.path()).find("content_hash = \"v1:other\""), std::string::npos)
        << entry.path();
  }
  EXPECT_EQ(files, 398u);
}

}  // namespace
}  // namespace vell::repository

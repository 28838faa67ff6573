// Loading a repository: every bad item file becomes one load diagnostic and loading goes on;
// only a repository that is unusable as a whole fails.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/repository/requirement_set.hpp"
#include "repo_test_support.hpp"

namespace vell::repository {
namespace {

using testing::describe;
using testing::ScratchDir;

// Splits at newlines without adding an empty entry for a final one: `a\nb\n` gives `a` and `b`. If
// the last line has no newline, `end` is `npos`, the length passed to `substr` is cut to what
// remains, and the loop stops before `end + 1` could wrap to 0.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Ids come out in the map's own iteration order, and the tests compare them with exact lists, so
// that order is part of what is checked.
template <class Map>
std::vector<std::string> keys(const Map& map) {
  std::vector<std::string> out;
  for (const auto& [id, value] : map) out.push_back(id.str());
  return out;
}

// GoogleTest builds a new fixture object for each test, so every test works on its own fresh copy
// of the sample tree and may change it freely.
class SampleRepository : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.copy_golden("sample");
    // Bytes that are not UTF-8 cannot live in the golden tree's text files.
    dir_.write(".vell/requirements/bad-utf8.toml", "id = \"REQ-SYS-0009\"\ntitle = \"\xff\"\n");
  }
  ScratchDir dir_;
};

TEST_F(SampleRepository, ReportsEveryBadFileAndLoadsTheRest) {
  auto set = RequirementSet<>::load_from_repo_root(dir_.path());
  ASSERT_TRUE(set.has_value()) << set.error().message();

  std::vector<std::string> found;
  // `describe` replaces the scratch path with `<root>`, because the directory differs from run to
  // run while the golden list is fixed. The comparison covers the order of the findings as well as
  // their text.
  for (const auto& diagnostic : set->diagnostics)
    found.push_back(describe(diagnostic, dir_.path()));
  EXPECT_EQ(found, lines_of(testing::read_text(testing::golden_dir() / "sample.diagnostics.txt")));

  EXPECT_EQ(keys(set->requirements),
            (std::vector<std::string>{"REQ-SYS-0001", "REQ-SYS-0002", "REQ-SYS-0003"}));
  EXPECT_EQ(keys(set->needs), std::vector<std::string>{"NEED-0001"});
  EXPECT_EQ(keys(set->stakeholders), std::vector<std::string>{"STK-0001"});
  // These are ids whose files could not be loaded as records. The file with bad UTF-8 has a
  // readable id line for `REQ-SYS-0009`, yet that id is not among them.
  EXPECT_EQ(set->unparsed_ids, (std::unordered_set<std::string>{"REQ-SYS-0005", "NEED-0002"}));
  // The four VL100 files and the two VL101 duplicates, whose records were dropped; a misnamed
  // file loads.
  EXPECT_EQ(set->unloaded_files, 6u);
  EXPECT_EQ(set->requirements.at(model::RequirementId("REQ-SYS-0001")).statement,
            "The system shall start.");
}

TEST_F(SampleRepository, PathsAreTheDirectoriesJoinedWithTheListedFiles) {
  auto set = RequirementSet<>::load_from_repo_root(dir_.path());
  ASSERT_TRUE(set.has_value()) << set.error().message();
  const auto requirements = dir_.path() / ".vell/requirements";
  EXPECT_EQ(set->root, dir_.path());
  EXPECT_EQ(set->config_path, dir_.path() / ".vell/config.toml");
  EXPECT_EQ(set->requirements_dir, requirements);
  EXPECT_EQ(set->needs_dir, dir_.path() / ".vell/needs");

  // The kind of the reference matters as much as its text: the same id asked for as a need and as
  // a requirement can give different answers.
  struct Case {
    model::EntityRef ref;
    const char* expected;  // relative to the root; nullptr for none
  };
  const Case cases[] = {
      // The duplicate in copy.toml was discarded; the first file keeps the id.
      {model::RequirementId("REQ-SYS-0001"), ".vell/requirements/SYS/REQ-SYS-0001.toml"},
      {model::RequirementId("REQ-SYS-0003"), ".vell/requirements/SYS/OLD.toml"},
      {model::NeedId("NEED-0001"), ".vell/needs/NEED-0001.toml"},
      {model::StakeholderId("STK-0001"), ".vell/stakeholders/STK-0001.toml"},
      // Only in unparsed_ids.
      {model::RequirementId("REQ-SYS-0005"), nullptr},
      // Loaded, but as a requirement: the need of that id was discarded.
      {model::NeedId("REQ-SYS-0002"), nullptr},
  };
  for (const Case& c : cases) {
    const auto path = set->path_of(c.ref);
    // The null check comes first because joining a null pointer to a path would be undefined
    // behaviour.
    if (c.expected == nullptr) {
      EXPECT_FALSE(path.has_value()) << c.ref.id();
    } else {
      ASSERT_TRUE(path.has_value()) << c.ref.id();
      EXPECT_EQ(*path, dir_.path() / c.expected);
    }
  }
  EXPECT_FALSE(set->git.has_repository());
}

TEST(Load, MissingRequirementsDirectoryIsAnIoError) {
  ScratchDir dir;
  dir.copy_golden("sample");
  // The requirements folder is the one item folder that must exist. The next test shows that
  // absent needs and stakeholders are no error.
  std::filesystem::remove_all(dir.path() / ".vell/requirements");
  auto set = RequirementSet<>::load_from_repo_root(dir.path());
  ASSERT_FALSE(set.has_value());
  const auto* io = set.error().get_if<model::errors::Io>();
  ASSERT_NE(io, nullptr) << set.error().message();
  EXPECT_EQ(io->path, dir.path() / ".vell/requirements");
  // The whole text is compared, including the system's wording and number 2 for a missing file.
  EXPECT_EQ(set.error().message(), "io error on " + (dir.path() / ".vell/requirements").string() +
                                       ": No such file or directory (os error 2)");
}

TEST(Load, EmptyRequirementsAndAbsentOrPlainFileItemDirectories) {
  ScratchDir dir;
  dir.write(".vell/config.toml", testing::minimal_config());
  std::filesystem::create_directories(dir.path() / ".vell/requirements");
  // A needs path that is a regular file counts as absent; there is no stakeholders folder.
  dir.write(".vell/needs", "not a folder\n");
  auto set = RequirementSet<>::load_from_repo_root(dir.path());
  ASSERT_TRUE(set.has_value()) << set.error().message();
  EXPECT_TRUE(set->requirements.empty());
  EXPECT_TRUE(set->needs.empty());
  EXPECT_TRUE(set->stakeholders.empty());
  EXPECT_TRUE(set->diagnostics.empty());
}

TEST(Load, RepositoryFailuresEndLoading) {
  struct Case {
    const char* name;
    const char* config;  // nullptr: no file; "id_pattern..." goes into a valid configuration
    const char* message_start;
  };
  // The rows fail at successive stages: reading the file, its schema version, its contents, and
  // the id pattern. A file holding nothing but version 2 is reported for its version, not for the
  // keys it lacks, so the version has to be checked before the rest.
  const Case cases[] = {
      {"no_config", nullptr, "io error on <root>/.vell/config.toml: No such file or directory"},
      {"other_schema", "schema_version = 2\n", "<root>/.vell/config.toml has schema_version 2"},
      {"bad_config", "schema_version = 1\n", "failed to parse TOML <root>/.vell/config.toml"},
      {"bad_pattern", "id_pattern = \"(\"", "invalid id pattern regex `(`: "},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.path() / ".vell/requirements");
    if (c.config != nullptr) {
      const std::string_view config = c.config;
      // Both branches of the conditional become a `std::string_view`. The string built by
      // `minimal_config` is a temporary that lives until `write` returns, so the view must not be
      // kept in a variable.
      dir.write(".vell/config.toml",
                config.starts_with("id_pattern") ? testing::minimal_config(config) : config);
    }
    auto set = RequirementSet<>::load_from_repo_root(dir.path());
    ASSERT_FALSE(set.has_value()) << c.name;
    std::string message = set.error().message();
    const std::string root = dir.path().string();
    // The pattern error names no path. Without this guard `replace` would be called at `npos` and
    // throw.
    if (message.find(root) != std::string::npos)
      message.replace(message.find(root), root.size(), "<root>");
    // `rfind` with position 0 tests for a prefix. Only the start is compared, since the tail holds
    // details such as the regex library's own wording.
    EXPECT_EQ(message.rfind(c.message_start, 0), 0u) << c.name << ": " << message;
  }
}

TEST(Load, FifoNamedLikeAnItemFileDoesNotHang) {
  ScratchDir dir;
  dir.write(".vell/config.toml", testing::minimal_config());
  std::filesystem::create_directories(dir.path() / ".vell/requirements");
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here. A
  // load that opened it that way would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((dir.path() / ".vell/requirements/pipe.toml").c_str(), 0600), 0);
  auto set = RequirementSet<>::load_from_repo_root(dir.path());
  ASSERT_TRUE(set.has_value()) << set.error().message();
  // The pipe becomes one ordinary finding, and the load as a whole still succeeds.
  ASSERT_EQ(set->diagnostics.size(), 1u);
  EXPECT_EQ(set->diagnostics[0].code(), "VL100");
}

TEST(Load, ConfiguredAbsoluteDirectoryReplacesTheRoot) {
  ScratchDir dir;
  // The second directory lies outside the repository root, so the item can be found only through
  // the configured path.
  ScratchDir elsewhere;
  elsewhere.write("REQ-SYS-0001.toml",
                  testing::read_text(testing::golden_dir() / "sample/.vell/requirements/SYS/"
                                                             "REQ-SYS-0001.toml"));
  dir.write(".vell/config.toml", testing::minimal_config("", "requirements_dir = \"" +
                                                                 elsewhere.path().string() + "\""));
  // Joining an absolute path to the root with `/` yields the absolute path alone, which is why
  // `requirements_dir` equals the other directory exactly. This root has no `.vell/requirements`,
  // so falling back to the default folder would fail the load.
  auto set = RequirementSet<>::load_from_repo_root(dir.path());
  ASSERT_TRUE(set.has_value()) << set.error().message();
  EXPECT_EQ(set->requirements_dir, elsewhere.path());
  EXPECT_EQ(set->requirements.size(), 1u);
}

}  // namespace
}  // namespace vell::repository

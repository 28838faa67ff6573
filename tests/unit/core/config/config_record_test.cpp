/*
 * Reads configuration text into whole records and checks either the record or the exact error
 * text. Documents come from document(), which swaps tables of the shared fixture, or from
 * with_top_level(), which puts extra lines right after schema_version. expect_config() hands back
 * the record for comparison, while expect_errors() compares the message, key path and source text
 * of a failure in one string. The last test goes the other way and turns default records into
 * JSON.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_test_support.hpp"
#include "core/config/config.hpp"
#include "util/json_writer.hpp"

namespace vell::config {
namespace {

using testing::document;
using testing::ErrorCase;

// Tail of the unknown-key message for the top level. It is compared as exact text, so the order of
// the names matters as much as the names.
const std::string kThirteenKeys =
    "one of `schema_version`, `repository`, `project`, `identification`, `categories`, `types`, "
    "`verification`, `lifecycle`, `priority`, `criticality`, `standards`, `validation`, `scan`";

TEST(ConfigRecordTest, MinimalDocumentGetsTheDefaults) {
  const Config config = testing::expect_config(document({}));
  EXPECT_EQ(config.schema_version, 1u);
  EXPECT_EQ(config.repository, RepositoryLayout{});
  EXPECT_EQ(config.scan, ScanConfig{});
  EXPECT_TRUE(config.standards.empty());
  EXPECT_TRUE(config.categories.empty());
}

// Version 7 comes back as 7, so code that reads a record without load_config has to check the
// version itself.
TEST(ConfigRecordTest, RecordReaderAcceptsAnyU32Version) {
  // Only load_config refuses other versions; the record itself takes the number.
  EXPECT_EQ(
      testing::expect_config(document({{"schema_version", "schema_version = 7\n"}})).schema_version,
      7u);
}

// Several cases hold two faults to fix which one is reported. With `project` and `validation` both
// absent, `project` is named. A bad value in a table that is present comes before an absent table,
// and so does an unknown key. Empty backquotes after the @ mean that the error has a span whose
// first line is empty, which differs from "<no span>".
TEST(ConfigRecordTest, ReadingErrors) {
  const std::vector<ErrorCase> cases = {
      {"validation_missing", document({{"validation", std::nullopt}}),
       "missing field `validation` @ ``"},
      {"project_and_validation_missing",
       document({{"project", std::nullopt}, {"validation", std::nullopt}}),
       "missing field `project` @ ``"},
      {"categories_missing", document({{"categories", std::nullopt}}),
       "missing field `categories` @ ``"},
      {"criticality_missing", document({{"criticality", std::nullopt}}),
       "missing field `criticality` @ ``"},
      {"unknown_key_wins_over_missing_tables",
       "schema_version = 1\nowner = \"me\"\n[types]\nallowed = []\n",
       "unknown field `owner`, expected " + kThirteenKeys + " @ `owner`"},
      {"first_faulty_table_by_key_order",
       document({{"categories", "[categories.SYS]\nname = \"S\"\nlevel = \"1\"\n"},
                 {"verification", "[verification]\nmethods = 1\nlevels = []\nphases = []\n"}}),
       "invalid type: string \"1\", expected u8 @categories.SYS.level `\"1\"`"},
      {"fault_inside_a_table_wins_over_a_missing_table",
       document({{"project", std::nullopt}, {"types", "[types]\nallowed = \"x\"\n"}}),
       "invalid type: string \"x\", expected a sequence @types.allowed `\"x\"`"},
  };
  testing::expect_errors(cases);
}

TEST(ConfigRecordTest, RepositoryAndScanTablesMayBeEmptyOrAbsent) {
  const Config absent = testing::expect_config(document({}));
  // The same emptiness in three spellings: table headers, inline tables and empty arrays. The
  // arrays work because both records can also be read by position, where elements left off the end
  // take their defaults.
  for (const char* form :
       {"[repository]\n[scan]\n", "repository = {}\nscan = {}\n", "repository = []\nscan = []\n"}) {
    const Config config = testing::expect_config(testing::with_top_level(form));
    EXPECT_EQ(config, absent) << form;
  }
}

// A table sets fields by name, an array by position: requirements_dir, stakeholders_dir,
// needs_dir, required_files, required_dirs.
TEST(ConfigRecordTest, RepositoryLayoutForms) {
  const auto read = [](const std::string& repository) {
    return testing::expect_config(testing::with_top_level(repository)).repository;
  };
  RepositoryLayout expected;
  expected.needs_dir = "n";
  EXPECT_EQ(read("[repository]\nneeds_dir = \"n\"\n"), expected);

  // Two elements fill the first two fields; the other three keep their defaults.
  expected = RepositoryLayout{};
  expected.requirements_dir = "r";
  expected.stakeholders_dir = "s";
  EXPECT_EQ(read("repository = [\"r\", \"s\"]\n"), expected);

  // `expected` still holds "r" and "s" from the step above. Lists are kept as written: the
  // repeated "a", the empty string and the unnormalised path all survive. The sixth element has no
  // field and is ignored, even though 5 is not a string.
  expected.needs_dir = "n";
  expected.required_files = {"a", "a"};
  expected.required_dirs = {"", "/abs/../x/"};
  EXPECT_EQ(read("repository = [\"r\", \"s\", \"n\", [\"a\", \"a\"], [\"\", \"/abs/../x/\"], 5]\n"),
            expected);
}

TEST(ConfigRecordTest, ScanConfigForms) {
  const auto read = [](const std::string& scan) {
    return testing::expect_config(testing::with_top_level(scan)).scan;
  };
  ScanConfig expected;
  expected.exclude = {"tests/fixtures/**"};
  EXPECT_EQ(read("[scan]\nexclude = [\"tests/fixtures/**\"]\n"), expected);

  // The extension keeps its dot and its capitals; reading does not normalise it.
  expected = ScanConfig{};
  expected.extensions = {".RS"};
  EXPECT_EQ(read("[scan]\nextensions = [\".RS\"]\n"), expected);

  // A list that is present but empty replaces the default, so paths becomes empty here and does
  // not fall back to ".".
  expected = ScanConfig{};
  expected.paths = {};
  expected.extensions = {};
  EXPECT_EQ(read("[scan]\npaths = []\nextensions = []\n"), expected);

  expected = ScanConfig{};
  expected.paths = {"src", "src"};
  EXPECT_EQ(read("scan = [[\"src\", \"src\"]]\n"), expected);

  // paths is still {"src", "src"} from the step above. The positions are paths, exclude,
  // extensions, and a fourth element is ignored.
  expected.exclude = {"x"};
  expected.extensions = {"py"};
  EXPECT_EQ(read("scan = [[\"src\", \"src\"], [\"x\"], [\"py\"], \"ignored\"]\n"), expected);
}

TEST(ConfigRecordTest, RepositoryAndScanErrors) {
  const std::string five =
      "one of `requirements_dir`, `stakeholders_dir`, `needs_dir`, `required_files`, "
      "`required_dirs`";
  const std::string three = "one of `paths`, `exclude`, `extensions`";
  // For an unknown key the quoted source text is the key, for a bad value it is the value. A bad
  // element of a positional array is reported under the table alone, as in `@repository` for ["r",
  // 5], because the array names no field. A date or time reads as a map with one private key, so
  // it fails as an unknown field and not as a wrong type.
  const std::vector<ErrorCase> cases = {
      {"misspelt_repository_key", document({}, "[repository]\nrequirement_dir = \"r\"\n"),
       "unknown field `requirement_dir`, expected " + five + " @repository `requirement_dir`"},
      {"required_files_string", document({}, "[repository]\nrequired_files = \"a\"\n"),
       "invalid type: string \"a\", expected a sequence @repository.required_files `\"a\"`"},
      {"repository_integer", testing::with_top_level("repository = 5\n"),
       "invalid type: integer `5`, expected struct RepositoryLayout @repository `5`"},
      {"repository_datetime", testing::with_top_level("repository = 2024-01-01\n"),
       "unknown field `$__toml_private_datetime`, expected " + five + " @repository `2024-01-01`"},
      {"repository_dir_integer", testing::with_top_level("repository = [\"r\", 5]\n"),
       "invalid type: integer `5`, expected a string @repository `5`"},
      {"misspelt_scan_key", document({}, "[scan]\npath = [\".\"]\n"),
       "unknown field `path`, expected " + three + " @scan `path`"},
      {"scan_exclude_string", document({}, "[scan]\nexclude = \"x\"\n"),
       "invalid type: string \"x\", expected a sequence @scan.exclude `\"x\"`"},
      {"scan_extension_integer", document({}, "[scan]\nextensions = [\"rs\", 1]\n"),
       "invalid type: integer `1`, expected a string @scan.extensions `1`"},
      {"scan_boolean", testing::with_top_level("scan = true\n"),
       "invalid type: boolean `true`, expected struct ScanConfig @scan `true`"},
      {"scan_datetime", testing::with_top_level("scan = 10:00:00\n"),
       "unknown field `$__toml_private_datetime`, expected " + three + " @scan `10:00:00`"},
  };
  testing::expect_errors(cases);
}

// Keys come out in alphabetical order, not in positional order: needs_dir is written first
// although it is the third element of the array form.
TEST(ConfigRecordTest, DefaultRecordsAsGenericJson) {
  EXPECT_EQ(util::to_json_text(serialize(RepositoryLayout{}), util::JsonStyle::kCompact),
            R"({"needs_dir":".vell/needs","required_dirs":[],"required_files":[],)"
            R"("requirements_dir":".vell/requirements","stakeholders_dir":".vell/stakeholders"})");
  EXPECT_EQ(util::to_json_text(serialize(ScanConfig{}), util::JsonStyle::kCompact),
            R"({"exclude":[],"extensions":["rs","py","go","ts","tsx","js","jsx","java","kt",)"
            R"("c","cc","cpp","h","hpp","cs","swift","rb"],"paths":["."]})");
}

}  // namespace
}  // namespace vell::config

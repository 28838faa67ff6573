/*
 * Loads configuration files from disk and checks the record, or the kind and text of the error.
 * Good files are compared as JSON with golden files; bad ones are written to a scratch folder
 * first. The failure cases fix the order of the checks: reading the file, its TOML syntax, the
 * schema version, then the full record. A fault in an earlier step hides those of later steps.
 */
#include "core/config/load_config.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "config_test_support.hpp"
#include "toml/json_form.hpp"
#include "util/json_writer.hpp"

namespace vell::config {
namespace {

namespace fs = std::filesystem;

// Reads in binary so that line ends are compared as stored. A file that cannot be opened gives an
// empty string, which fails the golden comparison because config_json() ends with a line feed.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Adds the line feed that ends the golden files.
std::string config_json(const Config& config) {
  util::JsonWriter json;
  toml::write_json(config, json);
  return json.finish().value() + "\n";
}

// A scratch folder per test, removed afterwards.
class LoadConfigTest : public ::testing::Test {
 protected:
  // The test name and process id keep tests and parallel runs apart. The folder is cleared first
  // in case an earlier run ended before TearDown.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(::testing::TempDir()) /
           ("vell_config_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The stream is a temporary, so it is flushed and closed at the end of its statement and the
  // file is complete when the path is returned. Binary mode lets a case store bytes that are not
  // valid UTF-8.
  fs::path write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path dir_;
};

// The golden file covers the whole record; the pattern is checked apart because it is computed
// from the record by id_pattern().
TEST_F(LoadConfigTest, InitTemplateLoadsWithEveryDefault) {
  auto config = load_config(testing::fixture_dir() / "init.toml");
  ASSERT_TRUE(config.has_value()) << config.error().message();
  EXPECT_EQ(config_json(*config), read_text(testing::golden_dir() / "init.json"));
  EXPECT_EQ(config->id_pattern(), R"(^REQ\-(SYS)\-\d{4,}$)");
}

// The field checks after the golden comparison tie the result to the default-constructed records,
// so the golden file cannot drift away from them unnoticed.
TEST_F(LoadConfigTest, MinimalConfigurationLoadsWithEveryDefault) {
  auto config = load_config(test_support::config_fixture_path());
  ASSERT_TRUE(config.has_value()) << config.error().message();
  EXPECT_EQ(config_json(*config), read_text(testing::golden_dir() / "minimal.json"));
  EXPECT_EQ(config->repository, RepositoryLayout{});
  EXPECT_EQ(config->scan, ScanConfig{});
  EXPECT_TRUE(config->standards.empty());
  EXPECT_TRUE(config->categories.empty());
  EXPECT_EQ(config->identification, IdentificationScheme{});
}

// The error type a case must produce, matched through get_if in the loop below.
enum class Kind { kIo, kTomlParse, kUnsupported };

// An empty `message` means that just the kind is checked.
struct LoadCase {
  const char* name;
  std::optional<std::string> content;  // nullopt: no file at the path
  Kind kind;
  std::string message;  // "{path}" stands for the path as passed
};

// The search starts again from the front after each replacement, so `path` must not contain the
// marker itself.
std::string fill_path(std::string text, const std::string& path) {
  const std::string marker = "{path}";
  for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker)) {
    text.replace(at, marker.size(), path);
  }
  return text;
}

TEST_F(LoadConfigTest, FailuresByKind) {
  // The fixture without its version line, so that a case can put its own in front without defining
  // the key twice.
  const std::string full_tail = testing::document({{"schema_version", std::nullopt}});
  // An absent version counts as 0, so an empty file, or one with the key just inside a table, is
  // unsupported and not a parse error. 4294967295 still fits u32 and is unsupported, while
  // 4294967296 does not fit and is a parse error. In the reports, `schema_version = ` takes 17
  // characters, so the value starts at column 18. The last case passes the version check and fails
  // at the first missing table.
  const std::vector<LoadCase> cases = {
      {"missing", std::nullopt, Kind::kIo,
       "io error on {path}: No such file or directory (os error 2)"},
      {"not_utf8", std::string("schema_version = 1\nname = \"\xff\"\n"), Kind::kIo,
       "io error on {path}: file content is not valid UTF-8"},
      {"empty", "", Kind::kUnsupported,
       "{path} has schema_version 0, but this vell supports schema_version 1"},
      {"zero", "schema_version = 0\n" + full_tail, Kind::kUnsupported,
       "{path} has schema_version 0, but this vell supports schema_version 1"},
      {"two_only", "schema_version = 2\n", Kind::kUnsupported,
       "{path} has schema_version 2, but this vell supports schema_version 1"},
      {"two_with_other_faults", "schema_version = 2\nowner = \"x\"\ntypes = 5\n[[scan]]\n",
       Kind::kUnsupported, "{path} has schema_version 2, but this vell supports schema_version 1"},
      // The probe skips the other keys, so a float out of range does not hide the version.
      {"two_with_float_overflow", "schema_version = 2\nfoo = 1e400\n", Kind::kUnsupported,
       "{path} has schema_version 2, but this vell supports schema_version 1"},
      {"max_u32", "schema_version = 4294967295\n", Kind::kUnsupported,
       "{path} has schema_version 4294967295, but this vell supports schema_version 1"},
      {"only_inside_a_table", "[project]\nschema_version = 1\n", Kind::kUnsupported,
       "{path} has schema_version 0, but this vell supports schema_version 1"},
      {"two_with_syntax_error", "schema_version = 2\nname = \n", Kind::kTomlParse, ""},
      {"string_version", "schema_version = \"1\"\n" + full_tail, Kind::kTomlParse,
       "failed to parse TOML {path}: TOML parse error at line 1, column 18\n"
       "  |\n"
       "1 | schema_version = \"1\"\n"
       "  |                  ^^^\n"
       "invalid type: string \"1\", expected u32\n"},
      {"negative_version", "schema_version = -1\n" + full_tail, Kind::kTomlParse,
       "failed to parse TOML {path}: TOML parse error at line 1, column 18\n"
       "  |\n"
       "1 | schema_version = -1\n"
       "  |                  ^^\n"
       "invalid value: integer `-1`, expected u32\n"},
      {"version_beyond_u32", "schema_version = 4294967296\n" + full_tail, Kind::kTomlParse,
       "failed to parse TOML {path}: TOML parse error at line 1, column 18\n"
       "  |\n"
       "1 | schema_version = 4294967296\n"
       "  |                  ^^^^^^^^^^\n"
       "invalid value: integer `4294967296`, expected u32\n"},
      {"float_version", "schema_version = 1.0\n" + full_tail, Kind::kTomlParse,
       "failed to parse TOML {path}: TOML parse error at line 1, column 18\n"
       "  |\n"
       "1 | schema_version = 1.0\n"
       "  |                  ^^^\n"
       "invalid type: floating point `1.0`, expected u32\n"},
      {"version_only", "schema_version = 1\n", Kind::kTomlParse,
       "failed to parse TOML {path}: TOML parse error at line 1, column 1\n"
       "  |\n"
       "1 | schema_version = 1\n"
       "  | ^\n"
       "missing field `project`\n"},
  };
  for (const auto& c : cases) {
    // For a case without content even the parent folder is absent.
    const fs::path path = c.content ? write(std::string(c.name) + ".toml", *c.content)
                                    : dir_ / "absent" / "config.toml";
    auto config = load_config(path);
    ASSERT_FALSE(config.has_value()) << c.name;
    const auto& error = config.error();
    switch (c.kind) {
      case Kind::kIo:
        EXPECT_NE(error.get_if<model::errors::Io>(), nullptr) << c.name;
        break;
      case Kind::kTomlParse:
        EXPECT_NE(error.get_if<model::errors::TomlParse>(), nullptr) << c.name;
        break;
      case Kind::kUnsupported:
        // ASSERT, not EXPECT, because the next line dereferences the same pointer.
        ASSERT_NE(error.get_if<model::errors::UnsupportedSchemaVersion>(), nullptr) << c.name;
        EXPECT_EQ(error.get_if<model::errors::UnsupportedSchemaVersion>()->supported, 1u);
        break;
    }
    if (!c.message.empty()) {
      EXPECT_EQ(error.message(), fill_path(c.message, path.string())) << c.name;
    }
  }
}

// The scratch folder exists, so this is a failure to read and not a missing path. The error must
// carry the path that was passed.
TEST_F(LoadConfigTest, DirectoryIsAnIoError) {
  auto config = load_config(dir_);
  ASSERT_FALSE(config.has_value());
  const auto* io = config.error().get_if<model::errors::Io>();
  ASSERT_NE(io, nullptr) << config.error().message();
  EXPECT_EQ(io->path, dir_);
}

TEST_F(LoadConfigTest, SyntaxErrorWinsOverAnUnsupportedVersion) {
  const fs::path path = write("config.toml", "schema_version = 2\nname = \n");
  auto config = load_config(path);
  ASSERT_FALSE(config.has_value());
  ASSERT_NE(config.error().get_if<model::errors::TomlParse>(), nullptr);
  EXPECT_EQ(config.error().message().rfind(
                "failed to parse TOML " + path.string() + ": TOML parse error at line 2,", 0),
            0u)
      << config.error().message();
}

TEST_F(LoadConfigTest, PathIsKeptAsPassed) {
  // Normalising would shorten this to "no/config.toml", so the full text shows that the error
  // keeps the caller's spelling.
  const fs::path relative = fs::path("no") / ".." / "no" / "config.toml";
  auto config = load_config(relative);
  ASSERT_FALSE(config.has_value());
  const auto* io = config.error().get_if<model::errors::Io>();
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->path.string(), "no/../no/config.toml");
}

}  // namespace
}  // namespace vell::config

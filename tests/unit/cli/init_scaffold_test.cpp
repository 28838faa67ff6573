/*
 * Checks the files that init writes into a new repository and the project name it picks. Generated
 * texts are compared with golden files, and the configuration is also loaded back through the real
 * loader, which shows that it parses and carries the intended values. Name detection runs on small
 * project folders, each holding just the manifests its case needs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/commands/init.hpp"
#include "core/config/load_config.hpp"
#include "support/scratch_dir.hpp"
#include "unit/cli/golden.hpp"

namespace vell::cli::commands::init {
namespace {
namespace fs = std::filesystem;

// A project folder named "my-proj" inside a scratch directory: init names the project after it.
class TempRoot {
 public:
  // Runs after the members are initialised, so path_ is already set and only the folder itself is
  // left to create.
  TempRoot() { fs::create_directories(path_); }
  const fs::path& path() const { return path_; }
  void write(const fs::path& relative, const std::string& text) const {
    test_support::write_text(path_ / relative, text);
  }

 private:
  test_support::ScratchDir scratch_{"vell-init-"};
  // Built from scratch_, which therefore has to be declared first.
  fs::path path_ = scratch_.path() / "my-proj";
};

// The golden helper starts in `golden/cli`, so the leading `../authoring` leads to a sibling
// folder.
TEST(InitTemplates, MatchGoldenFiles) {
  EXPECT_EQ(config_text(".vell/requirements", "demo"),
            testing::golden("../authoring/config_default.toml"));
  EXPECT_EQ(example_stakeholder_text(), testing::golden("../authoring/STK-0001.toml"));
  EXPECT_EQ(example_need_text(), testing::golden("../authoring/NEED-0001.toml"));
}

struct EscapeCase {
  std::string_view text;
  std::string_view expected;
};

TEST(TomlBasicString, EscapesQuotesBackslashesAndControls) {
  const EscapeCase cases[] = {
      {"plain", R"("plain")"},
      {"", R"("")"},
      {R"(a"b)", R"("a\"b")"},
      {R"(a\b)", R"("a\\b")"},
      {R"(\")", R"("\\\"")"},
      {"tab\there", R"("tab\there")"},
      {"line\nbreak\r", R"("line\nbreak\r")"},
      {std::string_view("nul\0x", 5), R"("nul\u0000x")"},
      {"\x1b[0m\x7f", R"("\u001B[0m\u007F")"},
      {"\b\f", R"("\b\f")"},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
  };
  for (const EscapeCase& c : cases) EXPECT_EQ(toml_basic_string(c.text), c.expected) << c.text;
}

// Where init spells out a table whose every key has a default, it writes those defaults, so a
// changed default cannot leave new repositories behind.
TEST(InitTemplates, ConfigSpellsOutTheDefaults) {
  TempRoot root;
  // Passes the default requirements folder, without which the comparison of the repository table
  // below could not hold.
  root.write(".vell/config.toml", config_text(config::RepositoryLayout{}.requirements_dir, "demo"));
  auto config = config::load_config(root.path() / ".vell/config.toml");
  ASSERT_TRUE(config.has_value()) << config.error().message();
  EXPECT_EQ(config->repository, config::RepositoryLayout{});
  EXPECT_EQ(config->identification, config::IdentificationScheme{});
  EXPECT_EQ(config->scan, config::ScanConfig{});
}

TEST(InitTemplates, ConfigWithAwkwardValuesStillLoads) {
  // Names and folders that would break a naive quote-and-paste must load back unchanged.
  const std::string awkward[] = {R"(say "hi")", R"(C:\dir\)", "two\nlines",
                                 "bell\a\x7f",  "",           "\xe6\x97\xa5\xe6\x9c\xac"};
  // Each value serves as both project name and folder, so both places in the template must escape
  // it. `C:\dir\` is the sharpest case: its last backslash, left alone, would escape the closing
  // quote.
  for (const std::string& value : awkward) {
    TempRoot root;
    root.write(".vell/config.toml", config_text(value, value));
    auto config = config::load_config(root.path() / ".vell/config.toml");
    ASSERT_TRUE(config.has_value()) << value;
    EXPECT_EQ(config->project.name, value);
    EXPECT_EQ(config->repository.requirements_dir, value);
  }
}

// The files are manifests to create before detection runs, as pairs of relative path and content.
struct NameCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;
  std::string expected;
};

class ProjectNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ProjectNameTest, FirstSourceThatYieldsWins) {
  TempRoot root;
  for (const auto& [path, text] : GetParam().files) root.write(path, text);
  EXPECT_EQ(detect_project_name(root.path()), GetParam().expected);
}

// A source yields only if it parses and holds a string name, so a broken Cargo.toml, a workspace
// without a package and `name = 3` all fall through to the next source, and finally to the folder
// name. An empty string does count as an answer and stops the search. From go.mod the last part of
// the module path is taken, without trailing spaces or carriage return: `example.com/x/y` gives y.
// An indented module line is not recognised.
INSTANTIATE_TEST_SUITE_P(
    Sources, ProjectNameTest,
    ::testing::Values(
        NameCase{"folder_name", {}, "my-proj"},
        NameCase{"cargo_over_package_json",
                 {{"Cargo.toml", "[package]\nname = \"crate\"\n"},
                  {"package.json", R"({"name": "pkg"})"}},
                 "crate"},
        NameCase{
            "cargo_workspace_skipped",
            {{"Cargo.toml", "[workspace]\nmembers = []\n"}, {"package.json", R"({"name": "pkg"})"}},
            "pkg"},
        NameCase{"pyproject_project", {{"pyproject.toml", "[project]\nname = \"py\"\n"}}, "py"},
        NameCase{
            "pyproject_poetry", {{"pyproject.toml", "[tool.poetry]\nname = \"poet\"\n"}}, "poet"},
        NameCase{"malformed_cargo_skipped",
                 {{"Cargo.toml", "[package\n"}, {"go.mod", "module example.com/x/y\n"}},
                 "y"},
        NameCase{"non_string_skipped",
                 {{"Cargo.toml", "[package]\nname = 3\n"}, {"package.json", R"({"name": 4})"}},
                 "my-proj"},
        NameCase{"empty_string_taken", {{"package.json", R"({"name": ""})"}}, ""},
        NameCase{"go_major_version_suffix",
                 {{"go.mod", "// comment\nmodule github.com/org/tool/v2\r\n"}},
                 "v2"},
        NameCase{"go_module_without_slash", {{"go.mod", "module   tool  \n"}}, "tool"},
        NameCase{"go_indented_module_line_skipped", {{"go.mod", " module x\n"}}, "my-proj"},
        NameCase{"go_empty_module_line", {{"go.mod", "module \n"}}, ""},
        NameCase{"quote_kept_unescaped", {{"package.json", R"({"name": "a\"b\\c"})"}}, R"(a"b\c)"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace vell::cli::commands::init

#include "cli/commands/links_and_evidence.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cli/commands/validate_step.hpp"

namespace vell::cli::commands {
namespace {

namespace fs = std::filesystem;

class LinksAndEvidenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vell-links-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / ".vell" / "requirements");
    fs::copy_file(fs::path(VELL_TEST_DATA) / "golden" / "authoring" / "config.toml",
                  root_ / ".vell" / "config.toml");
    fs::create_directory(root_ / "tests");
    std::ofstream(root_ / "tests" / "test_a.py") << "# vell: verifies VA-1\ndef test_a():\n    pass\n";
  }
  void TearDown() override { fs::remove_all(root_); }

  model::Result<LinksAndEvidence> load() {
    auto loaded = repository::RequirementSet<>::load_from_repo_root(root_);
    EXPECT_TRUE(loaded) << loaded.error().message();
    return load_links_and_evidence(validate(std::move(*loaded)).set);
  }

  fs::path root_;
};

TEST_F(LinksAndEvidenceTest, MissingEvidenceIsEmptyAndABadFileFails) {
  auto first = load();
  ASSERT_TRUE(first) << first.error().message();
  ASSERT_EQ(first->links.size(), 1u);
  EXPECT_EQ(first->links[0].test_name, "test_a");
  EXPECT_TRUE(first->evidence.activity_evidence.empty());

  std::ofstream(root_ / ".vell" / "evidence.toml") << "schema_version = 2\n";
  auto second = load();
  ASSERT_FALSE(second);
  EXPECT_NE(second.error().get_if<model::errors::UnsupportedSchemaVersion>(), nullptr);
}

}  // namespace
}  // namespace vell::cli::commands

/*
 * Builds a small repository on disk, loads and validates its requirements, then reads the source
 * links and the evidence for that validated set. The tests differ only in the evidence file:
 * absent, or with another schema version.
 */
#include "cli/commands/links_and_evidence.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/validation/validate.hpp"

namespace vell::cli::commands {
namespace {

namespace fs = std::filesystem;

class LinksAndEvidenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be a writable array, because mkdtemp replaces the six X characters in place; the real
    // folder name is read from it afterwards.
    char pattern[] = "/tmp/vell-links-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    std::ifstream config(std::string(VELL_TEST_DATA) + "/fixtures/config.toml");
    std::ostringstream text;
    text << config.rdbuf();
    write(".vell/config.toml", text.str());
    fs::create_directories(root_ / ".vell" / "requirements");
    // The single tag in this file is the one link that the first test expects.
    write("src/lib.rs", "// vell: verifies VA-1\nfn t() {}\n");
  }
  void TearDown() override {
    // Passing an error code keeps a failed cleanup from throwing.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  void write(const std::string& relative, const std::string& text) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << text;
  }
  util::Expected<LinksAndEvidence, CommandError> load() {
    auto loaded = repository::RequirementSet<>::load_from_repo_root(root_);
    EXPECT_TRUE(loaded.has_value());
    return load_links_and_evidence(vell::validation::validate(std::move(*loaded))->set);
  }

  fs::path root_;
};

// Having no evidence file is a normal state, so loading succeeds with empty lists and the links
// are still found.
TEST_F(LinksAndEvidenceTest, AMissingEvidenceFileIsEmptyEvidence) {
  auto loaded = load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  ASSERT_EQ(loaded->links.size(), 1u);
  EXPECT_EQ(loaded->links[0].path, "src/lib.rs");
  EXPECT_TRUE(loaded->evidence.activity_evidence.empty());
  EXPECT_TRUE(loaded->evidence.reviews.empty());
}

TEST_F(LinksAndEvidenceTest, AnEvidenceFileOfAnotherSchemaIsTheError) {
  write(".vell/evidence.toml", "schema_version = 2\n");
  auto loaded = load();
  ASSERT_FALSE(loaded.has_value());
  EXPECT_FALSE(loaded.error().is_usage());
  EXPECT_NE(loaded.error().message().find("evidence.toml"), std::string::npos)
      << loaded.error().message();
}

}  // namespace
}  // namespace vell::cli::commands

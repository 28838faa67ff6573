/*
 * Pins the values that default-constructed records carry before any document is read; the reader
 * tests compare against such records, so a changed default shows up here by field.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config/identification_scheme.hpp"
#include "core/config/repository_layout.hpp"
#include "core/config/scan_config.hpp"

namespace vell::config {
namespace {

TEST(DefaultsTest, RecordDefaults) {
  const RepositoryLayout layout;
  EXPECT_EQ(layout.requirements_dir, ".vell/requirements");
  EXPECT_EQ(layout.stakeholders_dir, ".vell/stakeholders");
  EXPECT_EQ(layout.needs_dir, ".vell/needs");
  EXPECT_TRUE(layout.required_files.empty());
  EXPECT_TRUE(layout.required_dirs.empty());

  const ScanConfig scan;
  EXPECT_EQ(scan.paths, std::vector<std::string>{"."});
  EXPECT_TRUE(scan.exclude.empty());
  EXPECT_EQ(scan.extensions,
            (std::vector<std::string>{"rs", "py", "go", "ts", "tsx", "js", "jsx", "java", "kt", "c",
                                      "cc", "cpp", "h", "hpp", "cs", "swift", "rb"}));

  const IdentificationScheme scheme;
  // No explicit pattern means it is derived from the fields below: with a category SYS these
  // defaults give `^REQ\-(SYS)\-\d{4,}$`.
  EXPECT_FALSE(scheme.id_pattern.has_value());
  EXPECT_EQ(scheme.id_separator, "-");
  EXPECT_EQ(scheme.prefix, "REQ");
  EXPECT_EQ(scheme.zero_padding, 4u);
}

}  // namespace
}  // namespace vell::config

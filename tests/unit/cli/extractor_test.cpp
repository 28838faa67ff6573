/*
 * Fills a Matches by hand, reads it through an Extractor and compares the answers, so absent,
 * missing and defaulted arguments are told apart without parsing a command line.
 */
#include "cli/args/extractor.hpp"

#include <gtest/gtest.h>

namespace vell::cli::args {
namespace {

TEST(Extractor, AbsentOptionalListDiffersFromAnEmptyList) {
  Matches matches;
  Extractor x(matches);
  EXPECT_FALSE(x.optional_list("field").has_value());
  EXPECT_TRUE(x.list("field").empty());
  EXPECT_TRUE(x.status());
}

// Two required values are missing, but the status keeps the first one read, repo_root, so the
// second read must not overwrite the message.
TEST(Extractor, MissingRequiredValueNamesTheFieldId) {
  Matches matches;
  matches.mark("json", 0);
  Extractor x(matches);
  EXPECT_TRUE(x.flag("json"));
  (void)x.text("repo_root");
  (void)x.text("later");
  auto status = x.status();
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "the following required argument was not provided: repo_root");
}

TEST(Extractor, DefaultsCountAsValuesButNotAsOccurrences) {
  Matches matches;
  matches.set_defaults("targets", {"universal", "claude"});
  Extractor x(matches);
  EXPECT_EQ(x.list("targets"), (std::vector<std::string>{"universal", "claude"}));
  EXPECT_FALSE(x.optional_list("targets").has_value());
}

}  // namespace
}  // namespace vell::cli::args

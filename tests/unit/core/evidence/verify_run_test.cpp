/*
 * Gives verify_results an in-memory set, hand-built source links and small XML files, then checks
 * the returned run, its exit code and the evidence file on disk. No source is scanned, so a test
 * decides exactly which activity is tied to which test. The cases follow a repeated run, the modes
 * that must not write, and results that match nothing or cannot be read.
 */
#include "core/evidence/verify_run.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "set_fixture.hpp"
#include "util/read_file.hpp"

namespace vell::evidence {
namespace {

namespace fs = std::filesystem;
using namespace testing;

class VerifyRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vell-verify-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    // The evidence file belongs in this directory.
    fs::create_directory(root_ / ".vell");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Writing the same name again replaces the earlier content.
  fs::path results(const std::string& name, const std::string& xml) {
    std::ofstream(root_ / name, std::ios::binary) << xml;
    return root_ / name;
  }
  // A link without a test gets no test line and no source hash, as for a comment that no test
  // follows. The hash is a fixed text, so repeated runs see unchanged sources.
  static scan::SourceLink link(std::string activity, std::optional<std::string> test) {
    scan::SourceLink l;
    l.activity = std::move(activity);
    l.path = "tests/test_calc.py";
    l.line = 3;
    l.test_name = std::move(test);
    if (l.test_name) {
      l.test_line = 4;
      l.source_hash = "00112233445566ff";
    }
    return l;
  }
  std::string evidence_text() {
    auto text = util::read_file(evidence_path(root_));
    // Makes a missing file visible in a failed comparison and distinct from an empty one.
    return text ? *text : "<none>";
  }

  fs::path root_;
};

TEST_F(VerifyRunTest, RecordsOnceAndThenReportsUpToDate) {
  const ValidatedSet set =
      make_set({requirement("SYS-1", "adds", {}, {}, {"VA-1", "VA-2"})}, {}, root_);
  // VA-3 has no test and is not an activity of the set either. It must be reported as unattached
  // and cause no change.
  const std::vector<scan::SourceLink> links = {link("VA-1", "test_add"), link("VA-2", "test_sub"),
                                               link("VA-3", std::nullopt)};
  // One case passes and the other fails, to show that both outcomes are recorded.
  const auto file = results("r.xml",
                            "<testsuite><testcase classname='tests.test_calc' name='test_add'/>"
                            "<testcase classname='tests.test_calc' name='test_sub'><failure/>"
                            "</testcase></testsuite>");

  auto first = verify_results(set, links, {file}, VerifyMode::kWrite, "1.2.0");
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_EQ(first->test_results, 2u);
  EXPECT_EQ(first->changes.size(), 2u);
  // A failed test does not prevent the writing: its outcome is stored, and the failure shows in
  // the exit code instead.
  EXPECT_TRUE(first->written);
  EXPECT_FALSE(first->commit) << "no git repository";
  EXPECT_EQ(first->exit_code(VerifyMode::kWrite), 1) << "a test failed";
  // The entries are pointers to links, so `links` has to stay alive while they are read.
  ASSERT_EQ(first->unattached.size(), 1u);
  EXPECT_EQ(first->unattached[0]->activity, "VA-3");
  const std::string recorded = evidence_text();
  EXPECT_NE(recorded.find("outcome = \"failed\""), std::string::npos);

  // The set and links are the same as before, so the evidence file left by the first call is what
  // makes this one find nothing to do. The file must stay identical to the last byte.
  auto again = verify_results(set, links, {file}, VerifyMode::kWrite, "1.2.0");
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->changes.empty());
  EXPECT_FALSE(again->written);
  EXPECT_EQ(evidence_text(), recorded);
}

TEST_F(VerifyRunTest, CheckAndDryRunNeverWrite) {
  const ValidatedSet set = make_set({requirement("SYS-1", "adds", {}, {}, {"VA-1"})}, {}, root_);
  const std::vector<scan::SourceLink> links = {link("VA-1", "test_add")};
  const auto file = results("r.xml", "<testcase classname='tests.test_calc' name='test_add'/>");
  // Both modes report the change they would make. As neither leaves a file behind, the second
  // round starts from the same state as the first.
  for (VerifyMode mode : {VerifyMode::kCheck, VerifyMode::kDryRun}) {
    auto run = verify_results(set, links, {file}, mode, "1.2.0");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->changes.size(), 1u);
    EXPECT_FALSE(run->written);
    // With a change pending, kCheck fails and kDryRun does not.
    EXPECT_EQ(run->exit_code(mode), mode == VerifyMode::kCheck ? 1 : 0);
    EXPECT_FALSE(fs::exists(evidence_path(root_)));
  }
}

TEST_F(VerifyRunTest, ResultsThatMatchNothingOrCannotBeReadAreReported) {
  const ValidatedSet set = make_set({requirement("SYS-1", "adds", {}, {}, {"VA-1"})}, {}, root_);
  const std::vector<scan::SourceLink> links = {link("VA-1", "test_add")};
  // There is a result, but it belongs to no link: that counts as a failure, and VA-1 is listed as
  // not in the results.
  auto unmatched = verify_results(set, links, {results("r.xml", "<testcase name='other'/>")},
                                  VerifyMode::kWrite, "1.2.0");
  ASSERT_TRUE(unmatched);
  EXPECT_TRUE(unmatched->nothing_matched());
  EXPECT_EQ(unmatched->exit_code(VerifyMode::kWrite), 1);
  ASSERT_EQ(unmatched->not_in_results.size(), 1u);

  // An empty file is no error. It holds no results at all, so unlike the unmatched one above it
  // gives exit code 0.
  auto empty = verify_results(set, links, {results("e.xml", "")}, VerifyMode::kWrite, "1.2.0");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->exit_code(VerifyMode::kWrite), 0);

  const auto good = results("g.xml", "<testcase classname='tests.test_calc' name='test_add'/>");
  // The readable file comes first and would match VA-1, yet the missing one makes the whole call
  // fail.
  auto missing = verify_results(set, links, {good, root_ / "missing.xml"}, VerifyMode::kWrite, "1.2.0");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().get_if<model::errors::Io>(), nullptr);
  auto broken = verify_results(set, links, {results("b.xml", "<testcase>")}, VerifyMode::kWrite, "1.2.0");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().message(), "failed to parse test results " + (root_ / "b.xml").string() +
                                          ": <testcase> without a name attribute");
  // Covers all the calls above, each in write mode: none may leave evidence, not even the one
  // whose first file was good.
  EXPECT_FALSE(fs::exists(evidence_path(root_)));
}

}  // namespace
}  // namespace vell::evidence

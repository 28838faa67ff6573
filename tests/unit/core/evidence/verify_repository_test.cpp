/*
 * Runs verify_repository on a temporary directory, from scanning a source file and loading the set
 * to reading result files and recording evidence. The set comes from a callback that returns an
 * in-memory set or an error, which lets a test fail the load at will. Beyond the normal result,
 * the tests cover what concurrent steps could upset: pointers inside the returned value, more
 * results than the queue holds, which of several errors is returned, and input that never ends.
 */
#include "core/evidence/verify_repository.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "core/evidence/queued_results.hpp"
#include "set_fixture.hpp"

namespace vell::evidence {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Each test gets a directory of its own, so evidence written by one cannot reach another.
class VerifyRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/vell-verify-repo-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    // An ofstream creates no directories, so both must exist before write() puts files into them.
    fs::create_directories(root_ / ".vell");
    fs::create_directories(root_ / "tests");
    // The comment for VA-1 stands above test_add, while no test follows the one for VA-2, which
    // therefore stays unattached.
    write("tests/test_calc.py",
          "# vell: verifies VA-1\ndef test_add():\n    pass\n\n# vell: verifies VA-2\n");
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path write(const std::string& name, const std::string& text) {
    // The stream is a temporary that closes at the end of this statement, so the text is on its
    // way to the file before the path is handed out.
    std::ofstream(root_ / name, std::ios::binary) << text;
    return root_ / name;
  }
  // The returned function captures `this` and reads root_ when it is called, so it must not
  // outlive the fixture. Its error is a Git one, a type by which the tests can tell a failed load
  // from the other failures.
  SetLoader loader(bool fails) const {
    return [this, fails]() -> model::Result<ValidatedSet> {
      if (fails) return util::unexpected(model::VellError(model::errors::Git{"load failed"}));
      return make_set({requirement("SYS-1", "adds", {}, {}, {"VA-1", "VA-2"})}, {}, root_);
    };
  }

  fs::path root_;
};

TEST_F(VerifyRepositoryTest, RecordsWhatItMatchedAndItsListsOutliveTheCall) {
  // The first case fits VA-1. The second fits no link but still counts, hence two test results and
  // one run.
  const fs::path results =
      write("r.xml", "<testcase classname='tests.test_calc' name='test_add'/><testcase name='x'/>");
  auto verified = verify_repository(
      root_, {}, loader(false),
      {.result_files = {results}, .mode = VerifyMode::kWrite, .written_by = "1.2.0"});
  ASSERT_TRUE(verified) << verified.error().message();
  // `unattached` holds pointers into `links`. Moving the value must leave them pointing at the
  // elements now owned by `moved`, which the address comparison below checks.
  const Verification moved = std::move(*verified);
  EXPECT_EQ(moved.run.test_results, 2u);
  EXPECT_TRUE(moved.run.runs.contains("VA-1"));
  EXPECT_TRUE(moved.run.written);
  ASSERT_EQ(moved.links.size(), 2u);
  ASSERT_EQ(moved.run.unattached.size(), 1u);
  EXPECT_EQ(moved.run.unattached[0], &moved.links[1]);
  EXPECT_EQ(moved.run.unattached[0]->activity, "VA-2");
  EXPECT_TRUE(fs::exists(evidence_path(root_)));
}

// More results than the queue between reading and matching holds, in several files: the
// reading waits for the matching, every result is counted, and a later file's fault is the
// error.
TEST_F(VerifyRepositoryTest, ReadsFilesLargerThanTheQueueAndStopsAtTheFirstBadFile) {
  // One full queue plus half a batch. With batches of 4 and room for 3, that would be 4 * 3 + 2 =
  // 14 results: more than fit at once, and the last batch is only partly filled.
  const std::size_t cases = kResultBatch * kQueuedBatches + kResultBatch / 2;
  std::string many;
  for (std::size_t i = 0; i < cases; ++i)
    many += "<testcase name='other" + std::to_string(i) + "'/>";
  const fs::path first = write("many.xml", "<testsuite>" + many + "</testsuite>");
  // The one matching case comes after all the others, so VA-1 is found only if the reading goes on
  // past the large file.
  const fs::path second =
      write("last.xml", "<testcase classname='tests.test_calc' name='test_add'/>");
  auto verified = verify_repository(
      root_, {}, loader(false),
      {.result_files = {first, second}, .mode = VerifyMode::kDryRun, .written_by = "1.2.0"});
  ASSERT_TRUE(verified) << verified.error().message();
  EXPECT_EQ(verified->run.test_results, cases + 1);
  EXPECT_TRUE(verified->run.runs.contains("VA-1"));

  // The bad file stands between two good ones, and the error must name it.
  const fs::path broken = write("broken.xml", "<testcase>");
  auto failed = verify_repository(root_, {}, loader(false),
                                  {.result_files = {first, broken, second},
                                   .mode = VerifyMode::kDryRun,
                                   .written_by = "1.2.0"});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "failed to parse test results " + broken.string() +
                                          ": <testcase> without a name attribute");
}

// The set loads beside the scan and the reading of the results, but the error is the one a
// run taking the steps in turn meets first: load, scan, result files, evidence file.
TEST_F(VerifyRepositoryTest, TheFirstFailureInStepOrderIsTheError) {
  // The flags say which steps fail, and `expected` names the earliest of them: with scan, results
  // and evidence failing, it is "scan".
  struct Case {
    bool load_fails, scan_fails, results_fail, evidence_fails;
    std::string expected;
  };
  const Case cases[] = {
      {true, true, true, true, "load"},        {true, false, false, true, "load"},
      {false, true, true, true, "scan"},       {false, false, true, true, "results"},
      {false, false, false, true, "evidence"},
  };
  for (const Case& c : cases) {
    config::ScanConfig scan;
    // The bracket is never closed, which makes the pattern invalid.
    if (c.scan_fails) scan.exclude = {"tests/[z"};
    const fs::path results = c.results_fail ? write("r.xml", "<testcase>")
                                            : write("r.xml", "<testcase name='test_add'/>");
    // Clears what an earlier row left, so that only evidence_fails decides whether a malformed
    // file is there.
    fs::remove(evidence_path(root_));
    // A key without a value is a TOML syntax error.
    if (c.evidence_fails) write(".vell/evidence.toml", "schema_version = \n");
    auto verified = verify_repository(
        root_, scan, loader(c.load_fails),
        {.result_files = {results}, .mode = VerifyMode::kWrite, .written_by = "1.2.0"});
    ASSERT_FALSE(verified) << c.expected;
    const model::VellError& error = verified.error();
    // Turns the error's type into the step's label. Another type falls through to its message,
    // which then shows up in the failed comparison.
    const std::string got = error.get_if<model::errors::Git>()                  ? "load"
                            : error.get_if<model::errors::InvalidScanPattern>() ? "scan"
                            : error.get_if<model::errors::TestResults>()        ? "results"
                            : error.get_if<model::errors::TomlParse>()          ? "evidence"
                                                                                : error.message();
    EXPECT_EQ(got, c.expected);
  }
}

// Results that would never end, a FIFO nobody writes to or an endless device, do not hold up
// the error of a load or scan that failed: their reading stops once either fails.
TEST_F(VerifyRepositoryTest, AFailedLoadOrScanStopsTheReadingOfResultsThatNeverEnd) {
  // Opening a FIFO for reading normally blocks until someone opens it for writing, whereas
  // /dev/zero opens at once and then delivers bytes without end. Reading has to stop in both
  // situations.
  const fs::path fifo = root_ / "nobody-writes.xml";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const fs::path& results : {fifo, fs::path("/dev/zero")}) {
    for (const bool load_fails : {true, false}) {
      config::ScanConfig scan;
      // The scan fails in both rounds, so load_fails alone decides which error is due: the load's
      // comes before the scan's.
      scan.exclude = {"tests/[z"};
      // If the reading were not stopped, this call would hang instead of failing an expectation.
      auto verified = verify_repository(
          root_, scan, loader(load_fails),
          {.result_files = {results}, .mode = VerifyMode::kWrite, .written_by = "1.2.0"});
      ASSERT_FALSE(verified) << results;
      if (load_fails) {
        EXPECT_NE(verified.error().get_if<model::errors::Git>(), nullptr) << results;
      } else {
        EXPECT_NE(verified.error().get_if<model::errors::InvalidScanPattern>(), nullptr) << results;
      }
    }
  }
}

}  // namespace
}  // namespace vell::evidence

/*
 * Checks both ends of one agreement: a failed print is turned into a message, and that same
 * wording is later recognised as a broken pipe.
 */
#include "cli/fault.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "cli/output/stream.hpp"

namespace vell::cli {
namespace {

struct PayloadCase {
  std::optional<std::string> payload;
  bool broken_pipe;
};

class BrokenPipe : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(BrokenPipe, IsRecognisedOnlyForPrintFailuresOnAClosedPipe) {
  EXPECT_EQ(is_broken_pipe(GetParam().payload), GetParam().broken_pipe);
}

// A match needs the start "failed printing to std" together with os error 32 or 232. Error 28
// fails the second condition, "write failed" fails the first, and a text cut short inside the
// prefix is simply false.
INSTANTIATE_TEST_SUITE_P(
    Payloads, BrokenPipe,
    ::testing::Values(
        PayloadCase{"failed printing to stdout: Broken pipe (os error 32)", true},
        PayloadCase{"failed printing to stderr: The pipe is being closed. (os error 232)", true},
        PayloadCase{"failed printing to stdout: No space left on device (os error 28)", false},
        PayloadCase{"write failed: Broken pipe (os error 32)", false},
        PayloadCase{"failed printing to stdou", false},
        PayloadCase{"failed printing to std (os error 32)", true},
        PayloadCase{"failed printing to st", false}, PayloadCase{std::nullopt, false}));

TEST(PrintFailureMessage, NamesTheStreamAndTheOsError) {
  EXPECT_EQ(print_failure_message(Stream::kStdout, EPIPE),
            "failed printing to stdout: Broken pipe (os error 32)");
  EXPECT_TRUE(is_broken_pipe(print_failure_message(Stream::kStderr, EPIPE)));
}

// There is no assertion on the result: the test passes when the second call and the report after
// it both return normally.
TEST(QuietBrokenPipes, CanBeCalledRepeatedly) {
  quiet_broken_pipes();
  quiet_broken_pipes();
  // A broken pipe is now silent; reporting it must neither print nor crash.
  report_fault(Fault{print_failure_message(Stream::kStdout, EPIPE)});
}

}  // namespace
}  // namespace vell::cli

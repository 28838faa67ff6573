// The mapping from a command's result to what is printed and to the exit code, with a small
// table of test commands in place of the real one.

#include "cli/entry.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/args/matches.hpp"
#include "cli/output/stream.hpp"

namespace vell::cli {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

// What the last run of "rooted" was given.
GlobalOptions& last_options() {
  // Each run of "rooted" overwrites this, so a test must run that command before it looks here.
  static GlobalOptions options;
  return options;
}

// Builds a command that ignores its arguments and ends with a fixed result. Both lambdas hold the
// result by value, since they run long after this call has returned.
args::Prepare returning(CommandResult result) {
  return [result](const args::Matches&) -> util::Expected<args::Runner, std::string> {
    return args::Runner([result](const Context&) { return result; });
  };
}

// Each subcommand stands for one way a run can end: a plain exit code, a usage error, another
// error, a failed preparation or a fault.
args::CommandSpec test_table() {
  args::CommandSpec root{.name = "vell", .version = "1.2.0"};
  // The default "." is what the first case of the root test relies on: it gives no option and
  // expects messages that name "./.vell".
  root.args.push_back(
      args::option("repo_root", "repo-root", "REPO_ROOT", "").path().make_global().defaults({"."}));
  // Being global, the flag is accepted on either side of the subcommand, and the exit code cases
  // use both places.
  root.args.push_back(args::flag("json", "json", "").make_global());
  root.subcommands.push_back({.name = "findings", .prepare = returning(ExitCode{1})});
  root.subcommands.push_back(
      {.name = "misuse", .prepare = returning(util::unexpected(CommandError::usage("bad `x`")))});
  root.subcommands.push_back(
      {.name = "broken", .prepare = returning(util::unexpected(CommandError::error("io: \"y\"")))});
  root.subcommands.push_back(
      {.name = "records",
       .args = {args::positional("id", "ID", "")},
       .prepare = [](const args::Matches& matches) -> util::Expected<args::Runner, std::string> {
         // The missing ID is found here, while the command is prepared, and not by its runner. It
         // is therefore reported as a parse error with a usage line and not as a command's own
         // error.
         if (matches.values("id").empty()) {
           return util::unexpected(
               std::string("the following required argument was not provided: id"));
         }
         return args::Runner([](const Context&) -> CommandResult { return ExitCode{0}; });
       }});
  root.subcommands.push_back(
      {.name = "pipe",
       .prepare = [](const args::Matches&) -> util::Expected<args::Runner, std::string> {
         // The lambda has no return statement, so control must leave it through raise_fault.
         return args::Runner([](const Context&) -> CommandResult {
           raise_fault(Fault{print_failure_message(Stream::kStdout, EPIPE)});
         });
       }});
  // Names the root as the run works on it, in a warning and in its failure, and tells the
  // options it was given.
  root.subcommands.push_back(
      {.name = "rooted",
       .prepare = [](const args::Matches&) -> util::Expected<args::Runner, std::string> {
         return args::Runner([](const Context& ctx) -> CommandResult {
           // Copied before the failure below, so the test can inspect the options although the
           // command does not succeed.
           last_options() = ctx.options;
           const std::filesystem::path folder = ctx.options.repo_root / ".vell";
           ctx.out.warning("waiting for the lock on " + folder.string());
           return util::unexpected(
               CommandError::error("io error on " + (folder / "config.toml").string() + ": gone"));
         });
       }});
  return root;
}

struct Captured {
  util::Expected<int, Fault> result;
  std::string out;
  std::string err;
};

// Puts the program name in front, so that tests list only the arguments after it. A null `cancel`
// stands for a run that nobody gives up on.
Captured run(std::vector<std::string> argv, const util::Cancel* cancel = nullptr) {
  argv.insert(argv.begin(), "vell");
  args::CommandSpec table = test_table();
  // Both captures must begin before the run and be collected after it, before any assertion.
  // GoogleTest permits one capture per stream at a time, so one left open would break the next
  // run.
  CaptureStdout();
  CaptureStderr();
  auto result = run_with_table(table, argv, cancel);
  std::string out = GetCapturedStdout();
  std::string err = GetCapturedStderr();
  return {std::move(result), std::move(out), std::move(err)};
}

struct ExitCase {
  std::vector<std::string> argv;
  int code;
  std::string err;
};

class ExitCodes : public ::testing::TestWithParam<ExitCase> {};

// Standard output must stay empty in each case: errors go to standard error, in JSON form too.
TEST_P(ExitCodes, FollowTheCommandResult) {
  Captured r = run(GetParam().argv);
  ASSERT_TRUE(r.result);
  EXPECT_EQ(*r.result, GetParam().code);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, GetParam().err);
}

// Findings give 1 without a message, usage errors 2 and other errors 3. The message with quotes
// shows the escaping: plain output prints them as they are, JSON puts a backslash before each.
INSTANTIATE_TEST_SUITE_P(
    Results, ExitCodes,
    ::testing::Values(
        ExitCase{{"findings"}, 1, ""}, ExitCase{{"misuse"}, 2, "  ✗ bad `x`\n"},
        ExitCase{{"broken"}, 3, "  ✗ io: \"y\"\n"},
        ExitCase{
            {"--json", "misuse"}, 2, "{\"error\":{\"kind\":\"usage\",\"message\":\"bad `x`\"}}\n"},
        ExitCase{{"broken", "--json"},
                 3,
                 "{\"error\":{\"kind\":\"error\",\"message\":\"io: \\\"y\\\"\"}}\n"}));

// The report is plain text although --json was given. The usage line has ID in brackets because
// the table does not mark it as required; only the preparation insists on it.
TEST(Entry, AnExtractionFailureIsAParseErrorWithTheUsageLine) {
  Captured r = run({"--json", "records"});
  ASSERT_TRUE(r.result);
  EXPECT_EQ(*r.result, 2);
  EXPECT_EQ(r.err,
            "error: the following required argument was not provided: id\n\n"
            "Usage: vell records [OPTIONS] [ID]\n\n"
            "For more information, try '--help'.\n");
}

TEST(Entry, TheRootIsMadeAbsoluteOnceAndMessagesNameItAsGiven) {
  const std::filesystem::path here = std::filesystem::current_path();
  struct Case {
    std::vector<std::string> argv;
    std::filesystem::path root;
    std::string err;
  };
  // The expected roots are joined but not normalised: the default gives the current directory
  // followed by "/.", and "repo/" keeps its slash. An absolute root is passed on unchanged. The
  // messages must show the root as typed, in text and in JSON alike.
  const Case cases[] = {
      {{"rooted"},
       here / ".",
       "  ! waiting for the lock on ./.vell\n  ✗ io error on ./.vell/config.toml: gone\n"},
      {{"--repo-root", "repo/", "rooted"},
       here / "repo/",
       "  ! waiting for the lock on repo/.vell\n  ✗ io error on repo/.vell/config.toml: gone\n"},
      {{"--repo-root", "/elsewhere/repo", "--json", "rooted"},
       "/elsewhere/repo",
       "{\"warning\":{\"message\":\"waiting for the lock on /elsewhere/repo/.vell\"}}\n"
       "{\"error\":{\"kind\":\"error\",\"message\":\"io error on "
       "/elsewhere/repo/.vell/config.toml: gone\"}}\n"},
  };
  for (const Case& c : cases) {
    Captured r = run(c.argv);
    ASSERT_TRUE(r.result);
    EXPECT_EQ(*r.result, 3);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(last_options().repo_root, c.root);
    // The start directory is the current one in every case, wherever the root points.
    EXPECT_EQ(last_options().start_dir, here);
  }
}

// Cancelled before it starts, the run still ends with 3, but the message that "broken" otherwise
// prints must be absent.
TEST(Entry, ARunItsCallerGaveUpOnEndsWithoutAWord) {
  util::Cancel cancel;
  cancel.cancel();
  Captured r = run({"broken"}, &cancel);
  ASSERT_TRUE(r.result);
  EXPECT_EQ(*r.result, 3);
  EXPECT_EQ(r.err, "");
}

// The result holds a fault in place of an exit code, which leaves the ending of the process to the
// caller.
TEST(Entry, ABrokenPipeComesBackAsAFaultWithoutAReport) {
  Captured r = run({"pipe"});
  ASSERT_FALSE(r.result);
  // A fault may carry no message; the empty fallback then fails the match instead of reading an
  // absent value. Only the beginning is compared.
  EXPECT_THAT(r.result.error().message.value_or(""),
              ::testing::StartsWith("failed printing to stdout: "));
  EXPECT_EQ(r.err, "");
}

// The address space left to a death test's child: far less than the arguments below take once
// copied, far more than a run needs.
void limit_address_space(std::size_t headroom) {
  // The first number in statm is the size of the whole address space, in pages.
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  // The limit counts what is already mapped, so the headroom is added to it: 10000 pages of 4096
  // bytes and 256 MiB give 309395456 bytes.
  const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
                       static_cast<rlim_t>(headroom);
  // The hard limit drops too, and an ordinary process cannot raise it again, so this belongs in a
  // child process only.
  const rlimit bounds{limit, limit};
  ::setrlimit(RLIMIT_AS, &bounds);
}

TEST(EntryDeathTest, RunningOutOfMemoryCopyingTheProgramsArgumentsSaysSo) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator ends the process where memory runs out";
#endif
  // In this style the child starts the test binary afresh and runs this test up to the death
  // statement, so the limit never touches the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // One long word given many times: 16 MiB here, 2 GiB once the binary has copied each.
  std::string word(std::size_t{16} << 20, 'x');
  // All 128 pointers share one word, which keeps the test itself small. Copied one by one, they
  // pass the 256 MiB of headroom after about sixteen.
  std::vector<char*> argv(128, word.data());
  std::string program = "vell";
  argv.insert(argv.begin(), program.data());
  // The list ends with a null pointer, as the one given to main does; the count passed below
  // leaves it out and is 129.
  argv.push_back(nullptr);
  // The pattern is anchored at both ends, so the child may print nothing but this one line on
  // standard error.
  EXPECT_EXIT(
      {
        limit_address_space(std::size_t{256} << 20);
        std::exit(run_main(static_cast<int>(argv.size() - 1), argv.data()));
      },
      ::testing::ExitedWithCode(3), "^out of memory\n$");
}

}  // namespace
}  // namespace vell::cli

/*
 * Runs real programs, mostly shell scripts, through run_process and checks what comes back. A
 * program that ran gives a result with its output and its exit code or signal, even if it failed;
 * one that could not start or was cancelled gives an error with an errno code. The later tests
 * move megabytes through the pipes in both directions and cancel from a second thread.
 */
#include "util/process.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/scratch_dir.hpp"
#include "util/utf8.hpp"

namespace vell::util {
namespace {

namespace fs = std::filesystem;

class ProcessTest : public ::testing::Test {
 protected:
  ProcessOutput sh(const std::string& script, const fs::path& dir = {}) {
    auto result = run_process("sh", {"-c", script}, dir);
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value. The test is
    // marked as failed and goes on with an empty output.
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message);
    return result ? *result : ProcessOutput{};
  }
  const test_support::ScratchDir scratch_{"vell-process-"};
  // Must stay below scratch_, since members are initialised in the order of their declaration.
  const fs::path dir_ = scratch_.path();
};

TEST_F(ProcessTest, CapturesBothStreamsAndExitStatus) {
  auto out = sh("printf 'to out'; printf 'to err' >&2; exit 3");
  EXPECT_EQ(out.out, "to out");
  EXPECT_EQ(out.err, "to err");
  EXPECT_EQ(out.exit_code, 3);
  EXPECT_EQ(out.signal, 0);
  EXPECT_FALSE(out.success());
  EXPECT_TRUE(sh("true").success());
}

TEST_F(ProcessTest, ArgumentsArePassedVerbatim) {
  // No shell sits between the caller and the program: spaces, quotes and a leading dash
  // arrive as single arguments.
  auto result = run_process("printf", {"[%s]", "a b", "'q'", "-x", ""}, {});
  ASSERT_TRUE(result.has_value());
  // printf repeats its format until the arguments run out, so each pair of brackets is one
  // argument, and the last shows that the empty one arrived too.
  EXPECT_EQ(result->out, "[a b]['q'][-x][]");
}

TEST_F(ProcessTest, RunsInTheGivenDirectoryWithoutMovingTheCaller) {
  const fs::path before = fs::current_path();
  auto out = sh("pwd -P", dir_);
  // pwd -P resolves links, so the expected path has to be resolved as well.
  EXPECT_EQ(out.out, fs::canonical(dir_).string() + "\n");
  EXPECT_EQ(fs::current_path(), before);
}

TEST_F(ProcessTest, StandardInputIsEmpty) {
  auto out = sh("cat; echo done");
  EXPECT_EQ(out.out, "done\n");
}

TEST_F(ProcessTest, ReportsATerminatingSignal) {
  auto out = sh("kill -TERM $$");
  EXPECT_EQ(out.signal, SIGTERM);
  EXPECT_FALSE(out.success());
}

TEST_F(ProcessTest, LargeOutputOnBothStreamsDoesNotDeadlock) {
  // Several megabytes on each stream, interleaved, far beyond a pipe's buffer.
  auto out =
      sh("i=0; while [ $i -lt 8 ]; do head -c 500000 /dev/zero; "
         "head -c 500000 /dev/zero >&2; i=$((i+1)); done");
  // 8 rounds of 500000 bytes. Reading one stream to its end before the other would leave the child
  // stuck on the full pipe.
  EXPECT_EQ(out.out.size(), 4000000u);
  EXPECT_EQ(out.err.size(), 4000000u);
  EXPECT_TRUE(out.success());
}

TEST_F(ProcessTest, GivenInputReachesTheChildWhileItsOutputIsRead) {
  // Megabytes in and out at once: neither side may wait for the other to finish.
  std::string input;
  for (int i = 0; i < 200000; ++i) input += "line " + std::to_string(i) + "\n";
  // The second cat reads nothing and so adds nothing to standard error.
  auto result = run_process("sh", {"-c", "cat; cat >&2 </dev/null; echo done >&2"}, {}, input);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_EQ(result->out, input);
  EXPECT_EQ(result->err, "done\n");
  EXPECT_TRUE(result->success());
}

TEST_F(ProcessTest, AChildThatStopsReadingItsInputIsNoFailure) {
  // What is left unread is dropped; the caller is not ended by SIGPIPE.
  const std::string input(4 << 20, 'x');
  for (const char* script : {"exit 0", "head -c 10 >/dev/null; exit 4"}) {
    auto result = run_process("sh", {"-c", script}, {}, input);
    ASSERT_TRUE(result.has_value()) << script;
    EXPECT_EQ(result->signal, 0) << script;
  }
  auto empty = run_process("sh", {"-c", "wc -c"}, {}, std::string_view());
  ASSERT_TRUE(empty.has_value());
  // Some versions of wc pad the number with blanks.
  EXPECT_EQ(util::trim_whitespace(empty->out), "0");
}

TEST_F(ProcessTest, ACancelEndsTheChild) {
  struct Case {
    std::string script;
    const char* what;
  };
  const Case cases[] = {
      {"echo started; exec sleep 60", "a child that ends on SIGTERM"},
      {"trap '' TERM; echo started; while :; do sleep 0.1; done", "one that ignores it is killed"},
      // The shell ends, the sleep it started keeps the pipe of standard error open.
      {"sleep 60 & echo $! >\"$0.left\"; echo started; wait",
       "a program the child started keeps its pipe"},
  };
  for (const Case& c : cases) {
    Cancel cancel;
    const fs::path started = dir_ / "started";
    // A file left by the round before would make the canceller act before this child has started.
    fs::remove(started);
    std::thread canceller([&] {
      // Cancelled once the child runs: its first line has reached a file beside it.
      while (!fs::exists(started)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      cancel.cancel();
    });
    const auto began = std::chrono::steady_clock::now();
    // With -c, the argument after the script becomes $0, so the path needs no quoting inside the
    // script. The exec sends standard output to that file, whose appearance the canceller waits
    // for.
    auto result =
        run_process("sh", {"-c", "exec >\"$0\"; " + c.script, started.string()}, {}, {}, &cancel);
    // Joined before the assertion, which may return from the test: destroying a thread that is
    // still joinable ends the whole program.
    canceller.join();
    ASSERT_FALSE(result.has_value()) << c.what;
    EXPECT_EQ(result.error().code, ECANCELED) << c.what;
    // Half of the 60 seconds the sleeps would take, so waiting for them to finish fails the case.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30)) << c.what;
  }
  if (std::ifstream left(dir_ / "started.left"); left) {
    pid_t pid = 0;
    // Ends the sleep that the third script left behind, whose process id it wrote to this file.
    // The check above matters because kill treats 0 and negative numbers as groups of processes.
    if (left >> pid && pid > 0) ::kill(pid, SIGKILL);
  }
  // Without a cancel, or with one never cancelled, a child runs to its end.
  Cancel idle;
  auto done = run_process("sh", {"-c", "sleep 0.2; echo done"}, {}, {}, &idle);
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(done->out, "done\n");
}

TEST_F(ProcessTest, AProgramThatCannotStartIsAStartError) {
  struct Case {
    std::string program;
    fs::path dir;
    int code;
  };
  // In the last row the program exists and the folder does not, which gives the same code and
  // message as a missing program.
  const Case cases[] = {
      {"vell-no-such-program-anywhere", {}, ENOENT},
      {(dir_ / "missing").string(), {}, ENOENT},
      {"true", dir_ / "no-such-dir", ENOENT},
  };
  for (const auto& c : cases) {
    auto result = run_process(c.program, {}, c.dir);
    ASSERT_FALSE(result.has_value()) << c.program;
    EXPECT_EQ(result.error().code, c.code) << c.program;
    EXPECT_EQ(result.error().message, "No such file or directory (os error 2)") << c.program;
  }
}

TEST_F(ProcessTest, ANonExecutableFileIsAStartError) {
  const fs::path script = dir_ / "script";
  {
    // fopen creates files without execute permission, which is what makes the start fail with
    // EACCES.
    std::FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("#!/bin/sh\necho hi\n", f);
    std::fclose(f);
  }
  auto result = run_process(script.string(), {}, {});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, EACCES);
}

}  // namespace
}  // namespace vell::util

// The whole-file reader: bytes and text, OS errors as values, and files that are not
// regular files.

#include "util/read_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_dir.hpp"
#include "util/atomic_file.hpp"

namespace vell::util {
namespace {

using test_support::ScratchDir;

TEST(ReadFile, ReadsSmallEmptyAndLargeFilesWhole) {
  ScratchDir dir;
  std::string large(200001, 'x');
  large[100000] = '\0';
  for (const std::string& bytes : {std::string(), std::string("id = 1\n"), large}) {
    dir.write("file", bytes);
    auto read = read_file(dir / "file");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, bytes);
  }
}

TEST(ReadFile, ReportsPathAndOsError) {
  ScratchDir dir;
  const auto missing = read_file(dir / "nope.toml");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().path, dir / "nope.toml");
  EXPECT_EQ(missing.error().message, "No such file or directory (os error 2)");
  EXPECT_EQ(missing.error().code, ENOENT);
  const auto directory = read_file(dir.path());
  ASSERT_FALSE(directory.has_value());
  EXPECT_EQ(directory.error().message, "Is a directory (os error 21)");
}

// What is not a regular file is refused at once: a FIFO is not waited for (nor, with an
// endless writer, read until memory runs out), and a device such as /dev/zero, behind a link
// named like an item file, is not read at all.
TEST(ReadFile, RefusesWhatIsNotARegularFile) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo((dir / "REQ-1.toml").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "REQ-2.toml");
  for (const char* name : {"REQ-1.toml", "REQ-2.toml"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path path = dir / name;
    const std::vector<FileError> errors = {read_file(path).error(), read_text_file(path).error(),
                                           read_stamped_text_file(path).error()};
    for (const FileError& error : errors) {
      EXPECT_EQ(error.path, path);
      EXPECT_EQ(error.message, "not a regular file");
      EXPECT_EQ(error.code, ENODEV);
    }
  }
}

// Everything `input` gives up to its end, or the errno that stopped it.
std::string read_to_end(FileInput& input) {
  std::string out;
  char chunk[7];
  while (true) {
    auto got = input.read(chunk, sizeof chunk);
    if (!got) return "errno " + std::to_string(got.error());
    if (*got == 0) return out;
    out.append(chunk, *got);
  }
}

// Writes each part in turn into the descriptor `open_writer` gives, pausing before each, so
// that the reader finds nothing there yet again and again; then closes it.
std::thread slow_writer(std::function<int()> open_writer, std::vector<std::string> parts) {
  return std::thread([open_writer = std::move(open_writer), parts = std::move(parts)] {
    const int fd = open_writer();
    for (const std::string& part : parts) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ASSERT_EQ(::write(fd, part.data(), part.size()), static_cast<ssize_t>(part.size()));
    }
    ::close(fd);
  });
}

TEST(FileInput, WaitingAsCatReadsPipesAndFifosToTheEndOfASlowWriter) {
  const std::vector<std::string> parts = {"<testsuite>", "<testcase name='caf\xC3", "\xA9'/>",
                                          "</testsuite>\n"};
  std::string whole;
  for (const std::string& part : parts) whole += part;
  ScratchDir dir;

  // A FIFO whose writer comes only after the reader opened it, and one already written to.
  ASSERT_EQ(::mkfifo((dir / "late").c_str(), 0600), 0);
  {
    auto input = FileInput::open(dir / "late", Waiting::kAsCat);
    ASSERT_TRUE(input.has_value());
    std::thread writer = slow_writer(
        [&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          return ::open((dir / "late").c_str(), O_WRONLY);
        },
        parts);
    EXPECT_EQ(read_to_end(*input), whole);
    writer.join();
  }
  {
    std::thread writer =
        slow_writer([&] { return ::open((dir / "late").c_str(), O_WRONLY); }, parts);
    auto input = FileInput::open(dir / "late", Waiting::kAsCat);
    ASSERT_TRUE(input.has_value());
    EXPECT_EQ(read_to_end(*input), whole);
    writer.join();
  }

  // A pipe named by its descriptor, as /dev/stdin and a shell's process substitution name
  // one; its own end is non-blocking.
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
  const std::string named = "/proc/self/fd/" + std::to_string(ends[0]);
  auto input = FileInput::open(named, Waiting::kAsCat);
  ASSERT_TRUE(input.has_value());
  std::thread writer = slow_writer([&] { return ends[1]; }, parts);
  EXPECT_EQ(read_to_end(*input), whole);
  writer.join();
  ::close(ends[0]);
}

TEST(FileInput, ACancelEndsTheWaitForAWriterThatNeverComes) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo((dir / "nobody").c_str(), 0600), 0);
  Cancel cancel;
  auto input = FileInput::open(dir / "nobody", Waiting::kAsCat, &cancel);
  ASSERT_TRUE(input.has_value());
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cancel.cancel();
  });
  EXPECT_EQ(read_to_end(*input), "errno " + std::to_string(ECANCELED));
  canceller.join();

  // Once cancelled, a regular file stops too, however much of it is left.
  dir.write("big", std::string(1000, 'x'));
  auto file = FileInput::open(dir / "big", Waiting::kAsCat, &cancel);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(read_to_end(*file), "errno " + std::to_string(ECANCELED));

  // A part's own cancel ends with the whole run's too, and the part's alone leaves the run be.
  Cancel run;
  Cancel part(&run);
  auto waiting = FileInput::open(dir / "nobody", Waiting::kAsCat, &part);
  ASSERT_TRUE(waiting.has_value());
  std::thread run_canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    run.cancel();
  });
  EXPECT_EQ(read_to_end(*waiting), "errno " + std::to_string(ECANCELED));
  run_canceller.join();
  Cancel other_part(&cancel);
  Cancel whole;
  Cancel own(&whole);
  own.cancel();
  EXPECT_TRUE(own.cancelled());
  EXPECT_FALSE(whole.cancelled());
  EXPECT_TRUE(other_part.cancelled());
}

TEST(ReadTextFile, RefusesInvalidUtf8) {
  ScratchDir dir;
  dir.write("ok.toml", "id = \"\xC3\xA9\"\n");
  dir.write("bad.toml", "id = \"\xFF\"\n");
  EXPECT_EQ(*read_text_file(dir / "ok.toml"), "id = \"\xC3\xA9\"\n");
  const auto bad = read_text_file(dir / "bad.toml");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message, "file content is not valid UTF-8");
  EXPECT_EQ(bad.error().code, EILSEQ);
  EXPECT_EQ(bad.error().path, dir / "bad.toml");
  EXPECT_EQ(read_text_file(dir / "missing").error().code, ENOENT);
}

TEST(FileStamp, TellsAReplacedFileAndOnlyVouchesForASettledOne) {
  ScratchDir dir;
  dir.write("evidence.toml", "schema_version = 1\n");
  const auto first = file_stamp(dir / "evidence.toml");
  ASSERT_TRUE(first);
  EXPECT_EQ(file_stamp(dir / "evidence.toml"), first);
  // Same size, new file renamed over it.
  ASSERT_TRUE(replace_file_atomically(dir / "evidence.toml", "schema_version = 2\n"));
  EXPECT_NE(file_stamp(dir / "evidence.toml"), first);
  EXPECT_FALSE(file_stamp(dir / "missing"));
  EXPECT_FALSE(file_stamp(dir.path())) << "no regular file";

  // Just written: a change in the same tick could keep its stamp, so none is given.
  const auto fresh = read_stamped_text_file(dir / "evidence.toml");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->text, "schema_version = 2\n");
  EXPECT_FALSE(fresh->stamp);

  // A file of the source tree has not changed for a while.
  const std::filesystem::path settled =
      std::filesystem::path(VELL_TEST_DATA) / "fixtures" / "config.toml";
  const auto old = read_stamped_text_file(settled);
  ASSERT_TRUE(old);
  ASSERT_TRUE(old->stamp);
  EXPECT_EQ(old->stamp, file_stamp(settled));
  EXPECT_EQ(old->stamp->size, old->text.size());
  EXPECT_EQ(read_stamped_text_file(dir / "missing").error().code, ENOENT);
}

}  // namespace
}  // namespace vell::util

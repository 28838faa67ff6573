// The whole-file reader: bytes and text, OS errors as values, and files that are not
// regular files.

#include "util/read_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "support/scratch_dir.hpp"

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

TEST(ReadFile, FifoWithoutWriterReadsAsEmptyInsteadOfBlocking) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo((dir / "REQ-1.toml").c_str(), 0600), 0);
  auto read = read_text_file(dir / "REQ-1.toml");
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(*read, "");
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

}  // namespace
}  // namespace vell::util

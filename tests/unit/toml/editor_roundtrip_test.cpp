// Parsing and rendering back is lossless, and edits over every corpus file are
// pure insertions that leave the rest of the text alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "toml/editor.hpp"

namespace vell::toml {
namespace {

namespace fs = std::filesystem;

// Runs the editor over the files of a corpus directory to show that parsing loses no bytes and
// that additions leave the existing text in place. The file list becomes the test parameters, and
// a test reads its file as raw bytes, parses it, edits it and compares the result with those
// bytes. The additions use `zz` names and count on the corpus files not having them.
std::string read_bytes(const fs::path& path) {
  // Binary mode keeps CRLF as stored; a translating text mode would hide the line endings these
  // tests compare.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<fs::path> corpus() {
  std::vector<fs::path> files;
  for (const auto& entry :
       fs::directory_iterator(fs::path(VELL_TEST_DATA) / "golden/toml/editor/corpus")) {
    files.push_back(entry.path());
  }
  // Directory iteration has no specified order, so sorting keeps the order of the tests stable.
  std::sort(files.begin(), files.end());
  return files;
}

// True when `after` is `before` with one run of bytes inserted somewhere.
bool is_one_insertion(const std::string& before, const std::string& after) {
  // This also keeps the size subtraction below from wrapping and `after[prefix]` within range.
  if (after.size() < before.size()) return false;
  std::size_t prefix = 0;
  while (prefix < before.size() && before[prefix] == after[prefix]) ++prefix;
  // What follows the inserted run must equal the rest of `before`. For "ab" and "aab" the prefix
  // is 1 and the run 1 byte long, so "b" is compared with "b". Equal texts pass too, as an empty
  // insertion.
  return after.compare(prefix + (after.size() - before.size()), std::string::npos, before,
                       prefix) == 0;
}

class Corpus : public testing::TestWithParam<fs::path> {};

TEST_P(Corpus, RendersBackByteForByte) {
  const std::string text = read_bytes(GetParam());
  auto doc = EditDocument::parse(text);
  ASSERT_TRUE(doc) << doc.error().render();
  EXPECT_EQ(doc->text(), text);
}

TEST_P(Corpus, NewTopLevelKeyIsOneInsertion) {
  const std::string text = read_bytes(GetParam());
  auto doc = EditDocument::parse(text);
  ASSERT_TRUE(doc) << doc.error().render();
  ASSERT_TRUE(doc->set("zz_added", "new"));
  EXPECT_TRUE(is_one_insertion(text, doc->text())) << doc->text();
  ASSERT_NE(doc->get("zz_added"), nullptr);
  EXPECT_EQ(doc->get("zz_added")->as_string()->text, "new");
}

TEST_P(Corpus, NewTableIsOneInsertionAtTheEnd) {
  const std::string text = read_bytes(GetParam());
  auto doc = EditDocument::parse(text);
  ASSERT_TRUE(doc) << doc.error().render();
  ASSERT_TRUE(doc->ensure_table({"zz table"}));
  // The key goes right under the new header, so the two edits together still form one run.
  ASSERT_TRUE(doc->set_in({"zz table"}, "k", std::int64_t{1}));
  EXPECT_TRUE(is_one_insertion(text, doc->text())) << doc->text();
  // Stricter than the check above: the whole old text must be a prefix of the new one.
  EXPECT_EQ(doc->text().compare(0, text.size(), text), 0);
}

TEST_P(Corpus, AppendedArrayElementIsOneInsertion) {
  const std::string text = read_bytes(GetParam());
  auto doc = EditDocument::parse(text);
  ASSERT_TRUE(doc) << doc.error().render();
  ASSERT_TRUE(doc->append_array_table({"zz", "list"}, {{"id", "x"}}));
  EXPECT_TRUE(is_one_insertion(text, doc->text())) << doc->text();
}

TEST_P(Corpus, InsertedLinesFollowTheFileLineEnding) {
  const std::string text = read_bytes(GetParam());
  auto doc = EditDocument::parse(text);
  ASSERT_TRUE(doc) << doc.error().render();
  ASSERT_TRUE(doc->set("zz_added", "new"));
  ASSERT_TRUE(doc->append_array_table({"zz", "list"}, {{"id", "x"}}));
  // One CRLF sets the expectation for the whole output, so a corpus file must not mix line
  // endings.
  const bool crlf = text.find("\r\n") != std::string::npos;
  const std::string& out = doc->text();
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\n') {
      EXPECT_EQ(i > 0 && out[i - 1] == '\r', crlf) << "at byte " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, testing::ValuesIn(corpus()),
                         [](const testing::TestParamInfo<fs::path>& param) {
                           std::string name = param.param.stem().string();
                           // Test names cannot hold `-`, so two stems that differ only in `-` and
                           // `_` would clash.
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace vell::toml

/*
 * Checks the reading of JUnit XML test results, first from text through `parse_junit`, then from
 * files through `read_junit`. The text tests turn results or the error into one string with
 * `read_text`, so a single comparison per row covers order, fields and outcome. The file tests use
 * a temporary directory per test and look at what only a file can show: messages that name the
 * path, encoding faults, a slow pipe and memory use. Throughout, a fault yields an error for the
 * whole input and no partial results.
 */
#include "core/evidence/junit_reader.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace vell::evidence {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Gives one line per result. An absent optional prints as `-`, while an empty classname prints as
// nothing, so a bare passing case `a` reads `a |  | - | - | passed`.
std::string render(const TestResult& r) {
  const char* state = r.state == TestState::kPassed   ? "passed"
                      : r.state == TestState::kFailed ? "failed"
                                                      : "skipped";
  return r.name + " | " + r.classname + " | " + r.file.value_or("-") + " | " +
         r.value_param.value_or("-") + " | " + state + "\n";
}

// An error replaces all output, and it has no newline at the end. Input without test cases gives
// an empty string, which is how the tables tell \"no results\" from a failure.
std::string read_text(std::string_view xml) {
  auto results = parse_junit(xml);
  if (!results) return "error: " + results.error();
  std::string out;
  for (const TestResult& r : *results) out += render(r);
  return out;
}

// `what` is printed when a row fails; it is the only thing that identifies the row, as all rows
// run in one loop.
struct ReaderCase {
  const char* what;
  std::string xml;
  std::string expected;
};

TEST(JunitReaderTest, ReadsWhatRunnersWrite) {
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // Columns in the errors count from 1. At the end of input they point one past the last
  // character: the 51 characters up to an unclosed `<failure>` give column 52. A mismatched end
  // tag is placed at its `<`. Names and classnames are decoded twice, because some are escaped
  // twice: `a&amp;lt;b` becomes `a&lt;b`, then `a<b`. The second pass leaves numeric references
  // alone, so `&amp;#60;` ends as `&#60;`. A start tag inside an open test case replaces it, but a
  // self-closing one is reported at once and leaves the outer one open, so `b` comes out before
  // `a`.
  const ReaderCase cases[] = {
      {"empty file", "", ""},
      {"white space only", " \n\t ", ""},
      {"no test case", decl + "<testsuites><testsuite name='s'/></testsuites>", ""},
      {"two concatenated documents", decl + "<testsuite><testcase name='a'/></testsuite>\n" + decl +
                                         "<testsuite><testcase name='b'/></testsuite>",
       "a |  | - | - | passed\nb |  | - | - | passed\n"},
      {"declaration text inside CDATA does not split the file",
       decl + "<testsuite><testcase name='a'><system-out><![CDATA[" + decl +
           "<x>]]></system-out><failure/></testcase></testsuite>",
       "a |  | - | - | failed\n"},
      {"declaration text escaped in a comment and in text",
       "<testsuite><!-- <?xml version='1.0'?> --><testcase name='a'>&lt;?xml version='1.0'?&gt;"
       "</testcase></testsuite>",
       "a |  | - | - | passed\n"},
      {"failure wins over skipped in either order",
       "<s><testcase name='a'><skipped/><failure/></testcase><testcase name='b'><failure/>"
       "<skipped/></testcase><testcase name='c'><skipped/><error/></testcase></s>",
       "a |  | - | - | failed\nb |  | - | - | failed\nc |  | - | - | failed\n"},
      {"failure child beats a skipped status, skipped child does not undo a failed one",
       "<s><testcase name='a' status='skipped'><error/></testcase>"
       "<testcase name='b' status='failed'><skipped/></testcase></s>",
       "a |  | - | - | failed\nb |  | - | - | failed\n"},
      {"outcome words trimmed, any ASCII case",
       "<s><testcase name='a' result='FAILED '/><testcase name='b' status='Not Run'/>"
       "<testcase name='c' status='passed'/><testcase name='d' status='run'/>"
       "<testcase name='e' status='skip' result='error'/></s>",
       "a |  | - | - | failed\nb |  | - | - | skipped\nc |  | - | - | passed\n"
       "d |  | - | - | passed\ne |  | - | - | failed\n"},
      {"namespace prefixes on elements and attributes",
       "<j:testsuite xmlns:j='u'><j:testcase j:name='a' j:classname='C'><j:failure/></j:testcase>"
       "</j:testsuite>",
       "a | C | - | - | failed\n"},
      {"file and value_param kept as normalised, later attributes win",
       "<testcase name='x' name2='y' file='a\tb&#9;.py' value_param='1&amp;2' classname='K'/>",
       "x | K | a b\t.py | 1&2 | passed\n"},
      {"names escaped twice and three times",
       "<testcase name='a&amp;lt;b' classname='&amp;amp;'/><testcase name='a&amp;amp;lt;b'/>",
       "a<b | & | - | - | passed\na&lt;b |  | - | - | passed\n"},
      {"numeric references survive the second decoding",
       "<testcase name='&amp;#60;'/>", "&#60; |  | - | - | passed\n"},
      {"a file cut off inside a failing test case fails whole",
       "<s><testcase name='b'/><testcase name='a'><failure>",
       "error: unexpected end of input: `<failure>` is not closed at line 1, column 52"},
      {"a file cut off in the middle of a tag fails whole", "<s><testcase name='a'/><testcase na",
       "error: unexpected end of input inside a tag at line 1, column 36"},
      {"a file cut off between test cases fails whole", "<s><testcase name='a'/>\n",
       "error: unexpected end of input: `<s>` is not closed at line 2, column 1"},
      {"end tag without an open test case changes nothing",
       "<s><testcase name='a'><testcase name='b'></testcase></testcase></s>",
       "b |  | - | - | passed\n"},
      {"a second start tag discards the first",
       "<s><testcase name='a'><failure/><testcase name='b'/></testcase></s>",
       "b |  | - | - | passed\na |  | - | - | failed\n"},
      {"outcome elements outside test cases change nothing",
       "<s><failure/><skipped/><testcase name='a'/><error/></s>", "a |  | - | - | passed\n"},
      {"outcome elements count at any depth",
       "<testcase name='a'><x><y><skipped/></y></x></testcase>", "a |  | - | - | skipped\n"},
      {"a test case inherits nothing from the one before it",
       "<s><testcase name='a' classname='C' file='f.py' value_param='1' status='failed'/>"
       "<testcase name='b'/><testcase name='c' file='g.py'><failure/></testcase>"
       "<testcase name='d'></testcase></s>",
       "a | C | f.py | 1 | failed\nb |  | - | - | passed\nc |  | g.py | - | failed\n"
       "d |  | - | - | passed\n"},
      {"identical test cases are all kept",
       "<testcase name='a'/><testcase name='a'/>", "a |  | - | - | passed\na |  | - | - | passed\n"},
      {"test case without a name fails the whole file",
       decl + "<testcase name='a'/>" + decl + "<testcase classname='C'/>",
       "error: <testcase> without a name attribute"},
      {"malformed markup fails the whole file", "<testcase name='a'/><s></t>",
       "error: mismatched end tag: expected `</s>`, found `</t>` at line 1, column 24"},
      {"unknown entity in a name", "<testcase name='&nbsp;'/>",
       "error: unknown entity `&nbsp;` at line 1, column 17"},
  };
  // `EXPECT_EQ` does not stop the loop, so one run shows every row that differs.
  for (const ReaderCase& c : cases) EXPECT_EQ(read_text(c.xml), c.expected) << c.what;
}

// Only the attributes of test cases are read: whatever stands in those of other elements
// changes nothing, while a fault in a test case's own still fails the file. A raw `<` in a
// value is the character, as runners write it.
TEST(JunitReaderTest, OnlyTestCaseAttributesAreRead) {
  // The same fault is placed on both sides of the rule. `&nbsp;` in a failure message is ignored,
  // but in a test case it is an error even in `time`, whose value is not part of the rendered
  // result. Repeated names and unquoted values follow the same split. Skipped attributes must
  // still be scanned for quotes, or the `>` in `List<int>` would end the tag too early.
  const ReaderCase cases[] = {
      {"raw ampersand in a suite name",
       "<testsuite name='a & b'><testcase name='t'/></testsuite>", "t |  | - | - | passed\n"},
      {"unknown entity in a failure message",
       "<testcase name='t'><failure message='&nbsp;x' type='&bogus;'/></testcase>",
       "t |  | - | - | failed\n"},
      {"raw less-than in a property and a suite",
       "<testsuites time='<<computed>>'><testsuite name='s'><properties>"
       "<property name='p' value='List<int>'/></properties><testcase name='t'/></testsuite>"
       "</testsuites>",
       "t |  | - | - | passed\n"},
      {"repeated attribute, unquoted value and bad references elsewhere",
       "<testsuite name='a' name='b' tests=3 x='&#0;'><testcase name='t'>"
       "<skipped message=x/y/></testcase><system-out a='&amp'/></testsuite>",
       "t |  | - | - | skipped\n"},
      {"raw less-than in test case values is the character",
       "<testcase name=\"test_parse[List<int>]\" classname='a<b' time=\"<<computed>>\" "
       "file='x<y.py' value_param='<1>'/>",
       "test_parse[List<int>] | a<b | x<y.py | <1> | passed\n"},
      {"raw ampersand in a test case name",
       "<testsuite><testcase name='a & b'/></testsuite>",
       "error: malformed reference at line 1, column 30"},
      {"unknown entity in a test case's ignored attribute",
       "<testcase name='t' time='&nbsp;'/>", "error: unknown entity `&nbsp;` at line 1, column 26"},
      {"repeated attribute in a test case", "<testcase name='t' name='u'/>",
       "error: duplicate attribute `name` at line 1, column 20"},
      {"unquoted value in a test case", "<s><testcase name=t></testcase></s>",
       "error: value of attribute `name` is not quoted at line 1, column 19"},
  };
  for (const ReaderCase& c : cases) EXPECT_EQ(read_text(c.xml), c.expected) << c.what;
}

// Gives each test its own empty directory, so the fixed file names cannot collide between tests or
// parallel runs.
class JunitFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // `mkdtemp` writes the final name over the `X` characters, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/vell-junit-XXXXXX";
    // A failed assertion here returns before `dir_` is set, and the test body is then not run.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path write(const std::string& name, const std::string& bytes) {
    // The stream is a temporary that is closed at the end of this statement, so the bytes are on
    // file before the path is returned. An existing file of that name is replaced.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }
  fs::path dir_;
};

TEST_F(JunitFileTest, FailuresNameTheFile) {
  // The end tag starts after the 3 characters of `<s>` and the 20 of the test case, hence column
  // 24 in the message.
  const fs::path bad = write("bad.xml", "<s><testcase name='a'/></t>");
  auto read = read_junit(bad);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(),
            "failed to parse test results " + bad.string() +
                ": mismatched end tag: expected `</s>`, found `</t>` at line 1, column 24");

  // What a runner that crashed leaves: the document cut off and padded with NUL bytes.
  const fs::path padded =
      write("padded.xml",
            "<s>\n<testcase name='a'/>\n<testcase name='b'><fail" + std::string(70000, '\0'));
  read = read_junit(padded);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(), "failed to parse test results " + padded.string() +
                                        ": unexpected NUL byte at line 3, column 25");

  // Not UTF-8 is an I/O fault, also when a markup fault or a NUL byte comes first.
  for (const std::string& fault : {"<s></t>"s, "<s>\0"s}) {
    // The 100000 spaces put the bad byte far behind the first fault, so the reader has to go on
    // checking the encoding after it already knows of an error. `\xE9` opens a longer UTF-8
    // sequence that the end of the file cuts off. The `s` suffix on the literals keeps the NUL
    // byte, where a plain C string would end.
    const fs::path latin = write("latin.xml", fault + std::string(100000, ' ') + "caf\xE9");
    read = read_junit(latin);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message(),
              "io error on " + latin.string() + ": file content is not valid UTF-8");
  }

  // A file that cannot be opened must be an `Io` error that carries the system's reason, not a
  // parse failure.
  read = read_junit(dir_ / "missing.xml");
  ASSERT_FALSE(read);
  EXPECT_NE(read.error().get_if<model::errors::Io>(), nullptr);
  EXPECT_NE(read.error().message().find("No such file or directory (os error 2)"),
            std::string::npos);

  // The first three bytes are a UTF-8 byte order mark, which may stand before the XML declaration.
  auto fine = read_junit(write("ok.xml", "\xEF\xBB\xBF<?xml version='1.0'?><testcase name='a'/>"));
  ASSERT_TRUE(fine) << fine.error().message();
  EXPECT_EQ(fine->size(), 1u);
}

// A FIFO is read as `cat` reads it: to the end, however slowly its writer writes, with the
// pauses falling inside tags and characters.
TEST_F(JunitFileTest, AFifoIsReadToTheEndOfASlowWriter) {
  // Opening a FIFO blocks until the other end is opened too, so the writer needs a thread of its
  // own. The reader sees the end of the data only when the writer closes its side.
  const fs::path fifo = dir_ / "results.xml";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The cuts fall inside an attribute name, between the two bytes of one UTF-8 character, and
  // inside an element name. A reader that treated each chunk as complete would fail on each of
  // them.
  const std::string parts[] = {"<?xml version='1.0'?><testsuite><testcase na",
                               "me='caf\xC3", "\xA9'/><testcase name='b'><fail",
                               "ure/></testcase></testsuite>\n"};
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    for (const std::string& part : parts) {
      // The pause comes before each write, the first included, so the reader meets an open but
      // empty pipe and must wait instead of taking it for the end.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ASSERT_EQ(::write(fd, part.data(), part.size()), static_cast<ssize_t>(part.size()));
    }
    ::close(fd);
  });
  auto read = read_junit(fifo);
  // A reader that did not wait for the writer leaves it waiting for one.
  const int released = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  // Joining has to come before the assertions on the result: a failed `ASSERT` returns from the
  // test, and destroying a thread that is still joinable ends the whole process.
  writer.join();
  ::close(released);
  ASSERT_TRUE(read) << read.error().message();
  ASSERT_EQ(read->size(), 2u);
  // Shows that the two halves of the split character were put together again.
  EXPECT_EQ((*read)[0].name, "caf\xC3\xA9");
  EXPECT_EQ((*read)[1].state, TestState::kFailed);
}

// Returns the highest resident size the process has reached, in KiB on Linux. The figure does not
// go down when memory is freed, so a difference of two calls shows only growth beyond the earlier
// peak.
long peak_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Guards the streaming design: memory may grow with the number of results, but not with the size
// of the file.
TEST_F(JunitFileTest, HundredMegabytesStreamInBoundedMemory) {
  const fs::path path = dir_ / "big.xml";
  constexpr int kCases = 10000;
  {
    // The file is written piece by piece in an inner scope. Building it in memory would raise the
    // peak before the measurement and hide the reader's own use, and leaving the scope flushes it
    // before its size is checked.
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\"?>\n<testsuites><testsuite name=\"big\">\n";
    const std::string output(10000, 'o');
    for (int i = 0; i < kCases; ++i) {
      out << "<testcase classname=\"pkg.Big\" name=\"test_" << i << "\">";
      // True for 7, 1007 and so on up to 9007, which makes 10 failures among the 10000 cases.
      if (i % 1000 == 7) out << "<failure message=\"m\"/>";
      out << "<system-out><![CDATA[" << output << "]]></system-out></testcase>\n";
    }
    out << "</testsuite></testsuites>\n";
  }
  // 10000 outputs of 10000 characters are already 100000000 bytes, and the markup around them
  // takes the file over the limit.
  ASSERT_GT(fs::file_size(path), 100'000'000u);
  const long before = peak_kib();
  auto read = read_junit(path);
  // Taken right after reading, before the checks below can allocate. It includes the returned
  // results as well as the reader's buffers.
  const long growth_kib = peak_kib() - before;
  ASSERT_TRUE(read) << read.error().message();
  ASSERT_EQ(read->size(), static_cast<std::size_t>(kCases));
  // The last index holding the last name shows that file order is kept and nothing was lost on the
  // way.
  EXPECT_EQ((*read)[kCases - 1].name, "test_9999");
  int failed = 0;
  for (const TestResult& r : *read) failed += r.state == TestState::kFailed ? 1 : 0;
  EXPECT_EQ(failed, 10);
  // The limit is 32 MiB, about a third of the file: room for 10000 results and buffers, but too
  // little to hold the whole text.
  EXPECT_LT(growth_kib, 32 * 1024) << "the file was held in memory";
}

}  // namespace
}  // namespace vell::evidence

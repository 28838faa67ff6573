// A document left unparsable by a merge that stopped on a conflict: the parse error says that
// the file holds git's conflict markers, and only then.

#include <gtest/gtest.h>

#include <string>

#include "toml/parser.hpp"

namespace vell::toml {
namespace {

// Parses broken documents with and without conflict markers and compares the whole error message,
// so the hint is checked as a suffix that leaves the original message unchanged. A second test
// parses markers that sit inside a string, where there is no error to attach a hint to.
constexpr const char* kHint = " (the file holds git's conflict markers; resolve the merge first)";

struct MarkerCase {
  const char* what;
  std::string document;
  std::string message;  // the parse error's, without the hint
  bool hint;
};

TEST(ConflictMarkers, AParseErrorSaysTheFileHoldsThemOnlyWhenItDoes) {
  const std::string head = "a = 1\n";
  // The hint needs the markers in order and exactly seven characters long. A lone separator, a
  // reversed set and runs of eight all give the plain message, although each contains a line that
  // looks like a marker.
  const MarkerCase cases[] = {
      {"a conflict as git leaves it", head + "<<<<<<< HEAD\nb = 1\n=======\nb = 2\n>>>>>>> side\n",
       "expected a key", true},
      {"with CRLF line ends and bare markers",
       head + "<<<<<<<\r\nb = 1\r\n=======\r\nb = 2\r\n>>>>>>>\r\n", "expected a key", true},
      {"diff3's base section",
       head + "<<<<<<< ours\nb = 1\n||||||| base\nb = 0\n=======\nb = 2\n>>>>>>> theirs\n",
       "expected a key", true},
      {"a conflict inside a multi-line string, the error after it",
       "s = \"\"\"\n<<<<<<< HEAD\nx\n=======\ny\n>>>>>>> side\n\"\"\"\nc = \n", "expected a value",
       true},
      {"an error without markers", head + "b = \n", "expected a value", false},
      {"a lone separator line", head + "=======\n", "expected a key", false},
      {"markers out of their order", head + ">>>>>>> side\n=======\n<<<<<<< HEAD\n",
       "expected a key", false},
      {"eight of a kind is no marker", head + "<<<<<<<< x\n=======\n>>>>>>>> y\n", "expected a key",
       false},
  };
  for (const MarkerCase& c : cases) {
    const auto document = parse(c.document);
    ASSERT_FALSE(document) << c.what;
    EXPECT_EQ(document.error().message, c.message + (c.hint ? kHint : "")) << c.what;
  }
}

// This is the string from the fourth case above without the broken `c = ` line after it. Markers
// alone do not make a document fail.
TEST(ConflictMarkers, ADocumentThatParsesKeepsThemAsText) {
  const auto document = parse("s = \"\"\"\n<<<<<<< HEAD\n=======\n>>>>>>> side\n\"\"\"\n");
  ASSERT_TRUE(document);
}

}  // namespace
}  // namespace vell::toml

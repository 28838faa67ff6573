/*
 * Checks a pull reader for XML by turning its events into a text log and comparing that with the
 * expected one. The same documents are read with chunks of a few bytes and with one large chunk,
 * so that names, references and markup get cut in different places while events, error messages
 * and positions must stay the same. Attributes are parsed on request, apart from the events, which
 * gives their faults tests of their own. The last test reads from a file instead of memory and
 * adds the check that the bytes are UTF-8.
 */
#include "util/xml_reader.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace vell::util {
namespace {

using namespace std::string_literals;

// The events of `xml` as one line each; pieces of one text, CDATA section or comment are
// joined, so that the log does not depend on where the chunks fell. The attributes of tags
// are read only when `ask_attributes` says so.
std::string log_events(std::string_view xml, std::size_t chunk_size, bool ask_attributes = true) {
  TextSource source(xml);
  XmlReader reader(source, chunk_size);
  std::string log;
  // The kind of the run being joined in `piece`; empty while no run is open.
  std::string piece_kind;
  std::string piece;
  // Writes the open run as one line and closes it. It has to run before another event is logged or
  // the log is returned, or the text would appear out of order or be lost.
  auto flush = [&] {
    if (!piece_kind.empty()) log += piece_kind + "(" + piece + ")\n";
    piece_kind.clear();
    piece.clear();
  };
  while (true) {
    auto event = reader.next();
    if (!event) {
      // Text delivered ahead of a fault still belongs in the log, so it comes before the error
      // line.
      flush();
      return log + "error: " + event.error().text() + "\n";
    }
    std::string kind;
    switch (*event) {
      case XmlEvent::kText: kind = "text"; break;
      case XmlEvent::kCData: kind = "cdata"; break;
      case XmlEvent::kComment: kind = "comment"; break;
      default: break;
    }
    if (!kind.empty()) {
      // Only a change of kind ends the run here, so two comments with nothing between them would
      // also be joined into one line.
      if (kind != piece_kind) flush();
      piece_kind = kind;
      // Copies the piece right away, as the next call to next() may move the buffer behind it.
      piece += reader.text();
      continue;
    }
    flush();
    switch (*event) {
      case XmlEvent::kStart:
      case XmlEvent::kEmpty: {
        log += (*event == XmlEvent::kStart ? "start " : "empty ") + std::string(reader.name());
        // Leaves attributes() uncalled, so that a fault in them has no chance to surface.
        if (!ask_attributes) {
          log += " depth " + std::to_string(reader.depth()) + "\n";
          break;
        }
        auto attributes = reader.attributes();
        // The tag's line is still unfinished at this point, hence the line break before the error.
        // The log ends here although the reader itself could go on.
        if (!attributes) return log + "\nerror: " + attributes.error().text() + "\n";
        for (const XmlAttribute& attribute : *attributes) {
          log += " " + std::string(attribute.name) + "=[" + std::string(attribute.value) + "]";
        }
        // The depth is the one after the event: `<a>` at the top gives 1 as it counts itself,
        // while `<a/>` opens nothing and gives 0.
        log += " depth " + std::to_string(reader.depth()) + "\n";
        break;
      }
      case XmlEvent::kEnd:
        // The element is already closed when its end is reported, so the outermost end tag shows
        // depth 0.
        log += "end " + std::string(reader.name()) + " depth " + std::to_string(reader.depth()) + "\n";
        break;
      case XmlEvent::kProcessingInstruction:
        log += "pi " + std::string(reader.name()) + " [" + std::string(reader.text()) + "] depth " +
               std::to_string(reader.depth()) + "\n";
        break;
      case XmlEvent::kDoctype:
        // Nothing of an earlier tag may show through: its views point into a moved buffer.
        log += "doctype [" + std::string(reader.name()) + "] " +
               std::to_string(reader.attributes()->size()) + "\n";
        break;
      case XmlEvent::kEndOfInput:
        return log + "eof depth " + std::to_string(reader.depth()) + "\n";
      default:
        break;
    }
  }
}

// `log` holds the whole event log where reading succeeds, but only the message after "error: " in
// the table of malformed markup.
struct EventCase {
  const char* what;
  std::string xml;
  std::string log;
};

TEST(XmlReaderTest, EventsDoNotDependOnChunkBoundaries) {
  // In the normalisation case the tab, the CR LF pair and the bare line feed each become one
  // space, giving `x y z w`, whereas the line feed written as `&#10;` stays a line feed.
  // References are resolved in attribute values only; `&bogus;` in text passes through as it
  // stands.
  const EventCase cases[] = {
      {"empty input", "", "eof depth 0\n"},
      {"empty-element tag stays one event", "<a/><b x='1' />",
       "empty a depth 0\nempty b x=[1] depth 0\neof depth 0\n"},
      {"nesting and depth", "<a><b>t</b></a>",
       "start a depth 1\nstart b depth 2\ntext(t)\nend b depth 1\nend a depth 0\neof depth 0\n"},
      {"attribute normalisation", "<a v=\"x\ty\r\nz\nw&#10;&lt;&amp;&quot;&apos;&#x41;&gt;\"/>",
       "empty a v=[x y z w\n<&\"'A>] depth 0\neof depth 0\n"},
      {"prefixed names kept whole", "<p:case p:name=\"n\"></p:case>",
       "start p:case p:name=[n] depth 1\nend p:case depth 0\neof depth 0\n"},
      {"text and several elements at the top level", "junk<a/>more<b/>",
       "text(junk)\nempty a depth 0\ntext(more)\nempty b depth 0\neof depth 0\n"},
      {"CDATA is raw and may hold markup", "<a><![CDATA[<?xml x?><b>]]]]></a>",
       "start a depth 1\ncdata(<?xml x?><b>]])\nend a depth 0\neof depth 0\n"},
      {"comments and processing instructions", "<?xml version=\"1.0\"?><!-- <a> --><?pi  data?>",
       "pi xml [version=\"1.0\"] depth 0\ncomment( <a> )\npi pi [data] depth 0\neof depth 0\n"},
      {"document type skipped with its internal subset",
       "<!DOCTYPE a [<!ENTITY e \"<>\">]><a/>", "doctype [] 0\nempty a depth 0\neof depth 0\n"},
      {"a document type after a tag names nothing", "<bb x='1'/>tt<!DOCTYPE a>",
       "empty bb x=[1] depth 0\ntext(tt)\ndoctype [] 0\neof depth 0\n"},
      {"byte-order mark dropped", "\xEF\xBB\xBF<a/>", "empty a depth 0\neof depth 0\n"},
      {"text is not decoded or checked", "<a>&bogus; \x01</a>",
       "start a depth 1\ntext(&bogus; \x01)\nend a depth 0\neof depth 0\n"},
      {"white space inside tags", "<a\n  b = 'c'\n></a >",
       "start a b=[c] depth 1\nend a depth 0\neof depth 0\n"},
      {"a value may hold the other quote and `>`", "<a x='\">' y=\"'/>\"/>",
       "empty a x=[\">] y=['/>] depth 0\neof depth 0\n"},
      {"a raw `<` in a value is the character, as runners write it",
       "<a t=\"<<c>>\" name='test_parse[List<int>]' u='&lt;<'/>",
       "empty a t=[<<c>>] name=[test_parse[List<int>]] u=[<<] depth 0\neof depth 0\n"},
      {"several normalised values stay apart",
       "<a p='&lt;1' q='&gt;2' r='&amp;3' s='&#65;4' t='&#x42;5' u='x\ty' v='plain'/>",
       "empty a p=[<1] q=[>2] r=[&3] s=[A4] t=[B5] u=[x y] v=[plain] depth 0\neof depth 0\n"},
  };
  for (const EventCase& c : cases) {
    // Chunks of 8 and 13 bytes cut the longer cases at different places, and 65536 bytes hold each
    // case whole.
    for (std::size_t chunk : {std::size_t{8}, std::size_t{13}, std::size_t{1} << 16}) {
      EXPECT_EQ(log_events(c.xml, chunk), c.log) << c.what << ", chunk " << chunk;
    }
  }
}

TEST(XmlReaderTest, MalformedMarkupFailsWithItsPosition) {
  // Lines and columns count from 1 and point at the start of what is wrong: in the first case two
  // spaces and `<b>` fill columns 1 to 5, so `</a>` stands at 6. Input that ends too early is
  // reported one past its last character: `<a><![CDATA[abc` has 15, so the column is 16.
  const EventCase cases[] = {
      {"mismatched end tag", "<a>\n  <b></a>",
       "mismatched end tag: expected `</b>`, found `</a>` at line 2, column 6"},
      {"end tag without start", "</a>", "unexpected end tag `</a>` at line 1, column 1"},
      {"repeated attribute", "<a x='1' x=\"2\"/>", "duplicate attribute `x` at line 1, column 10"},
      {"unknown entity", "<a x='&nbsp;'/>", "unknown entity `&nbsp;` at line 1, column 7"},
      {"reference without semicolon", "<a x='&amp'/>", "malformed reference at line 1, column 7"},
      {"empty reference", "<a x='&;'/>", "malformed reference at line 1, column 7"},
      {"character reference to nothing", "<a x='&#0;'/>",
       "invalid character reference `&#0;` at line 1, column 7"},
      {"character reference to a surrogate", "<a x='&#xD800;'/>",
       "invalid character reference `&#xD800;` at line 1, column 7"},
      {"character reference out of range", "<a x='&#x110000;'/>",
       "invalid character reference `&#x110000;` at line 1, column 7"},
      {"attribute without value", "<a x/>", "attribute `x` has no value at line 1, column 4"},
      {"unquoted value", "<a x=1/>", "value of attribute `x` is not quoted at line 1, column 6"},
      {"attributes not separated", "<a x='1'y='2'/>",
       "expected white space before an attribute at line 1, column 9"},
      {"unterminated CDATA", "<a><![CDATA[abc",
       "unexpected end of input inside a CDATA section at line 1, column 16"},
      {"unterminated comment", "<!-- abc", "unexpected end of input inside a comment at line 1, column 9"},
      {"end of input inside a tag", "<a b='c'", "unexpected end of input inside a tag at line 1, column 9"},
      // A writer that died leaves its document cut off, or padded with NUL bytes.
      {"element left open at the end", "<a>\n <b>t</b>\n <c x='1'>",
       "unexpected end of input: `<c>` is not closed at line 3, column 11"},
      {"element left open with text after it", "<a><b/>tail\n",
       "unexpected end of input: `<a>` is not closed at line 2, column 1"},
      {"NUL padding after a cut", "<a><b>fail" + std::string(40, '\0'),
       "unexpected NUL byte at line 1, column 11"},
      {"NUL padding after a complete document", "<a/>\n\0\0\0"s,
       "unexpected NUL byte at line 2, column 1"},
      {"NUL inside a tag", "<a x='1\0'/>"s, "unexpected NUL byte at line 1, column 8"},
      {"NUL inside a comment", "<a><!-- \0 --></a>"s, "unexpected NUL byte at line 1, column 9"},
      {"NUL before a markup fault", "<a>\0</b>"s, "unexpected NUL byte at line 1, column 4"},
      {"lone less-than at the end", "text<", "unexpected end of input after `<` at line 1, column 5"},
      {"less-than inside a tag", "<a <b>", "unexpected `<` inside a tag at line 1, column 4"},
      {"less-than after a good attribute", "<a x='1' <b>",
       "unexpected `<` inside a tag at line 1, column 10"},
      {"slash not closing the tag", "<a x='1'/ >",
       "expected white space before an attribute at line 1, column 9"},
      {"slash inside the element name", "<a/b/>",
       "expected white space before an attribute at line 1, column 3"},
      {"attribute name with a slash", "<a x/y='1'/>", "malformed attribute at line 1, column 4"},
      {"empty element name", "< a/>", "malformed element name at line 1, column 2"},
      {"unknown declaration", "<!ELEMENT a ANY>", "malformed markup declaration at line 1, column 1"},
      {"entity declared in the document type is not expanded",
       "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a v='&x;'/>",
       "unknown entity `&x;` at line 1, column 61"},
  };
  for (const EventCase& c : cases) {
    for (std::size_t chunk : {std::size_t{8}, std::size_t{1} << 16}) {
      const std::string log = log_events(c.xml, chunk);
      // The events logged before the fault are not compared here, only the message.
      const std::size_t at = log.find("error: ");
      ASSERT_NE(at, std::string::npos) << c.what << ": " << log;
      // Skips the seven characters of "error: ". Comparing to the end of the log also shows that
      // nothing follows the message, as reading stops at the first fault.
      EXPECT_EQ(log.substr(at + 7), c.log + "\n") << c.what << ", chunk " << chunk;
    }
  }
}

// The attributes of a tag are the fault of the call that reads them only: a reader that never
// asks reads past any of these, which fail when asked for (above).
TEST(XmlReaderTest, FaultsInAttributesNobodyReadsFailNothing) {
  // Each entry is put inside a tag as it stands. The one ending in `/ ` has a slash that does not
  // close the tag, so with the `>` added after it the tag is still a start tag.
  const std::string faulty[] = {
      "x='1' x=\"2\"", "x='&nbsp;'", "x='a & b'", "x='&amp'", "x='&#0;'", "x", "x=1",
      "x='1'y='2'",    "x/y='1'",   "x='1'/ ",
  };
  for (const std::string& attributes : faulty) {
    // The same fault goes into a start tag and an empty-element tag, since the reader has to find
    // the end of both without parsing what lies between.
    const std::string xml = "<s><a " + attributes + "><b " + attributes + "/></a></s>";
    for (std::size_t chunk : {std::size_t{8}, std::size_t{1} << 16}) {
      EXPECT_EQ(log_events(xml, chunk, false),
                "start s depth 1\nstart a depth 2\nempty b depth 2\nend a depth 1\nend s depth "
                "0\neof depth 0\n")
          << attributes << ", chunk " << chunk;
      // Asking for the attributes of the same document must fail, which proves that the entry is
      // faulty and the pass above is not an accident.
      EXPECT_NE(log_events(xml, chunk).find("error: "), std::string::npos) << attributes;
    }
  }
}

TEST(XmlReaderTest, ColumnsCountCharactersAcrossChunks) {
  // The line before `</b>` has 100 letters and one two-byte character, 101 characters in all, so
  // the tag is at column 102; counting bytes would give 103. With chunks of 8 the line spans many
  // refills.
  const std::string xml = "<a>\n" + std::string(100, 'x') + "\xC3\xA9</b>";
  for (std::size_t chunk : {std::size_t{8}, std::size_t{1} << 16}) {
    EXPECT_EQ(log_events(xml, chunk),
              "start a depth 1\ntext(\n" + std::string(100, 'x') +
                  "\xC3\xA9)\nerror: mismatched end tag: expected `</a>`, found `</b>` at line 2, "
                  "column 102\n");
  }
}

TEST(XmlReaderTest, LocalNamesFollowTheFirstColon) {
  // Every event's local names, as "element attribute..." with '|' for none.
  auto local_names = [](std::string_view xml, std::size_t chunk) {
    TextSource source(xml);
    XmlReader reader(source, chunk);
    std::string out;
    // An error ends the loop as well, and then shows as brackets missing from the result.
    for (auto event = reader.next(); event && *event != XmlEvent::kEndOfInput;
         event = reader.next()) {
      out += "[" + std::string(reader.local_name());
      // Asked after each event, not only after tags: for text, comments, processing instructions
      // and end tags the list must be there and empty, even if an earlier tag had attributes.
      const auto attributes = reader.attributes();
      for (const XmlAttribute& attribute : *attributes) {
        out += " " + std::string(attribute.local_name);
      }
      out += "]";
    }
    return out;
  };
  // Only the first colon splits a name, so `x:y:z` gives `y:z`. A name that ends in its colon has
  // an empty local part: `b:` adds just its separating space, which is why `[a  v]` has two, and
  // `<c:/>` gives `[]`.
  const std::pair<std::string, std::string> cases[] = {
      {"<p:case p:name='n' time='1'></p:case>", "[case name time][case]"},
      {"<a:b:c x:y:z='1'/>", "[b:c y:z]"},
      {"<:a b:='1' v='&lt;'/><c:/>", "[a  v][]"},
      {"<?pi x?>text<!-- c --><plain/>", "[][][][plain]"},
  };
  for (const auto& [xml, expected] : cases) {
    // The small chunks cut the tags, which are then read the careful way.
    for (std::size_t chunk : {std::size_t{8}, std::size_t{1} << 16}) {
      EXPECT_EQ(local_names(xml, chunk), expected) << xml << ", chunk " << chunk;
    }
  }
}

TEST(XmlReaderTest, PositionsStayRightOverManyRefills) {
  // Lines of every length up to 300, so that refills fall at all places in and between
  // them; the error stands after the last one.
  std::string xml = "<a>";
  std::size_t lines = 1;
  // 37 and 301 share no factor, so the lengths run through all of 0 to 300 in scattered order
  // before they repeat.
  for (std::size_t i = 0; i < 2000; ++i, ++lines) xml += std::string(i * 37 % 301, 'x') + "\n";
  // Three characters in four bytes precede the end tag, which puts it at column 4.
  xml += "\xC3\xA9xy</b>";
  const std::string message = "mismatched end tag: expected `</a>`, found `</b>` at line " +
                              std::to_string(lines) + ", column 4";
  for (std::size_t chunk : {std::size_t{8}, std::size_t{100}, std::size_t{4096}, std::size_t{1} << 16}) {
    TextSource source(xml);
    XmlReader reader(source, chunk);
    auto event = reader.next();
    while (event && *event != XmlEvent::kEndOfInput) event = reader.next();
    // Also catches a reader that got to the end of input without noticing the wrong end tag.
    ASSERT_FALSE(event) << "chunk " << chunk;
    EXPECT_EQ(event.error().text(), message) << "chunk " << chunk;
  }
}

TEST(XmlReaderTest, FileSourceChecksUtf8AcrossChunks) {
  // mkdtemp writes the generated name over the X's, so this has to be a writable array, not a
  // pointer to a literal.
  char pattern[] = "/tmp/vell-xml-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  auto read_all = [&](const std::string& bytes, std::size_t chunk = 8) -> std::string {
    {
      // The temporary stream closes at the end of this statement, so the bytes are in the file
      // before it is opened for reading.
      std::ofstream(dir / "f.xml", std::ios::binary) << bytes;
    }
    auto source = Utf8FileSource::open(dir / "f.xml", Waiting::kAsCat);
    if (!source) return "open: " + source.error().message;
    XmlReader reader(*source, chunk);
    std::string texts;
    while (true) {
      auto event = reader.next();
      // Drops the text gathered so far, so a test on invalid bytes sees the message alone.
      if (!event) return "error: " + event.error().text();
      if (*event == XmlEvent::kEndOfInput) return texts;
      if (*event == XmlEvent::kText) texts += reader.text();
    }
  };
  // Two- to four-byte characters at every offset against the 8-byte chunks.
  std::string valid = "<a>";
  // One round is 2 + 3 + 4 = 9 bytes, one more than a chunk, so each round lies one byte further
  // along than the last; twelve rounds go past all eight offsets.
  for (int i = 0; i < 12; ++i) valid += "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  // The first three bytes are the `<a>`, which is no text.
  EXPECT_EQ(read_all(valid + "</a>"), valid.substr(3));
  // The last character lacks its third byte when the input ends. That must be reported as bad
  // UTF-8, ahead of the complaint that `<a>` is not closed.
  EXPECT_EQ(read_all("<a>abcde\xE2\x82"), "error: file content is not valid UTF-8");
  EXPECT_EQ(read_all("<a>abcdefgh\xFF</a>"), "error: file content is not valid UTF-8");
  EXPECT_EQ(read_all("<a>\xED\xA0\x80</a>"), "error: file content is not valid UTF-8");
  // An empty file is valid and has no text; any error would come back as a non-empty string.
  EXPECT_EQ(read_all("").size(), 0u);
  // Long ASCII runs are passed in blocks: a bad byte at any place of a block is still seen.
  const std::string ascii(1000, 'a');
  // The large chunk lets the long runs be checked in one go, with multi-byte characters between
  // them that must come through whole.
  EXPECT_EQ(read_all("<a>" + ascii + valid.substr(3) + ascii + "</a>", 1 << 16),
            ascii + valid.substr(3) + ascii);
  for (std::size_t at : {0, 1, 31, 63, 64, 500}) {
    std::string bad = "<a>" + ascii;
    // The offset of 3 steps over `<a>`. A continuation byte with no lead before it is invalid,
    // whichever letter it replaces.
    bad[3 + at] = '\x80';
    EXPECT_EQ(read_all(bad, 1 << 16), "error: file content is not valid UTF-8") << "at " << at;
  }
  std::filesystem::remove_all(dir);
  // The folder was removed just above, so opening must fail and hand on the system's error code.
  auto missing = Utf8FileSource::open(dir / "nothing.xml", Waiting::kAsCat);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ENOENT);
}

}  // namespace
}  // namespace vell::util

// Spans: the editor splices the source at them and the record reader points
// at them, so each must cover exactly the text it names.

#include <gtest/gtest.h>

#include <string>

#include "toml/parser.hpp"

namespace vell::toml {
namespace {

// Checks the spans the parser records by cutting the source at them and comparing the pieces with
// the expected text. One helper walks a dotted path, with optional array indexes, from the root
// table to an entry; another turns a span into text after checking its bounds. Two tests share one
// document that mixes the ways of making tables, while the others use short texts for entry order,
// implicit tables, comments, CRLF and a byte order mark.
const Entry* entry_at(const Table& root, const std::string& path) {
  const Table* table = &root;
  const Entry* entry = nullptr;
  std::size_t pos = 0;
  // After the last key `dot` is `path.size()`, so `pos` becomes one more than that and ends the
  // loop.
  while (pos <= path.size()) {
    std::size_t dot = path.find('.', pos);
    if (dot == std::string::npos) dot = path.size();
    std::string key = path.substr(pos, dot - pos);
    std::size_t element = std::string::npos;
    if (const auto bracket = key.find('['); bracket != std::string::npos) {
      // For `items[0]` the number is read from `0]`; `stoul` stops at the bracket, and the key is
      // then cut to `items`.
      element = std::stoul(key.substr(bracket + 1));
      key = key.substr(0, bracket);
    }
    // The previous step ended at a value that is not a table, so the path cannot go on.
    if (table == nullptr) return nullptr;
    entry = table->find_entry(key);
    if (entry == nullptr) return nullptr;
    const Value* value = &entry->value;
    // The index moves the walk into an element, but `entry` remains that of the array, so a path
    // ending in `items[0]` returns the entry for `items`.
    if (element != std::string::npos) value = &value->as_array()->items.at(element);
    table = value->as_table();
    pos = dot + 1;
  }
  return entry;
}

// The checks are EXPECT because GoogleTest's fatal assertions cannot be used in a function that
// returns a value.
std::string slice(std::string_view text, Span span) {
  EXPECT_LE(span.begin, span.end);
  EXPECT_LE(span.end, text.size());
  return std::string(text.substr(span.begin, span.end - span.begin));
}

// The text ends without a line feed, so the last line and the last table body must end at the end
// of the input.
constexpr std::string_view kDocument =
    "# leading comment\n"
    "title = \"Pump\"   # trailing\n"
    "tags = [\n"
    "  'a',  # first\n"
    "  'b',\n"
    "]\n"
    "\n"
    "[req]\n"
    "  a.b = 1\n"
    "  a.c = { x = 2, y.z = 3 }\n"
    "\n"
    "[[items]]\n"
    "id = \"A\"\n"
    "[ items . 'sub' ]\n"
    "k = 1979-05-27\n"
    "[[items]]\n"
    "id = \"B\"";

// `key` is the last part of the path as written, quotes included, and `full_key` the whole dotted
// key it came from. `line` covers indentation, trailing comment and line feed, but inside an
// inline table just the one pair, such as `x = 2`. A table without braces has no value text, so
// `value` is then its header or the dotted key: `req.a` gives `a.b`.
struct SpanCase {
  const char* path;
  const char* key;
  const char* full_key;
  const char* value;
  const char* line;
};

TEST(ParserSpans, KeysValuesAndLines) {
  const auto document = parse(kDocument);
  ASSERT_TRUE(document) << document.error().render();
  const SpanCase cases[] = {
      {"title", "title", "title", "\"Pump\"", "title = \"Pump\"   # trailing\n"},
      {"tags", "tags", "tags", "[\n  'a',  # first\n  'b',\n]",
       "tags = [\n  'a',  # first\n  'b',\n]\n"},
      {"req", "req", "req", "[req]", "[req]\n"},
      {"req.a", "a", "a.b", "a.b", "  a.b = 1\n"},
      {"req.a.b", "b", "a.b", "1", "  a.b = 1\n"},
      {"req.a.c", "c", "a.c", "{ x = 2, y.z = 3 }", "  a.c = { x = 2, y.z = 3 }\n"},
      {"req.a.c.x", "x", "x", "2", "x = 2"},
      {"req.a.c.y", "y", "y.z", "y.z", "y.z = 3"},
      {"req.a.c.y.z", "z", "y.z", "3", "y.z = 3"},
      {"items", "items", "items", "[[items]]", "[[items]]\n"},
      {"items[0].id", "id", "id", "\"A\"", "id = \"A\"\n"},
      {"items[0].sub", "'sub'", "items . 'sub'", "[ items . 'sub' ]", "[ items . 'sub' ]\n"},
      {"items[0].sub.k", "k", "k", "1979-05-27", "k = 1979-05-27\n"},
      {"items[1].id", "id", "id", "\"B\"", "id = \"B\""},
  };
  for (const SpanCase& c : cases) {
    const Entry* entry = entry_at(document->table(), c.path);
    ASSERT_NE(entry, nullptr) << c.path;
    EXPECT_EQ(slice(kDocument, entry->key_span), c.key) << c.path;
    EXPECT_EQ(slice(kDocument, entry->full_key_span), c.full_key) << c.path;
    EXPECT_EQ(slice(kDocument, entry->value.span), c.value) << c.path;
    EXPECT_EQ(slice(kDocument, entry->line_span), c.line) << c.path;
  }
}

TEST(ParserSpans, TablesKnowHowTheyWereMadeAndWhereTheirBodiesEnd) {
  const auto document = parse(kDocument);
  ASSERT_TRUE(document) << document.error().render();
  const Table& root = document->table();
  EXPECT_EQ(root.kind, TableKind::kRoot);
  EXPECT_EQ(document->root.span, (Span{0, 0}));
  // The root body starts at the leading comment and runs to the first header, blank line included.
  EXPECT_EQ(
      slice(kDocument, root.body),
      "# leading comment\ntitle = \"Pump\"   # trailing\ntags = [\n  'a',  # first\n  'b',\n]\n\n");

  const Table& req = *root.find("req")->as_table();
  EXPECT_EQ(req.kind, TableKind::kHeader);
  EXPECT_EQ(slice(kDocument, req.body), "  a.b = 1\n  a.c = { x = 2, y.z = 3 }\n\n");
  const Table& a = *req.find("a")->as_table();
  EXPECT_EQ(a.kind, TableKind::kDotted);
  const Table& inline_table = *a.find("c")->as_table();
  EXPECT_EQ(inline_table.kind, TableKind::kInline);
  // An inline table's body is what stands between the braces, spaces included, while its value
  // span takes in the braces.
  EXPECT_EQ(slice(kDocument, inline_table.body), " x = 2, y.z = 3 ");
  EXPECT_EQ(inline_table.find("y")->as_table()->kind, TableKind::kDotted);

  const Array& items = *root.find("items")->as_array();
  EXPECT_EQ(items.kind, ArrayKind::kTables);
  ASSERT_EQ(items.items.size(), 2u);
  EXPECT_EQ(items.items[0].as_table()->kind, TableKind::kArrayElement);
  // The element's body stops at the `[ items . 'sub' ]` header, although `sub` is stored inside
  // that element; the lines after the header are the body of `sub`.
  EXPECT_EQ(slice(kDocument, items.items[0].as_table()->body), "id = \"A\"\n");
  EXPECT_EQ(slice(kDocument, items.items[1].span), "[[items]]");
  EXPECT_EQ(slice(kDocument, items.items[1].as_table()->body), "id = \"B\"");
  EXPECT_EQ(slice(kDocument, items.items[0].as_table()->find("sub")->as_table()->body),
            "k = 1979-05-27\n");

  EXPECT_EQ(root.find("tags")->as_array()->kind, ArrayKind::kInline);
}

TEST(ParserSpans, EntriesStayInFileOrder) {
  const auto document = parse("b = 1\na = 2\n[z]\n[c.d]\n[c]\ne = 3\n");
  ASSERT_TRUE(document);
  std::string order;
  for (const Entry& entry : document->table().entries) order += entry.key;
  // `[c.d]` creates `c` before `[c]` is read, and the later header does not move it. `b` before
  // `a` shows that keys are not sorted.
  EXPECT_EQ(order, "bazc");
}

// `a` first exists because of `[a.b]`; once `[a]` follows, its kind, spans and body come from that
// header. The earlier child `b` is kept and stays ahead of `y`.
TEST(ParserSpans, ImplicitTableTakesTheSpansOfItsLaterHeader) {
  constexpr std::string_view text = "[a.b]\nx = 1\n[a]\ny = 2\n";
  const auto document = parse(text);
  ASSERT_TRUE(document);
  const Entry& a = *document->table().find_entry("a");
  EXPECT_EQ(a.value.as_table()->kind, TableKind::kHeader);
  EXPECT_EQ(slice(text, a.value.span), "[a]");
  EXPECT_EQ(slice(text, a.line_span), "[a]\n");
  EXPECT_EQ(slice(text, a.value.as_table()->body), "y = 2\n");
  std::string order;
  for (const Entry& entry : a.value.as_table()->entries) order += entry.key;
  EXPECT_EQ(order, "by");
}

// With no header of its own, `a` takes the whole `[a.b.c]` as its value span, yet its key span is
// still narrowed to `a`.
TEST(ParserSpans, ImplicitTableBeforeItsHeaderPointsAtTheFirstHeader) {
  constexpr std::string_view text = "[a.b.c]\n";
  const auto document = parse(text);
  ASSERT_TRUE(document);
  const Entry& a = *document->table().find_entry("a");
  EXPECT_EQ(a.value.as_table()->kind, TableKind::kImplicit);
  EXPECT_EQ(slice(text, a.value.span), "[a.b.c]");
  EXPECT_EQ(slice(text, a.key_span), "a");
  EXPECT_EQ(slice(text, a.full_key_span), "a.b.c");
}

// Comments within an array are listed with the rest. The first stops before the carriage return,
// and the last is closed by the end of the input.
TEST(ParserSpans, CommentsAreListedInTextOrderWithoutLineBreaks) {
  constexpr std::string_view text = "# one\r\na = [ # two\n 1, # three\n]\n[t] # four";
  const auto document = parse(text);
  ASSERT_TRUE(document) << document.error().render();
  std::vector<std::string> comments;
  for (const Span& span : document->comments) comments.push_back(slice(text, span));
  EXPECT_EQ(comments, (std::vector<std::string>{"# one", "# two", "# three", "# four"}));
}

// A line span takes both bytes of the line ending, so cutting out a line leaves no stray carriage
// return or line feed.
TEST(ParserSpans, CrlfLinesEndAfterTheLineFeed) {
  constexpr std::string_view text = "a = 1\r\n[t]\r\nb = 'x'\r\n";
  const auto document = parse(text);
  ASSERT_TRUE(document);
  EXPECT_EQ(slice(text, document->table().find_entry("a")->line_span), "a = 1\r\n");
  const Entry& t = *document->table().find_entry("t");
  EXPECT_EQ(slice(text, t.line_span), "[t]\r\n");
  EXPECT_EQ(slice(text, t.value.as_table()->find_entry("b")->line_span), "b = 'x'\r\n");
}

TEST(ParserSpans, ByteOrderMarkIsSkippedButCountedInOffsets) {
  constexpr std::string_view text =
      "\xEF\xBB\xBF"
      "a = 1\n";
  const auto document = parse(text);
  ASSERT_TRUE(document);
  // The mark takes 3 bytes, so `a` is at 3 to 4. Offsets counted from after the mark would put
  // splices into the original text 3 bytes too early.
  EXPECT_EQ(document->table().find_entry("a")->key_span, (Span{3, 4}));
}

}  // namespace
}  // namespace vell::toml

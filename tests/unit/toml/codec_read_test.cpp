// The record reader: every message of the failure table with its key path and
// position, the order in which faults are found, and the integer ladder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toml/codec.hpp"
#include "unit/toml/codec_fixtures.hpp"

namespace vell::toml {
namespace {

using fixture::Top;

// One row of the table: a document that must fail to read, and the exact error it must give.
struct FailCase {
  const char* name;
  const char* text;
  // The wording for an integer depends on its size. For a text field 2^64 is described "as i128",
  // 2^127 "as u128", and 2^128 has "overflowed". A u32 field calls 2^32 and 2^63 an invalid value,
  // but 2^64 an invalid type. A free value holds an i64, so it already refuses 2^63.
  const char* message;
  // Positions in a list add nothing to the path: a fault in the second `[[parameters]]` table has
  // the path `parameters`. An unknown or missing key is not part of the path either, only the
  // table concerned, so at the top level the path is empty.
  const char* path;  // keys joined by "."
  // Line and column count from 1 and mark where the span begins. A bad value is marked at the
  // value, an unknown key at the key, and a missing key at the start of its table, which is the
  // header or the opening brace. In `schema_version = "x"` the key, the equals sign and the spaces
  // take 17 columns, so the value is at column 18.
  std::size_t line;
  std::size_t column;
};

// GoogleTest finds this by argument-dependent lookup and calls it to print a parameter. Without it
// a failing case would be shown as the raw bytes of the struct.
void PrintTo(const FailCase& c, std::ostream* out) { *out << c.name; }

// The dot is added only once something stands before it, so `groups`, `SYS`, `level` gives
// "groups.SYS.level" and no keys give an empty string. A key that itself holds a dot could not be
// told from two keys, so the cases avoid such names.
std::string joined(const std::vector<std::string>& keys) {
  std::string out;
  for (const std::string& key : keys) out += (out.empty() ? "" : ".") + key;
  return out;
}

// Every document starts with the two required keys unless the case is about them.
#define HEAD "schema_version = 1\ntitle = \"t\"\n"
// The keys an unknown top-level key is told to choose from.
#define TOP_KEYS                                                                                \
  "one of `schema_version`, `title`, `version`, `approval`, `parameters`, `groups`, `single`, " \
  "`links`, `rules`, `custom`, `draft`"

const FailCase kFailCases[] = {
    {"empty document", "", "missing field `schema_version`", "", 1, 1},
    {"first missing in declaration order", "draft = true\n", "missing field `schema_version`", "",
     1, 1},
    {"unknown top-level key", "owner = 1\n", "unknown field `owner`, expected " TOP_KEYS, "", 1, 1},
    {"bad key sorting before an unknown key wins", "zzz = 1\nschema_version = \"x\"\n",
     "invalid type: string \"x\", expected u32", "schema_version", 2, 18},
    {"unknown key sorting before a bad key wins", "schema_version = \"x\"\naaa = 1\n",
     "unknown field `aaa`, expected " TOP_KEYS, "", 2, 1},
    {"smaller of two unknown keys", "b_key = 1\na_key = 2\n",
     "unknown field `a_key`, expected " TOP_KEYS, "", 2, 1},
    {"bad value before missing key", "schema_version = true\n",
     "invalid type: boolean `true`, expected u32", "schema_version", 1, 18},
    {"u32 above range", "schema_version = 4294967296\ntitle = \"t\"\n",
     "invalid value: integer `4294967296`, expected u32", "schema_version", 1, 18},
    {"u32 negative", "schema_version = -1\n", "invalid value: integer `-1`, expected u32",
     "schema_version", 1, 18},
    {"u32 given 2^63", "schema_version = 9223372036854775808\n",
     "invalid value: integer `9223372036854775808`, expected u32", "schema_version", 1, 18},
    {"u32 given a hexadecimal literal", "schema_version = 0x1_0000_0000\n",
     "invalid value: integer `4294967296`, expected u32", "schema_version", 1, 18},
    {"u8 above range", HEAD "[groups.SYS]\nlevel = 256\ncount = 1\n",
     "invalid value: integer `256`, expected u8", "groups.SYS.level", 4, 9},
    {"usize negative", HEAD "groups.SYS = { level = 1, count = 1, padding = -1 }\n",
     "invalid value: integer `-1`, expected usize", "groups.SYS.padding", 3, 48},
    {"text given 2^64", "schema_version = 1\ntitle = 18446744073709551616\n",
     "invalid type: integer `18446744073709551616` as i128, expected a string", "title", 2, 9},
    {"text given above the i128 range",
     "schema_version = 1\ntitle = 170141183460469231731687303715884105728\n",
     "invalid type: integer `170141183460469231731687303715884105728` as u128, expected a string",
     "title", 2, 9},
    {"u32 given 2^64", "schema_version = 18446744073709551616\n",
     "invalid type: integer `18446744073709551616` as i128, expected u32", "schema_version", 1, 18},
    {"integer beyond u128", "schema_version = 1\ntitle = 340282366920938463463374607431768211456\n",
     "integer number overflowed", "title", 2, 9},
    {"negative integer beyond i128", "schema_version = -170141183460469231731687303715884105729\n",
     "integer number overflowed", "schema_version", 1, 18},
    {"free value above i64", HEAD "[custom]\nx = 9223372036854775808\n", "u64 value was too large",
     "custom.x", 4, 5},
    {"free value in the i128 range", HEAD "[custom]\nx = 18446744073709551616\n",
     "invalid type: integer `18446744073709551616` as i128, expected any valid TOML value",
     "custom.x", 4, 5},
    {"free value deep in an array", HEAD "custom = { x = [1, [2, 9223372036854775808]] }\n",
     "u64 value was too large", "custom.x", 3, 24},
    {"free table given an integer", HEAD "custom = 1\n",
     "invalid type: integer `1`, expected a map", "custom", 3, 10},
    {"float given a string",
     HEAD "[[parameters]]\nname = \"n\"\noperator = \"<\"\nvalue = 1\ntolerance = \"5\"\n",
     "invalid type: string \"5\", expected f64", "parameters.tolerance", 7, 13},
    // An out-of-range float is valid TOML; reading it is what fails.
    {"float beyond the f64 range",
     HEAD "[[parameters]]\nname = \"n\"\noperator = \"<\"\nvalue = 1\ntolerance = -1e400\n",
     "floating-point number overflowed", "parameters.tolerance", 7, 13},
    {"free value beyond the f64 range", HEAD "[custom]\nx = 1e400\n",
     "floating-point number overflowed", "custom.x", 4, 5},
    {"float given 2^64", HEAD "parameters = [[\"n\", \"<\", 1, \"mm\", 18446744073709551616]]\n",
     "invalid type: integer `18446744073709551616` as i128, expected f64", "parameters", 3, 35},
    {"missing required key of an array-of-tables element",
     HEAD
     "[[parameters]]\nname = \"a\"\noperator = \"<\"\nvalue = 1\n\n[[parameters]]\nunit = \"mm\"\n",
     "missing field `name`", "parameters", 8, 1},
    {"unknown key wins over missing keys", HEAD "[[parameters]]\noperator = \"<\"\nlimit = 1\n",
     "unknown field `limit`, expected one of `name`, `operator`, `value`, `unit`, `tolerance`",
     "parameters", 5, 1},
    {"record given a string", HEAD "approval = \"x\"\n",
     "invalid type: string \"x\", expected struct Approval", "approval", 3, 12},
    {"record given a boolean", HEAD "approval = true\n",
     "invalid type: boolean `true`, expected struct Approval", "approval", 3, 12},
    {"record given a float", HEAD "approval = -inf\n",
     "invalid type: floating point `-inf`, expected struct Approval", "approval", 3, 12},
    {"record given a date", HEAD "approval = 2024-01-15\n",
     "unknown field `$__toml_private_datetime`, expected one of `baselined_at`, `baselined_by`, "
     "`approved_by`, `ecr_ids`",
     "approval", 3, 12},
    {"empty positional array stops at the first field without default", HEAD "approval = []\n",
     "invalid length 1, expected struct Approval with 4 elements", "approval", 3, 12},
    {"positional array of one date", HEAD "approval = [2024-01-15]\n",
     "invalid length 1, expected struct Approval with 4 elements", "approval", 3, 12},
    {"positional array one short", HEAD "parameters = [[\"n\", \"<\", 1, \"mm\"]]\n",
     "invalid length 4, expected struct Parameter with 5 elements", "parameters", 3, 15},
    {"positional record of one field", HEAD "single = []\n",
     "invalid length 0, expected struct Single with 1 element", "single", 3, 10},
    {"error inside a positional element", HEAD "approval = [\"2024-02-30\", \"ann\"]\n",
     "invalid date `2024-02-30`: input is out of range", "approval", 3, 13},
    {"one key name", HEAD "[single]\nallow = []\n", "unknown field `allow`, expected `allowed`",
     "single", 4, 1},
    {"two key names", HEAD "links = [{ type = \"a\", rf = \"b\" }]\n",
     "unknown field `rf`, expected `type` or `ref`", "links", 3, 24},
    {"alternative names are listed", HEAD "[rules]\nstrict = true\nparent = []\n",
     "unknown field `parent`, expected one of `strict`, `parents`, `parent_levels`", "rules", 5, 1},
    {"a field given under both names",
     HEAD "rules = { strict = true, parents = [], parent_levels = [] }\n",
     "duplicate field `parents`", "rules", 3, 9},
    {"value error two tables deep", HEAD "[groups.SYS]\nlevel = 1\ncount = \"x\"\n",
     "invalid type: string \"x\", expected u32", "groups.SYS.count", 5, 9},
    {"missing key of a header table", HEAD "[groups.SYS]\nlevel = 1\n", "missing field `count`",
     "groups.SYS", 3, 1},
    {"missing key of an inline table", HEAD "groups = { SYS = { count = 1 } }\n",
     "missing field `level`", "groups.SYS", 3, 18},
    {"map given an integer", HEAD "groups = 1\n", "invalid type: integer `1`, expected a map",
     "groups", 3, 10},
    // A date-time is no map, whatever the map holds: records, texts or free values.
    {"map given a date", HEAD "groups = 2024-01-01\n",
     "invalid type: local date `2024-01-01`, expected a map", "groups", 3, 10},
    {"free table given a date", HEAD "custom = 2024-01-01\n",
     "invalid type: local date `2024-01-01`, expected a map", "custom", 3, 10},
    {"free table given an offset date-time", HEAD "draft = true\ncustom = 1979-05-27T07:32:00Z\n",
     "invalid type: offset date-time `1979-05-27T07:32:00Z`, expected a map", "custom", 4, 10},
    {"free table given a local date-time", HEAD "custom = 1979-05-27 07:32:00.5\n",
     "invalid type: local date-time `1979-05-27T07:32:00.5`, expected a map", "custom", 3, 10},
    {"free table given a time", HEAD "custom = 07:32:00\n",
     "invalid type: local time `07:32:00`, expected a map", "custom", 3, 10},
    {"list given a string", HEAD "single = { allowed = \"x\" }\n",
     "invalid type: string \"x\", expected a sequence", "single.allowed", 3, 22},
    {"list element of the wrong kind", HEAD "single = { allowed = [\"a\", 1] }\n",
     "invalid type: integer `1`, expected a string", "single.allowed", 3, 28},
    {"date-time given for a text", "schema_version = 1\ntitle = 2024-01-01\n",
     "invalid type: map, expected a string", "title", 2, 9},
    {"table given for a text", "schema_version = 1\ntitle = {}\n",
     "invalid type: map, expected a string", "title", 2, 9},
    {"array given for a text", "schema_version = 1\ntitle = []\n",
     "invalid type: sequence, expected a string", "title", 2, 9},
    {"float given for a text", "schema_version = 1\ntitle = 5.0\n",
     "invalid type: floating point `5.0`, expected a string", "title", 2, 9},
    {"NaN described", "schema_version = 1\ntitle = nan\n",
     "invalid type: floating point `NaN`, expected a string", "title", 2, 9},
    {"escapes in the described string", "schema_version = \"a\\\"b\\\\c\\td\"\n",
     "invalid type: string \"a\\\"b\\\\c\\td\", expected u32", "schema_version", 1, 18},
    {"boolean given a string", HEAD "draft = \"yes\"\n",
     "invalid type: string \"yes\", expected a boolean", "draft", 3, 9},
    {"parsed text given an integer", HEAD "version = 3\n",
     "invalid type: integer `3`, expected a version", "version", 3, 11},
    {"parsed text given a date", HEAD "version = 2024-01-01\n",
     "invalid type: map, expected a version", "version", 3, 11},
    {"parsed text rejected by its parser", HEAD "version = \"\"\n",
     "empty string, expected a version", "version", 3, 11},
    {"date as a string out of range", HEAD "[approval]\nbaselined_at = \"2024-13-01\"\n",
     "invalid date `2024-13-01`: input is out of range", "approval.baselined_at", 4, 16},
    {"date given an integer", HEAD "[approval]\nbaselined_at = 2024\n",
     "data did not match any variant of untagged enum Raw", "approval.baselined_at", 4, 16},
    {"date given a local date-time", HEAD "[approval]\nbaselined_at = 2024-01-15T10:00:00\n",
     "expected a date, found `2024-01-15T10:00:00`", "approval.baselined_at", 4, 16},
    {"carets count characters", "schema_version = 1\ntitle = \"é\"\ndraft = \"ü\"\n",
     "invalid type: string \"ü\", expected a boolean", "draft", 3, 9},
};

#undef HEAD
#undef TOP_KEYS

// Holds no state of its own. The class exists so that `TEST_P` has a named suite to which the
// table can be attached.
class ReaderFailure : public ::testing::TestWithParam<FailCase> {};

// Runs once for each row. The fatal assertions guard the accesses after them: an error can be
// taken only from a failed read, and the span and the source are optionals that must hold
// something before they are dereferenced.
TEST_P(ReaderFailure, MessagePathAndPosition) {
  const FailCase& c = GetParam();
  auto read = read_document<Top>(c.text);
  ASSERT_FALSE(read.has_value());
  const Error& error = read.error();
  EXPECT_EQ(error.message, c.message);
  EXPECT_EQ(joined(error.key_path), c.path);
  ASSERT_TRUE(error.span.has_value());
  ASSERT_TRUE(error.source.has_value());
  // The error carries the document text with it, which lets `render` quote the faulty line without
  // being given the text again.
  EXPECT_EQ(*error.source, c.text);
  // The span holds offsets into the text, so it has to be turned into a line and a column before
  // it can be compared with the row.
  const Position at = locate(c.text, error.span->begin);
  EXPECT_EQ(at.line, c.line);
  EXPECT_EQ(at.column, c.column);
}

// GoogleTest accepts only letters, digits and underscores in a parameter name and requires the
// names to be unique. "u32 above range" becomes "u32_above_range", so two rows must not differ in
// punctuation alone.
INSTANTIATE_TEST_SUITE_P(Table, ReaderFailure, ::testing::ValuesIn(kFailCases),
                         [](const ::testing::TestParamInfo<FailCase>& param_info) {
                           std::string name;
                           for (const char* p = param_info.param.name; *p != '\0'; ++p) {
                             // The cast is needed because `isalnum` is undefined for negative
                             // values, which a plain `char` can have outside ASCII.
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

// The key given twice is refused while parsing, before any record is involved. Comparing the
// rendered forms covers the message, the position and the quoted line at once.
TEST(Reader, SyntaxErrorsComeFromTheParserUnchanged) {
  const char* text = "schema_version = 1\nschema_version = 2\n";
  auto parsed = parse(text);
  ASSERT_FALSE(parsed.has_value());
  auto read = read_document<Top>(text);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().render(), parsed.error().render());
}

TEST(Reader, EmptyDocumentRendersAtTheStart) {
  auto read = read_document<Top>("");
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().render(),
            "TOML parse error at line 1, column 1\n"
            "  |\n"
            "1 | \n"
            "  | ^\n"
            "missing field `schema_version`\n");
}

TEST(Reader, ReadsEveryKindOfField) {
  // The input mixes accepted variants on purpose: a link with a surplus element, the alias
  // `parent_levels`, a quoted date without leading zeros, an integer for a float field, and group
  // `B` ahead of group `A`. Top-level keys must come before the first header, since TOML would
  // otherwise count them as part of that table.
  auto read = read_document<Top>(
      "schema_version = 7\n"
      "title = 'it'\n"
      "version = \"2.5\"\n"
      "draft = true\n"
      "links = [[\"url\", \"x\", \"surplus\"]]\n"
      "rules = { strict = false, parent_levels = [\"SYS\"] }\n"
      "[approval]\n"
      "baselined_at = \"2024-1-5\"\n"
      "approved_by = [\"a\", \"b\"]\n"
      "[[parameters]]\n"
      "name = \"mass\"\n"
      "operator = \"<=\"\n"
      "value = { max = 2, min = 1.5 }\n"
      "tolerance = 5\n"
      "[groups.B]\n"
      "level = 255\n"
      "count = 4294967295\n"
      "padding = 0\n"
      "[groups.A]\n"
      "level = 0\n"
      "count = 0\n"
      "[custom]\n"
      "when = 1979-05-27T07:32:00Z\n");
  ASSERT_TRUE(read.has_value()) << read.error().render();
  const Top& top = *read;
  EXPECT_EQ(top.schema_version, 7u);
  EXPECT_EQ(top.title, "it");
  EXPECT_EQ(top.version, (fixture::Version{2, 5}));
  EXPECT_TRUE(top.draft);
  ASSERT_EQ(top.links.size(), 1u);
  EXPECT_EQ(top.links[0], (fixture::Link{"url", "x"}));
  // The list arrived under `parent_levels` and must end up in the same member as `parents`.
  EXPECT_EQ(top.rules, (fixture::Rules{false, {"SYS"}}));
  ASSERT_TRUE(top.approval.has_value());
  // A date given as a string may leave out leading zeros: "2024-1-5" is 5 January 2024.
  EXPECT_EQ(top.approval->baselined_at, (util::Date{2024, 1, 5}));
  EXPECT_FALSE(top.approval->baselined_by.has_value());
  EXPECT_EQ(top.approval->approved_by, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(top.approval->ecr_ids.empty());
  ASSERT_EQ(top.parameters.size(), 1u);
  // The document says `tolerance = 5`. A float field takes an integer and converts it.
  EXPECT_EQ(top.parameters[0].tolerance, 5.0);
  // A free value keeps the kind each number was written with, so `max` stays an integer and `min`
  // a float.
  EXPECT_EQ(top.parameters[0].value, FreeValue(FreeTable{{"max", 2}, {"min", 1.5}}));
  EXPECT_FALSE(top.parameters[0].unit.has_value());
  ASSERT_EQ(top.groups.size(), 2u);
  EXPECT_EQ(top.groups.begin()->first, "A");
  // Group `A` has no `padding` key and keeps the default 4, while `B` below writes 0 and keeps
  // that.
  EXPECT_EQ(top.groups.at("A"), (fixture::Sizes{0, 0, 4}));
  // 255 and 4294967295 are the largest values for u8 and u32. The failure table holds their
  // neighbours, 256 and 4294967296.
  EXPECT_EQ(top.groups.at("B"), (fixture::Sizes{255, 4294967295u, 0}));
  EXPECT_EQ(top.single, std::nullopt);
  // The pointer is null if the value is of another kind, so this checks that the date-time did not
  // turn into a text or a table.
  ASSERT_NE(top.custom.at("when").as_date_time(), nullptr);
}

// Separates an absent key from one that is present but empty. An empty title satisfies a required
// field, because only the presence of the key counts.
TEST(Reader, AbsentKeysTakeTheirRule) {
  auto read = read_document<Top>("schema_version = 1\ntitle = \"\"\napproval = {}\n");
  ASSERT_TRUE(read.has_value()) << read.error().render();
  EXPECT_EQ(read->title, "");
  // An empty table still makes the optional hold a record, here one with all defaults. An absent
  // `approval` would leave it without a value, and that never compares equal to a record.
  EXPECT_EQ(read->approval, fixture::Approval{});
  EXPECT_FALSE(read->version.has_value());
  EXPECT_TRUE(read->links.empty());
}

TEST(Reader, PositionalFormsThatRead) {
  // The date may be left off only with everything after it; two elements reach the name.
  auto read = read_document<Top>(
      "schema_version = 1\ntitle = \"t\"\napproval = [2024-02-29, \"ann\"]\n"
      "parameters = [[\"n\", \"=\", [1, 2], \"mm\", 0.5, \"surplus\"]]\n"
      "groups = { X = [3, 4] }\n");
  ASSERT_TRUE(read.has_value()) << read.error().render();
  // The two elements fill `baselined_at` and `baselined_by`. The lists after them are defaulted,
  // so the array may end there.
  EXPECT_EQ(read->approval, (fixture::Approval{util::Date{2024, 2, 29}, "ann", {}, {}}));
  EXPECT_EQ(read->parameters[0].unit, "mm");
  // `[3, 4]` covers the two required fields, and `padding` takes its default 4.
  EXPECT_EQ(read->groups.at("X"), (fixture::Sizes{3, 4, 4}));
}

// The skipped keys hold an integer, an array of tables and an inline table, so ignoring a key must
// work whatever its value is.
TEST(Reader, RecordIgnoringUnknownKeys) {
  auto read = read_document<fixture::Probe>("written_by = 1\n[[activity]]\nid = 2\n");
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().message, "missing field `schema_version`");

  auto ok = read_document<fixture::Probe>("zz = { a = 1 }\nschema_version = 1\n");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->schema_version, 1u);

  // A date-time offers a key the record skips, then the missing key is reported at it.
  const char* text = "p = 2024-01-15\n";
  auto document = parse(text);
  ASSERT_TRUE(document.has_value());
  // `read_record` starts from a single value instead of a whole document. The text is passed along
  // because an error has to quote it.
  auto probe = read_record<fixture::Probe>(*document->table().find("p"), text);
  ASSERT_FALSE(probe.has_value());
  EXPECT_EQ(probe.error().message, "missing field `schema_version`");
  // In `p = 2024-01-15` the date starts at offset 4 and has 10 characters. The end is exclusive,
  // hence 14.
  EXPECT_EQ(probe.error().span, (Span{4, 14}));
}

TEST(Reader, ReadingAGivenUpTreeTakesItsStrings) {
  // Texts longer than any short-string buffer, so a copy and a move differ.
  const char* text =
      "schema_version = 1\n"
      "title = 'a title well beyond the length of a short string'\n"
      "version = \"2.5\"\n"
      "links = [[\"https://example.invalid/a/long/enough/link/target\", \"second text, long too\"]]\n"
      "rules = { strict = true, parent_levels = [\"a level name longer than a short string\"] }\n"
      "[approval]\n"
      "baselined_at = \"2024-1-5\"\n"
      "approved_by = [\"an approver named at some considerable length\"]\n"
      "[custom]\n"
      "note = \"a free value that is also rather long, as notes are\"\n";
  auto document = parse(text);
  ASSERT_TRUE(document.has_value()) << document.error().render();
  // Passing the root as an lvalue lends the tree, so its strings have to be copied. The second
  // read then shows that the first one changed nothing.
  auto copied = read_record<Top>(document->root, text);
  ASSERT_TRUE(copied.has_value()) << copied.error().render();
  auto again = read_record<Top>(document->root, text);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *copied) << "reading a tree it was lent leaves it as it was";

  // Passing the root as an rvalue lets the reader move the strings out. This has to come after the
  // two lending reads, because the tree no longer holds its texts afterwards.
  auto taken = read_record<Top>(std::move(document->root), text);
  ASSERT_TRUE(taken.has_value()) << taken.error().render();
  EXPECT_EQ(*taken, *copied);
  // The key can still be found, so the tree keeps its shape and only the text behind it is gone.
  EXPECT_EQ(document->table().find("title")->as_string()->text, "") << "moved, not copied";

  // Reading straight from the text must give the same record as parsing first and reading the
  // tree.
  auto whole = read_document<Top>(text);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(*whole, *copied);
}

TEST(Reader, FreeValuesKeepTheirKinds) {
  auto read = read_document<Top>(
      "schema_version = 1\ntitle = \"t\"\n"
      "[custom]\n"
      "b = [1, \"two\", 3.5, false, 07:32:00, [], {}]\n"
      "a = -9223372036854775808\n"
      "c.d = 'x'\n");
  ASSERT_TRUE(read.has_value()) << read.error().render();
  const FreeTable& custom = read->custom;
  // The document writes `b` before `a`, but a free table iterates in key order.
  EXPECT_EQ(custom.begin()->first, "a");
  // The smallest i64 has to be accepted, while 9223372036854775808, one above the largest, is
  // refused in the failure table.
  EXPECT_EQ(custom.at("a"), FreeValue(std::int64_t{INT64_MIN}));
  const FreeArray& b = *custom.at("b").as_array();
  ASSERT_EQ(b.size(), 7u);
  // The literal has to become a text. A `const char*` also converts to `bool`, and a boolean would
  // not equal the value read.
  EXPECT_EQ(b[1], FreeValue("two"));
  EXPECT_EQ(b[3], FreeValue(false));
  // A time without a date is a kind of its own and is not widened to a full date-time.
  EXPECT_EQ(b[4].as_date_time()->kind, DateTimeKind::kLocalTime);
  // The dotted key `c.d` creates a table `c` that holds `d`, just as a nested table would.
  EXPECT_EQ(custom.at("c"), FreeValue(FreeTable{{"d", "x"}}));
}

}  // namespace
}  // namespace vell::toml

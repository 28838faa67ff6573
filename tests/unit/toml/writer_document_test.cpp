// The TOML document writer and the JSON form of records: table placement,
// layouts of both modes, and reading back what was written.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "toml/codec.hpp"
#include "unit/toml/codec_fixtures.hpp"

namespace vell::toml {
namespace {

using fixture::Top;

// Writes fixture records as TOML and JSON, compares the text with golden files or inline strings,
// and in several tests reads the TOML back to see that the record survives. `codec_golden` loads
// an expected text in binary mode so that line endings are compared byte for byte. `minimal` and
// `full` supply the records, and `full` uses `date_time` for a parsed date-time. The placement
// table pairs a record builder with the text it must give, and that text is also checked in the
// reading direction. `Holder`, near the end, brings its own description to test a nested record
// that is skipped when empty.
std::string codec_golden(const std::string& name) {
  const auto path = std::filesystem::path(VELL_TEST_DATA) / "golden" / "toml" / "codec" / name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Takes the value from a parsed `k = <text>` line, so it carries everything the parser records,
// including the number of fraction digits. The text must be a valid TOML date-time, because the
// result is dereferenced.
FreeValue date_time(const char* text) {
  auto parsed = parse(std::string("k = ") + text + "\n");
  EXPECT_TRUE(parsed.has_value());
  return FreeValue(*parsed->table().find("k")->as_date_time());
}

// Sets only two fields and leaves the rest at their defaults. Its TOML still has a third line,
// `links = []`, because an empty `links` is written while an absent `approval` is not. The
// expected texts of the placement cases build on these three lines.
Top minimal() {
  Top top;
  top.schema_version = 1;
  top.title = "t";
  return top;
}

// Something in every field, with values that exercise the layout rules.
Top full() {
  Top top = minimal();
  top.title = "Full \"record\"";
  top.version = fixture::Version{2, 5};
  top.approval = fixture::Approval{util::Date{2024, 2, 29}, "ann", {"bo", "cy"}, {"ECR-1"}};
  top.parameters = {
      {"mass", "<=",
       FreeValue(
           FreeTable{{"min", 1.5}, {"max", 2}, {"nested", FreeTable{{"deep", FreeArray{1, 2}}}}}),
       "kg", 0.5},
      {"when", "=", date_time("1979-05-27T07:32:00.000Z"), std::nullopt, std::nullopt},
      {"list", "in", FreeValue(FreeArray{FreeTable{{"a", 1}}, FreeTable{}}), std::nullopt, 5.0},
  };
  top.groups = {{"SYS", {1, 2, 4}}, {"A B", {0, 0, 8}}};
  top.single = fixture::Single{{"x"}};
  top.links = {{"url", "x"}, {"doc", "y"}};
  top.rules = fixture::Rules{true, {"a", "b"}};
  // The keys are out of order, differ in case and include one with a space, so the output also
  // shows key order and key quoting.
  top.custom = {{"Zeta", 1},
                {"alpha", FreeTable{{"x", "y"}}},
                {"list", FreeArray{1, 2}},
                {"big", 1e16},
                {"a b", "it's"}};
  top.draft = true;
  return top;
}

TEST(WriterDocument, FullRecordPretty) {
  EXPECT_EQ(write_document(full()), codec_golden("full_pretty.toml"));
}

TEST(WriterDocument, FullRecordPlain) {
  EXPECT_EQ(write_document(full(), Mode::kPlain), codec_golden("full_plain.toml"));
}

TEST(WriterDocument, FullRecordJson) {
  util::JsonWriter out;
  write_json(full(), out);
  // The finished JSON text has no final newline, but the golden file ends with one.
  EXPECT_EQ(out.finish().value() + "\n", codec_golden("full.json"));
}

TEST(WriterDocument, ReadingBackGivesAnEqualRecord) {
  for (const Mode mode : {Mode::kPretty, Mode::kPlain}) {
    for (const Top& top : {minimal(), full()}) {
      const std::string text = write_document(top, mode);
      auto read = read_document<Top>(text);
      ASSERT_TRUE(read.has_value()) << read.error().render() << text;
      EXPECT_EQ(*read, top) << text;
      // Equal records could still hide a drift in layout, so writing the record that was read must
      // reproduce the same text in the same mode.
      EXPECT_EQ(write_document(*read, mode), text);
    }
  }
}

struct PlacementCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything. Each record is
  // built when its case runs, not when the table is initialized.
  Top (*make)();
  const char* written;
};

const PlacementCase kPlacement[] = {
    {"plain keys only", [] { return minimal(); },
     "schema_version = 1\ntitle = \"t\"\nlinks = []\n"},
    {"present record with nothing to write is its header alone",
     [] {
       // The approval is present but holds only defaults. Its bare header is the sole trace of
       // that, and without it the record would read back with no approval.
       Top top = minimal();
       top.approval = fixture::Approval{};
       return top;
     },
     "schema_version = 1\ntitle = \"t\"\nlinks = []\n\n[approval]\n"},
    {"plain keys declared after a table stay in the parent's body",
     [] {
       Top top = minimal();
       top.approval = fixture::Approval{};
       // `draft` must come out ahead of `[approval]`, because a key below that header would be
       // read as part of the approval.
       top.draft = true;
       top.custom = {{"k", "v"}};
       return top;
     },
     "schema_version = 1\ntitle = \"t\"\nlinks = []\ndraft = true\n\n[approval]\n\n[custom]\n"
     "k = \"v\"\n"},
    {"a table holding only tables gets no header",
     [] {
       Top top = minimal();
       // `[custom.outer.inner]` creates `custom` and `outer` by itself, so neither needs its own
       // header.
       top.custom = {{"outer", FreeTable{{"inner", FreeTable{{"x", 1}}}}}};
       return top;
     },
     "schema_version = 1\ntitle = \"t\"\nlinks = []\n\n[custom.outer.inner]\nx = 1\n"},
    {"empty free table below a table is shown",
     [] {
       Top top = minimal();
       // Here the header has to stay: nothing else in the text would tell the reader that `empty`
       // exists.
       top.custom = {{"empty", FreeTable{}}};
       return top;
     },
     "schema_version = 1\ntitle = \"t\"\nlinks = []\n\n[custom.empty]\n"},
    {"map entries are tables in key order with quoted keys",
     [] {
       Top top = minimal();
       // `b` is listed first but written second. The quotes around `a.b` keep it one key; bare, it
       // would mean a table `b` inside a table `a`.
       top.groups = {{"b", {1, 2, 4}}, {"a.b", {3, 4, 4}}};
       return top;
     },
     "schema_version = 1\ntitle = \"t\"\nlinks = []\n\n[groups.\"a.b\"]\nlevel = 3\ncount = 4\n"
     "padding = 4\n\n[groups.b]\nlevel = 1\ncount = 2\npadding = 4\n"},
    {"elements of an array of tables are always shown",
     [] {
       Top top = minimal();
       // `[parameters.value]` attaches to the latest `[[parameters]]` element, so each element's
       // value has to follow directly before the next element starts. The second value is an array
       // holding one empty table, and a lone `[[parameters.value]]` stands for it.
       top.parameters = {{"a", "=", FreeValue(FreeTable{{"x", 1}}), std::nullopt, std::nullopt},
                         {"b", "=", FreeValue(FreeArray{FreeTable{}}), std::nullopt, 0.25}};
       return top;
     },
     "schema_version = 1\ntitle = \"t\"\nlinks = []\n\n[[parameters]]\nname = \"a\"\n"
     "operator = \"=\"\n\n[parameters.value]\nx = 1\n\n[[parameters]]\nname = \"b\"\n"
     "operator = \"=\"\ntolerance = 0.25\n\n[[parameters.value]]\n"},
    {"arrays of tables nest inside their elements",
     [] {
       Top top = minimal();
       // `a` sorts before `c`, yet `c = 2` is written first: after `[[custom.list.a]]` it would
       // belong to the inner element.
       top.custom = {{"list", FreeArray{FreeTable{{"a", FreeArray{FreeTable{{"b", 1}}}}, {"c", 2}},
                                        FreeTable{{"c", 3}}}}};
       return top;
     },
     "schema_version = 1\ntitle = \"t\"\nlinks = []\n\n[[custom.list]]\nc = 2\n\n"
     "[[custom.list.a]]\nb = 1\n\n[[custom.list]]\nc = 3\n"},
    {"multi-line text and a list of records",
     [] {
       Top top = minimal();
       // The reader drops a newline that directly follows the opening quotes, so the writer can
       // put one there and start the text on its own line.
       top.title = "line\nbreak";
       top.links = {{"a", "b"}};
       return top;
     },
     "schema_version = 1\ntitle = \"\"\"\nline\nbreak\"\"\"\n\n[[links]]\ntype = \"a\"\nref = "
     "\"b\"\n"},
};

TEST(WriterDocument, TablePlacement) {
  for (const PlacementCase& c : kPlacement) {
    const Top top = c.make();
    EXPECT_EQ(write_document(top), c.written) << c.name;
    // Reads the expected text, not the writer's output, which proves the hand-written TOML
    // describes the same record even when the comparison above fails.
    auto read = read_document<Top>(c.written);
    ASSERT_TRUE(read.has_value()) << c.name << ": " << read.error().render();
    EXPECT_EQ(*read, top) << c.name;
  }
}

TEST(WriterDocument, NothingToShowIsTheEmptyText) {
  // The same empty approval gets a header when nested in a record, but the root table has no
  // header, so nothing remains.
  EXPECT_EQ(write_document(fixture::Approval{}), "");
  EXPECT_EQ(write_document(fixture::Probe{}), "schema_version = 0\n");
}

TEST(WriterDocument, RecordReadFromAnArrayIsWrittenAsATable) {
  // The array fills the fields by position: date, name, an empty list, then the ids. Neither the
  // empty list nor the fifth element, 9, appears in the text written afterwards.
  auto read = read_document<Top>(
      "schema_version = 1\ntitle = \"t\"\napproval = [\"2024-01-05\", \"ann\", [], [\"E\"], 9]\n");
  ASSERT_TRUE(read.has_value()) << read.error().render();
  EXPECT_EQ(write_document(*read),
            "schema_version = 1\ntitle = \"t\"\nlinks = []\n\n[approval]\n"
            "baselined_at = \"2024-01-05\"\nbaselined_by = \"ann\"\necr_ids = [\"E\"]\n");
}

TEST(WriterDocument, DateReadFromALocalDateIsWrittenQuoted) {
  // A bare TOML date is accepted as input, while output is a quoted string. The year keeps its
  // four digits, so 24 is written as `0024`.
  auto read = read_document<fixture::Approval>("baselined_at = 0024-01-15\n");
  ASSERT_TRUE(read.has_value()) << read.error().render();
  EXPECT_EQ(write_document(*read), "baselined_at = \"0024-01-15\"\n");
}

TEST(WriterJson, AbsentValuesByWhenWritten) {
  util::JsonWriter out;
  write_json(fixture::Approval{}, out);
  // Whether an absent value shows up is decided per field: `baselined_by` becomes null and the
  // other fields are left out.
  EXPECT_EQ(out.finish().value(), "{\n  \"baselined_by\": null\n}");

  util::JsonWriter minimal_out;
  write_json(minimal(), minimal_out);
  EXPECT_EQ(minimal_out.finish().value(),
            "{\n  \"schema_version\": 1,\n  \"title\": \"t\",\n  \"approval\": null,\n"
            "  \"links\": []\n}");
}

TEST(WriterJson, FloatsAndFreeValues) {
  // JSON has no NaN, so both NaNs become null, just like the absent unit. The TOML text below
  // writes `nan` and leaves the unit out. The two forms also differ for 1e16, which is `1e+16` in
  // JSON and has all its digits in TOML.
  fixture::Parameter p{"p", "=",
                       FreeValue(FreeArray{1e16, 5.0, std::nan(""), date_time("07:32:00")}),
                       std::nullopt, std::nan("")};
  util::JsonWriter out(util::JsonStyle::kCompact);
  write_json(p, out);
  EXPECT_EQ(out.finish().value(),
            "{\"name\":\"p\",\"operator\":\"=\",\"value\":[1e+16,5.0,null,"
            "{\"$__toml_private_datetime\":\"07:32:00\"}],\"unit\":null,\"tolerance\":null}");
  EXPECT_EQ(write_document(p),
            "name = \"p\"\noperator = \"=\"\nvalue = [\n    10000000000000000.0,\n    5.0,\n"
            "    nan,\n    07:32:00,\n]\ntolerance = nan\n");
}

TEST(WriterJson, GenericValueSortsKeys) {
  // The generic value orders keys by name, unlike the written document, where `level` comes before
  // `count`.
  const util::JsonValue value = to_json_value(fixture::Sizes{1, 2, 3});
  EXPECT_EQ(util::to_json_text(value, util::JsonStyle::kCompact),
            "{\"count\":2,\"level\":1,\"padding\":3}");
}

}  // namespace
}  // namespace vell::toml

namespace empty_fixture {

namespace toml = vell::toml;

// A nested record whose keys may all be left out, skipped when it has nothing to write.
struct Holder {
  // Not optional, so the record is always there; only the rule given in the description decides
  // whether it is written.
  fixture::Approval approval;
  bool operator==(const Holder&) const = default;
};

// Found by argument-dependent lookup through `Tag<Holder>`, so it has to stay in the namespace of
// `Holder`. The description is built on the first call and lives on as a static, which keeps the
// returned reference valid.
const toml::RecordDescription<Holder>& describe(toml::Tag<Holder>) {
  static const auto d =
      toml::RecordBuilder<Holder>("Holder")
          .defaulted("approval", &Holder::approval, toml::record<fixture::Approval>(),
                     {.written = toml::Written::kNotEmpty})
          .build();
  return d;
}

}  // namespace empty_fixture

namespace vell::toml {
namespace {

TEST(WriterDocument, RecordWithNothingToWriteIsLeftOutWhenNotEmptyIsTheRule) {
  empty_fixture::Holder holder;
  EXPECT_EQ(write_document(holder), "");
  util::JsonWriter json;
  write_json(holder, json);
  // The skipped record leaves no key at all, not even a null.
  EXPECT_EQ(json.finish().value(), "{}");

  // One filled list is enough to bring the whole section back, and with it the null for
  // `baselined_by` in the JSON.
  holder.approval.ecr_ids = {"E-1"};
  EXPECT_EQ(write_document(holder), "[approval]\necr_ids = [\"E-1\"]\n");
  util::JsonWriter json_present(util::JsonStyle::kCompact);
  write_json(holder, json_present);
  EXPECT_EQ(json_present.finish().value(),
            "{\"approval\":{\"baselined_by\":null,\"ecr_ids\":[\"E-1\"]}}");
}

}  // namespace
}  // namespace vell::toml

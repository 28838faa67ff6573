// The groups a requirement carries, each read alone from one TOML value (table, inline table or
// positional array) and written back as TOML lines and as compact JSON.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/model/allocation.hpp"
#include "core/model/approval.hpp"
#include "core/model/external_trace.hpp"
#include "core/model/parameter.hpp"
#include "core/model/risk.hpp"
#include "core/model/traceability.hpp"
#include "core/model/validation_spec.hpp"
#include "core/model/verification.hpp"
#include "toml/codec.hpp"
#include "toml/parser.hpp"

namespace vell::model {
namespace {

// Reads `value_text` as the value of one key and gives the record, or "failed: <message>".
template <class T>
util::Expected<T, std::string> read_as(const std::string& value_text) {
  // TOML has no bare top-level value, so the text goes behind a key. An inline table, an array or
  // a scalar can then all take the same route through the parser.
  const std::string text = "g = " + value_text + "\n";
  auto document = toml::parse(text);
  if (!document) return util::unexpected("failed: " + document.error().message);
  auto record = toml::read_record<T>(*document->table().find("g"), text);
  // A syntax error and a value that does not fit the record come back with the same prefix. A case
  // that fails shows the message without telling the two stages apart.
  if (!record) return util::unexpected("failed: " + record.error().message);
  return std::move(*record);
}

// A writer failure is returned as text instead of being raised. The comparison with the expected
// JSON then fails and prints the reason.
template <class T>
std::string compact_json(const T& record) {
  // The writer belongs to this one call, because finish() closes the document and hands over its
  // text. The style matters: the expected strings hold no spaces or line breaks between JSON
  // tokens.
  util::JsonWriter out(util::JsonStyle::kCompact);
  toml::write_json(record, out);
  auto text = out.finish();
  return text ? *text : "failed: " + text.error();
}

// The record's own table as the root of a pretty document: exactly its lines.
template <class T>
std::string toml_lines(const T& record) {
  // The record is treated as the document root, so its fields come out as plain `key = value`
  // lines without a `[g]` header, although read_as took it from under `g`.
  return toml::write_document(record);
}

// One input with both of its outputs. The two may treat an absent field differently: `{}` read as
// an Approval gives no TOML lines at all, yet its JSON is `{"baselined_by":null}`.
struct GroupCase {
  const char* value;  // one TOML value
  const char* toml;   // the record's lines when written back
  const char* json;   // compact JSON
};

// Takes each case through read, TOML, JSON and a second read. An ASSERT_ here returns from this
// helper alone: the remaining cases of the list are skipped, but the calling test goes on to its
// next check_cases call. The group name and the input are streamed into the failure texts because
// the table rows carry no names.
template <class T>
void check_cases(const char* group, std::initializer_list<GroupCase> cases) {
  for (const GroupCase& c : cases) {
    auto record = read_as<T>(c.value);
    ASSERT_TRUE(record.has_value()) << group << " " << c.value << ": " << record.error();
    EXPECT_EQ(toml_lines(*record), c.toml) << group << " " << c.value;
    EXPECT_EQ(compact_json(*record), c.json) << group << " " << c.value;
    // The second read goes through read_document, which takes the lines as a root table, while the
    // first read took a value under a key. A case therefore has to give the same record by both
    // entries, whatever shape the input had.
    auto again = toml::read_document<T>(toml_lines(*record));
    ASSERT_TRUE(again.has_value()) << group << " " << c.value << ": " << again.error().render();
    // The comparison is the record's own ==. The `tolerance = nan` case passes only if that
    // operator counts two NaN tolerances as equal, which a plain comparison of doubles does not.
    EXPECT_TRUE(*again == *record) << group << " " << c.value;
  }
}

// A bare TOML date and a quoted one give the same record, and both are written back quoted. Array
// input fills baselined_at, baselined_by, approved_by and ecr_ids in that order; a fifth element
// is ignored. An empty string is a value and is kept, and so are repeated names, while empty lists
// vanish from both outputs. An absent baselined_by shows as null in JSON, but an absent
// baselined_at is left out.
TEST(DetailGroups, Approval) {
  check_cases<Approval>(
      "approval",
      {
          {"{}", "", R"({"baselined_by":null})"},
          {"{ baselined_at = 2024-02-29 }", "baselined_at = \"2024-02-29\"\n",
           R"({"baselined_at":"2024-02-29","baselined_by":null})"},
          {"{ baselined_at = \"2024-02-29\" }", "baselined_at = \"2024-02-29\"\n",
           R"({"baselined_at":"2024-02-29","baselined_by":null})"},
          {"{ ecr_ids = [\"E-1\"], approved_by = [\"a\", \"a\", \"\"] }",
           "approved_by = [\n    \"a\",\n    \"a\",\n    \"\",\n]\necr_ids = [\"E-1\"]\n",
           R"({"baselined_by":null,"approved_by":["a","a",""],"ecr_ids":["E-1"]})"},
          {"[2024-01-02, \"ann\"]", "baselined_at = \"2024-01-02\"\nbaselined_by = \"ann\"\n",
           R"({"baselined_at":"2024-01-02","baselined_by":"ann"})"},
          {"[\"2024-01-02\", \"\", [\"x\"], [], \"surplus\"]",
           "baselined_at = \"2024-01-02\"\nbaselined_by = \"\"\napproved_by = [\"x\"]\n",
           R"({"baselined_at":"2024-01-02","baselined_by":"","approved_by":["x"]})"},
      });
}

// The tolerance is held as a floating number, so 5 is written as 5.0, while value keeps the type
// it was given and 50 stays 50. JSON has no NaN, so that tolerance becomes null there. A date-time
// value stays unquoted in TOML but is wrapped in a one-key object in JSON. With a table as value,
// tolerance is written before `[value]`: any key after that header would belong to the table. Its
// keys come out as max, min, although the input had min first.
TEST(DetailGroups, Parameter) {
  check_cases<Parameter>(
      "parameter",
      {
          {"{ name = \"n\", operator = \"<=\", value = 50, unit = \"ms\", tolerance = 5 }",
           "name = \"n\"\noperator = \"<=\"\nvalue = 50\nunit = \"ms\"\ntolerance = 5.0\n",
           R"({"name":"n","operator":"<=","value":50,"unit":"ms","tolerance":5.0})"},
          {"{ name = \"n\", operator = \"=\", value = 1e16, tolerance = nan }",
           "name = \"n\"\noperator = \"=\"\nvalue = 10000000000000000.0\ntolerance = nan\n",
           R"({"name":"n","operator":"=","value":1e+16,"unit":null,"tolerance":null})"},
          {"{ name = \"t\", operator = \"at\", value = 2024-01-15T10:00:00Z }",
           "name = \"t\"\noperator = \"at\"\nvalue = 2024-01-15T10:00:00Z\n",
           R"({"name":"t","operator":"at","value":{"$__toml_private_datetime":"2024-01-15T10:00:00Z"},"unit":null,"tolerance":null})"},
          {"{ name = \"r\", operator = \"in\", value = { min = 1, max = 2 }, tolerance = 0.5 }",
           "name = \"r\"\noperator = \"in\"\ntolerance = 0.5\n\n[value]\nmax = 2\nmin = 1\n",
           R"({"name":"r","operator":"in","value":{"max":2,"min":1},"unit":null,"tolerance":0.5})"},
          {"[\"n\", \"=\", \"v\", \"u\", 1, \"surplus\"]",
           "name = \"n\"\noperator = \"=\"\nvalue = \"v\"\nunit = \"u\"\ntolerance = 1.0\n",
           R"({"name":"n","operator":"=","value":"v","unit":"u","tolerance":1.0})"},
      });
}

// All four fields are optional, and each absent one is written as null in JSON but omitted from
// TOML. The second case gives stakeholder before method and gets them back as method, stakeholder,
// so the order comes from the record and not from the input. An empty status is written as an
// empty string, distinct from an absent one.
TEST(DetailGroups, ValidationSpec) {
  check_cases<ValidationSpec>(
      "validation",
      {
          {"{}", "",
           R"({"method":null,"stakeholder":null,"acceptance_criteria":null,"status":null})"},
          {"{ stakeholder = \"STK-1\", method = \"Demo\" }",
           "method = \"Demo\"\nstakeholder = \"STK-1\"\n",
           R"({"method":"Demo","stakeholder":"STK-1","acceptance_criteria":null,"status":null})"},
          {"[\"m\", \"s\", \"a\", \"\", \"surplus\"]",
           "method = \"m\"\nstakeholder = \"s\"\nacceptance_criteria = \"a\"\nstatus = \"\"\n",
           R"({"method":"m","stakeholder":"s","acceptance_criteria":"a","status":""})"},
      });
}

// A false flag is written nowhere, so `security_sensitive = false` reads the same as leaving the
// key out. Only fmea_ref has a null form in JSON. An array has to hold empty lists for hazards and
// mitigations to reach fmea_ref in third place, and those lists then disappear from the output.
TEST(DetailGroups, Risk) {
  check_cases<Risk>("risk",
                    {
                        {"{}", "", R"({"fmea_ref":null})"},
                        {"{ safety_critical = true, security_sensitive = false }",
                         "safety_critical = true\n", R"({"fmea_ref":null,"safety_critical":true})"},
                        {"{ hazards = [\"h\"], mitigations = [\"a\", \"b\"] }",
                         "hazards = [\"h\"]\nmitigations = [\n    \"a\",\n    \"b\",\n]\n",
                         R"({"hazards":["h"],"mitigations":["a","b"],"fmea_ref":null})"},
                        {"[[], [], \"F-1\"]", "fmea_ref = \"F-1\"\n", R"({"fmea_ref":"F-1"})"},
                        {"[[], [], \"F-1\", true, false, \"surplus\"]",
                         "fmea_ref = \"F-1\"\nsafety_critical = true\n",
                         R"({"fmea_ref":"F-1","safety_critical":true})"},
                    });
}

// In an external trace type precedes ref, both in the output and as array positions, even when the
// input table names ref first.
TEST(DetailGroups, ExternalTraceAndAllocation) {
  check_cases<ExternalTrace>(
      "external", {
                      {"{ ref = \"J-1\", type = \"issue\" }", "type = \"issue\"\nref = \"J-1\"\n",
                       R"({"type":"issue","ref":"J-1"})"},
                      {"[\"doc\", \"D-2\", \"surplus\"]", "type = \"doc\"\nref = \"D-2\"\n",
                       R"({"type":"doc","ref":"D-2"})"},
                  });
  // Neither list has a null form, so an empty allocation is `{}` in JSON and no text in TOML. An
  // empty array is accepted as well: positions that are not given count as empty lists.
  check_cases<Allocation>(
      "allocation",
      {
          {"{}", "", "{}"},
          {"[]", "", "{}"},
          {"{ components = [\"a\", \"b\"] }", "components = [\n    \"a\",\n    \"b\",\n]\n",
           R"({"components":["a","b"]})"},
          {"[[\"s\"], [\"c\"]]", "subsystems = [\"s\"]\ncomponents = [\"c\"]\n",
           R"({"subsystems":["s"],"components":["c"]})"},
      });
}

// An owner given as an empty string is written back, while an empty activities list is dropped
// from both forms. The array case stops after five elements, which leaves the activities empty.
TEST(DetailGroups, Verification) {
  check_cases<Verification>(
      "verification",
      {
          {"{ method = \"T\", level = \"S\", phase = \"D\" }",
           "method = \"T\"\nlevel = \"S\"\nphase = \"D\"\n",
           R"({"method":"T","level":"S","phase":"D","owner":null,"success_criteria":null})"},
          {"{ method = \"T\", level = \"S\", phase = \"D\", owner = \"\", activities = [] }",
           "method = \"T\"\nlevel = \"S\"\nphase = \"D\"\nowner = \"\"\n",
           R"({"method":"T","level":"S","phase":"D","owner":"","success_criteria":null})"},
          {"[\"T\", \"S\", \"D\", \"o\", \"c\"]",
           "method = \"T\"\nlevel = \"S\"\nphase = \"D\"\nowner = \"o\"\nsuccess_criteria = "
           "\"c\"\n",
           R"({"method":"T","level":"S","phase":"D","owner":"o","success_criteria":"c"})"},
      });
  // Two kinds of optional field meet here. An absent procedure, expected_result or status is null
  // in JSON, but an absent executed_at or an empty evidence list is omitted. The bare date in the
  // last case is written back as a quoted string.
  check_cases<VerificationActivity>(
      "activity",
      {
          {"{ name = \"n\", id = \"VA-1\" }", "id = \"VA-1\"\nname = \"n\"\n",
           R"({"id":"VA-1","name":"n","procedure":null,"expected_result":null,"status":null})"},
          {"[\"VA-1\", \"n\", \"p\", \"e\", \"s\"]",
           "id = \"VA-1\"\nname = \"n\"\nprocedure = \"p\"\nexpected_result = \"e\"\n"
           "status = \"s\"\n",
           R"({"id":"VA-1","name":"n","procedure":"p","expected_result":"e","status":"s"})"},
          {"{ id = \"a\", name = \"n\", executed_at = 2024-03-01, evidence = [\"x\"] }",
           "id = \"a\"\nname = \"n\"\nexecuted_at = \"2024-03-01\"\nevidence = [\"x\"]\n",
           R"({"id":"a","name":"n","procedure":null,"expected_result":null,"status":null,"executed_at":"2024-03-01","evidence":["x"]})"},
      });
}

// Emptiness depends on the contents and not on how the group was written: no keys, no elements,
// one empty list and eight empty lists all count as empty.
TEST(DetailGroups, TraceabilityEmptiness) {
  for (const char* value : {"{}", "[]", "{ parents = [] }", "[[], [], [], [], [], [], [], []]"}) {
    auto trace = read_as<Traceability>(value);
    ASSERT_TRUE(trace.has_value()) << value << ": " << trace.error();
    EXPECT_TRUE(trace->empty()) << value;
  }
  // A single external link makes the group non-empty. The link is itself positional inside a keyed
  // table, so the two input styles can be nested, and its JSON is still the keyed form.
  auto external_only = read_as<Traceability>("{ external = [[\"issue\", \"J-1\"]] }");
  ASSERT_TRUE(external_only.has_value()) << external_only.error();
  EXPECT_FALSE(external_only->empty());
  EXPECT_EQ(compact_json(*external_only), R"({"external":[{"type":"issue","ref":"J-1"}]})");

  // Repeated parents are kept as written. Reading does not merge them, so both the size and the
  // JSON show two entries.
  auto repeated = read_as<Traceability>("{ parents = [\"A\", \"A\"], satisfies = [\"N\"] }");
  ASSERT_TRUE(repeated.has_value()) << repeated.error();
  EXPECT_EQ(repeated->parents.size(), 2U);
  EXPECT_EQ(compact_json(*repeated), R"({"parents":["A","A"],"satisfies":["N"]})");
}

// The standalone activity writer uses the same list layout as the record writer: one element stays
// on the key's line, two or more take a line each with a trailing comma.
TEST(DetailGroups, ActivityRenderedAlone) {
  const struct {
    const char* value;
    const char* text;
  } cases[] = {
      {"{ id = \"VA-1\", name = \"Check\" }", "id = \"VA-1\"\nname = \"Check\"\n"},
      {"{ id = \"VA-1\", name = \"n\", evidence = [\"a\"] }",
       "id = \"VA-1\"\nname = \"n\"\nevidence = [\"a\"]\n"},
      {"{ id = \"VA-1\", name = \"n\", evidence = [\"a\", \"b\"] }",
       "id = \"VA-1\"\nname = \"n\"\nevidence = [\n    \"a\",\n    \"b\",\n]\n"},
      {"{ id = \"VA-1\", name = \"n\", executed_at = 2024-03-01 }",
       "id = \"VA-1\"\nname = \"n\"\nexecuted_at = \"2024-03-01\"\n"},
  };
  for (const auto& c : cases) {
    auto activity = read_as<VerificationActivity>(c.value);
    ASSERT_TRUE(activity.has_value()) << activity.error();
    EXPECT_EQ(write_activity_toml(*activity), c.text);
  }
  auto activity = read_as<VerificationActivity>("{ id = \"VA-1\", name = \"n\" }");
  ASSERT_TRUE(activity.has_value());
  util::JsonWriter out(util::JsonStyle::kCompact);
  // This overload takes the writer first, whereas compact_json calls the toml one with the record
  // first. Both have to give the same text, nulls included.
  write_json(out, *activity);
  EXPECT_EQ(out.finish().value(),
            R"({"id":"VA-1","name":"n","procedure":null,"expected_result":null,"status":null})");
}

}  // namespace
}  // namespace vell::model

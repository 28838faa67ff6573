/*
 * Checks how the project table is read: its optional keys, its dates, its version and its nested
 * organization. Helpers wrap a body in a `[project]` header and place it in the shared fixture, so
 * a failure comes from the project part. Good documents go through expect_config() and are
 * compared by field, bad ones through read_config() or expect_errors() and are compared by full
 * error text. Dates and versions each get one table of accepted texts and one of refusals.
 */
#include "core/config/project_meta.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_test_support.hpp"

namespace vell::config {
namespace {

using testing::document;
using testing::ErrorCase;

// `body` is the lines below the header; a case that needs another form of the entry calls
// document() directly.
std::string with_project(const std::string& body) {
  return document({{"project", "[project]\n" + body}});
}

// The version goes into a quoted TOML string without escaping, so it must not contain quotes or
// backslashes.
std::string with_version(const std::string& version) {
  return with_project("name = \"p\"\nversion = \"" + version + "\"\n");
}

// Comparing the whole record also shows that the eight other keys are optional and stay at their
// defaults.
TEST(ProjectMetaTest, RequiredKeysOnly) {
  const Config config = testing::expect_config(with_project("name = \"p\"\nversion = \"0.1.0\"\n"));
  ProjectMeta expected;
  expected.name = "p";
  expected.version = util::SemVer{0, 1, 0, "", ""};
  EXPECT_EQ(config.project, expected);
}

TEST(ProjectMetaTest, AllKeys) {
  // `created` is a bare TOML date and `updated` a quoted one, so one document covers both forms.
  const Config config = testing::expect_config(with_project(
      "name = \"Probe\"\nshort_name = \"\"\ndescription = \"d\"\nversion = \"1.2.3-rc.1+build.5\"\n"
      "mission_phase = \"B\"\nclassification = \"open\"\nrisk_posture = \"low\"\n"
      "created = 2024-02-29\nupdated = \"2023-01-05\"\n"
      "organization = { program = \"x\", cognizant_authority = \"y\" }\n"));
  const ProjectMeta& p = config.project;
  EXPECT_EQ(p.short_name, "");  // present and empty is not absent
  EXPECT_EQ(p.version.to_string(), "1.2.3-rc.1+build.5");
  EXPECT_EQ(p.created, (util::Date{2024, 2, 29}));
  EXPECT_EQ(p.updated, (util::Date{2023, 1, 5}));  // earlier than created: no complaint
  // Guards the dereferences below. `center` is left out of the inline table and must read as
  // absent, next to two members that are set.
  ASSERT_TRUE(p.organization.has_value());
  EXPECT_EQ(p.organization->program, "x");
  EXPECT_EQ(p.organization->center, std::nullopt);
  EXPECT_EQ(p.organization->cognizant_authority, "y");
}

// A header without keys gives a record whose members are absent, while no header gives no record.
// Callers can tell the two apart.
TEST(ProjectMetaTest, EmptyOrganizationTableIsARecord) {
  const Config config = testing::expect_config(
      with_project("name = \"p\"\nversion = \"1.0.0\"\n[project.organization]\n"));
  EXPECT_EQ(config.project.organization, ProjectOrganization{});
  EXPECT_FALSE(testing::expect_config(with_version("1.0.0")).project.organization.has_value());
}

TEST(ProjectMetaTest, DateFormsReadTheSameDay) {
  // Month and day may lack their leading zero, and spaces are allowed before a number. Spaces
  // after one are not, as DateReasons shows.
  for (const char* form : {"2024-02-29", "\"2024-02-29\"", "\"2024-2-29\"", "\" 2024- 2- 29\""}) {
    const Config config = testing::expect_config(
        with_project("name = \"p\"\nversion = \"1.0.0\"\ncreated = " + std::string(form) + "\n"));
    EXPECT_EQ(config.project.created, (util::Date{2024, 2, 29})) << form;
  }
}

// The year is taken as written: "24" is the year 24, not 2024. A plus sign is accepted.
TEST(ProjectMetaTest, DateTextsReadAsDays) {
  struct Case {
    const char* text;
    util::Date date;
  };
  const std::vector<Case> cases = {
      {"2024-1-5", {2024, 1, 5}},
      {"24-01-15", {24, 1, 15}},
      {"+2024-01-15", {2024, 1, 15}},
      {" 2024-01-15", {2024, 1, 15}},
  };
  for (const auto& c : cases) {
    const Config config = testing::expect_config(with_project(
        "name = \"p\"\nversion = \"1.0.0\"\nupdated = \"" + std::string(c.text) + "\"\n"));
    EXPECT_EQ(config.project.updated, c.date) << c.text;
  }
}

// The reason depends on where reading stops. A wrong separator or a space before it is an invalid
// character, text after the day is trailing input, and a text that stops early ends prematurely.
// 2023-02-29 is well formed but out of range, since 2023 is not a leap year.
TEST(ProjectMetaTest, DateReasons) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"2024 -01-15", "input contains invalid characters"},
      {"2024/01/15", "input contains invalid characters"},
      {"2024-01-15 ", "trailing input"},
      {"2024-01-15T10:00:00", "trailing input"},
      {"2023-02-29", "input is out of range"},
      {"2024-13-01", "input is out of range"},
      {"2024-04-31", "input is out of range"},
      {"", "premature end of input"},
      {"2024-01", "premature end of input"},
  };
  for (const auto& c : cases) {
    // Used twice: as the TOML value and as the expected source text, because the span includes the
    // quotes.
    const std::string quoted = "\"" + std::string(c.text) + "\"";
    auto config = testing::read_config(
        with_project("name = \"p\"\nversion = \"1.0.0\"\ncreated = " + quoted + "\n"));
    ASSERT_FALSE(config.has_value()) << c.text;
    EXPECT_EQ(config.error(), "invalid date `" + std::string(c.text) + "`: " + c.reason +
                                  " @project.created `" + quoted + "`");
  }
}

// Covers the edges of what is valid: the largest 64-bit major number, a lone 0 as pre-release, and
// "001" as build metadata, where leading zeros are allowed although the pre-release "01" is
// refused below.
TEST(ProjectMetaTest, ValidVersionsPrintBackUnchanged) {
  for (const char* version : {"0.0.0", "1.2.3-rc.1+build.5", "1.2.3+001", "1.2.3-0",
                              "18446744073709551615.0.0", "1.0.0-alpha-1.x-y"}) {
    const Config config = testing::expect_config(with_version(version));
    EXPECT_EQ(config.project.version.to_string(), version);
  }
}

// Messages name the part being read when the fault is met, so "1" fails at the major number and
// "1.2" at the minor one, each for lack of a following dot. 18446744073709551616 is one above the
// largest major number accepted above.
TEST(ProjectMetaTest, VersionMessages) {
  struct Case {
    std::string version;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"", "empty string, expected a semver version"},
      {"v1.2.3", "unexpected character 'v' while parsing major version number"},
      {" 1.2.3", "unexpected character ' ' while parsing major version number"},
      {"1", "unexpected end of input while parsing major version number"},
      {"1.2", "unexpected end of input while parsing minor version number"},
      {"1.2.", "unexpected end of input while parsing patch version number"},
      {"1.2.3.4", "unexpected character '.' after patch version number"},
      {"1.2.3 ", "unexpected character ' ' after patch version number"},
      {"1.2.3-rc_1", "unexpected character '_' after pre-release identifier"},
      {"01.2.3", "invalid leading zero in major version number"},
      {"1.2.3-01", "invalid leading zero in pre-release identifier"},
      {"18446744073709551616.0.0", "value of major version number exceeds u64::MAX"},
      {"1.2.3-", "empty identifier segment in pre-release identifier"},
      {"1.2.3-a..b", "empty identifier segment in pre-release identifier"},
      {"1.2.3-a.", "empty identifier segment in pre-release identifier"},
      {"1.2.3+", "empty identifier segment in build metadata"},
  };
  for (const auto& c : cases) {
    // read_config() is used because expect_config() would report the failure that is wanted here.
    auto config = testing::read_config(with_version(c.version));
    ASSERT_FALSE(config.has_value()) << c.version;
    EXPECT_EQ(config.error(), c.message + " @project.version `\"" + c.version + "\"`");
  }
}

TEST(ProjectMetaTest, ReadingErrors) {
  const std::string name = "name = \"p\"\n";
  const std::string version = "version = \"1.0.0\"\n";
  const std::string ten_keys =
      "one of `name`, `short_name`, `description`, `version`, `mission_phase`, "
      "`classification`, `risk_posture`, `created`, `updated`, `organization`";
  // Both `version = "x"` and the impossible created date are faulty in one case, and the date is
  // reported although it stands later. Dates with a time are refused and printed in normal form,
  // so a space between date and time becomes "T" in the message while the quoted source keeps it.
  // In the array cases the length is the zero-based position of the key found missing: three
  // elements stop at `version`, position 3, but seven get past the two dates and stop at
  // `organization`, position 9.
  const std::vector<ErrorCase> cases = {
      {"version_integer", with_project(name + "version = 1\n"),
       "invalid type: integer `1`, expected semver version @project.version `1`"},
      {"version_local_date", with_project(name + "version = 2024-01-01\n"),
       "invalid type: map, expected semver version @project.version `2024-01-01`"},
      {"name_and_version_missing", with_project("description = \"d\"\n"),
       "missing field `name` @project `[project]`"},
      {"version_missing", with_project(name), "missing field `version` @project `[project]`"},
      {"bad_created_wins_over_bad_version",
       with_project(name + "version = \"x\"\ncreated = \"2024-02-30\"\n"),
       "invalid date `2024-02-30`: input is out of range @project.created `\"2024-02-30\"`"},
      {"created_local_datetime", with_project(name + version + "created = 2024-01-15T10:00:00\n"),
       "expected a date, found `2024-01-15T10:00:00` @project.created `2024-01-15T10:00:00`"},
      {"created_offset_datetime", with_project(name + version + "created = 2024-01-15 10:00:00Z\n"),
       "expected a date, found `2024-01-15T10:00:00Z` @project.created "
       "`2024-01-15 10:00:00Z`"},
      {"updated_local_time", with_project(name + version + "updated = 10:00:00\n"),
       "expected a date, found `10:00:00` @project.updated `10:00:00`"},
      {"created_integer", with_project(name + version + "created = 2024\n"),
       "data did not match any variant of untagged enum Raw @project.created `2024`"},
      {"created_boolean", with_project(name + version + "created = true\n"),
       "data did not match any variant of untagged enum Raw @project.created `true`"},
      {"unknown_key", with_project(name + version + "owner = \"x\"\n"),
       "unknown field `owner`, expected " + ten_keys + " @project `owner`"},
      {"name_in_organization", with_project(name + version + "organization = { name = \"x\" }\n"),
       "unknown field `name`, expected one of `program`, `center`, `responsible_engineer`, "
       "`cognizant_authority` @project.organization `name`"},
      {"organization_string", with_project(name + version + "organization = \"x\"\n"),
       "invalid type: string \"x\", expected struct ProjectOrganization "
       "@project.organization `\"x\"`"},
      {"organization_short_array", with_project(name + version + "organization = [\"a\"]\n"),
       "invalid length 1, expected struct ProjectOrganization with 4 elements "
       "@project.organization `[\"a\"]`"},
      {"project_string", document({{"project", "project = \"p\"\n"}}),
       "invalid type: string \"p\", expected struct ProjectMeta @project `\"p\"`"},
      {"project_datetime", document({{"project", "project = 1979-05-27T07:32:00Z\n"}}),
       "unknown field `$__toml_private_datetime`, expected " + ten_keys +
           " @project `1979-05-27T07:32:00Z`"},
      {"project_array_of_seven",
       document({{"project", "project = [\"n\", \"s\", \"d\", \"1.0.0\", \"m\", \"c\", \"r\"]\n"}}),
       "invalid length 9, expected struct ProjectMeta with 10 elements @project "
       "`[\"n\", \"s\", \"d\", \"1.0.0\", \"m\", \"c\", \"r\"]`"},
      {"project_array_of_three", document({{"project", "project = [\"n\", \"s\", \"d\"]\n"}}),
       "invalid length 3, expected struct ProjectMeta with 10 elements @project "
       "`[\"n\", \"s\", \"d\"]`"},
  };
  testing::expect_errors(cases);
}

// All ten positions are filled, because this record refuses short arrays where the repository and
// scan tables accept them. The two dates use the bare and the quoted form, the organization is
// itself an array of four, and the eleventh element is ignored.
TEST(ProjectMetaTest, PositionalFormReadsInKeyOrder) {
  const Config config = testing::expect_config(
      document({{"project",
                 "project = [\"n\", \"s\", \"d\", \"1.0.0\", \"m\", \"c\", \"r\", "
                 "2024-01-02, \"2024-01-03\", [\"p\", \"c\", \"e\", \"a\"], \"ignored\"]\n"}}));
  const ProjectMeta& p = config.project;
  // Samples the first field, the last one before the dates, both dates and the last nested member;
  // a shift in the order of positions would break at least one of them.
  EXPECT_EQ(p.name, "n");
  EXPECT_EQ(p.risk_posture, "r");
  EXPECT_EQ(p.created, (util::Date{2024, 1, 2}));
  EXPECT_EQ(p.updated, (util::Date{2024, 1, 3}));
  ASSERT_TRUE(p.organization.has_value());
  EXPECT_EQ(p.organization->cognizant_authority, "a");
}

}  // namespace
}  // namespace vell::config

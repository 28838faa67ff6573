// Reading stakeholder files: which single message a faulty file gets (undefined keys and bad
// values before missing ones, the first key in bytewise order first), and the positional and
// inline forms of the two groups.

#include <gtest/gtest.h>

#include <string>

#include "core/model/stakeholder_document.hpp"

namespace vell::model {
namespace {

struct StakeholderRejectCase {
  const char* name;
  const char* text;
  // Null stands for the unknown top-level key message, which `expected_message` builds.
  const char* message;
};

// Must match the reader's message exactly, order included; a new top-level key has to be added
// here too.
constexpr const char* kTopKeys =
    "one of `id`, `name`, `role`, `organization`, `concerns`, `authority`";

// The pairs around `name = 5` show the order: `alias` sorts before `name`, so the unknown key is
// reported, while `title` sorts after it, so the bad value is. In both cases the fault that comes
// first in the file plays no part.
const StakeholderRejectCase kStakeholderRejects[] = {
    {"empty_file", "", "missing field `id`"},
    {"comments_only", "# nothing here\n", "missing field `id`"},
    {"neither_id_nor_name", "role = \"r\"\n", "missing field `id`"},
    {"no_name", "id = \"STK-1\"\n", "missing field `name`"},
    {"undefined_key_before_missing_name", "id = \"STK-1\"\nalias = \"x\"\n", nullptr},
    {"undefined_key_sorts_before_bad_name", "id = \"S\"\nname = 5\nalias = \"x\"\n", nullptr},
    {"bad_name_sorts_before_undefined_key", "id = \"S\"\nname = 5\ntitle = \"x\"\n",
     "invalid type: integer `5`, expected a string"},
    {"key_case_matters", "id = \"S\"\nName = \"n\"\n", nullptr},
    {"undefined_key_in_concerns", "id = \"S\"\nname = \"n\"\n[concerns]\nmain = []\n",
     "unknown field `main`, expected `primary` or `secondary`"},
    {"undefined_key_in_authority", "id = \"S\"\nname = \"n\"\n[authority]\nscope = \"x\"\n",
     "unknown field `scope`, expected `approval_scope` or `sign_off_required`"},
    {"empty_array_as_authority", "id = \"S\"\nname = \"n\"\nauthority = []\n",
     "invalid length 0, expected struct StakeholderAuthority with 2 elements"},
    {"string_as_concerns", "id = \"S\"\nname = \"n\"\nconcerns = \"x\"\n",
     "invalid type: string \"x\", expected struct StakeholderConcerns"},
    {"string_as_authority", "id = \"S\"\nname = \"n\"\nauthority = \"x\"\n",
     "invalid type: string \"x\", expected struct StakeholderAuthority"},
    {"string_as_sign_off", "id = \"S\"\nname = \"n\"\nauthority = { sign_off_required = \"y\" }\n",
     "invalid type: string \"y\", expected a boolean"},
    {"string_as_primary", "id = \"S\"\nname = \"n\"\nconcerns = { primary = \"x\" }\n",
     "invalid type: string \"x\", expected a sequence"},
    {"number_in_primary", "id = \"S\"\nname = \"n\"\nconcerns = { primary = [\"a\", 3] }\n",
     "invalid type: integer `3`, expected a string"},
    {"date_as_concerns", "id = \"S\"\nname = \"n\"\nconcerns = 2024-01-01\n",
     "unknown field `$__toml_private_datetime`, expected `primary` or `secondary`"},
    {"array_as_id", "id = []\nname = \"n\"\n", "invalid type: sequence, expected a string"},
    {"table_as_role", "id = \"S\"\nname = \"n\"\nrole = {}\n",
     "invalid type: map, expected a string"},
};

// Returns the row's own message if it has one, otherwise the unknown-key message with the
// top-level keys.
std::string expected_message(const StakeholderRejectCase& c) {
  if (c.message != nullptr) return c.message;
  // The undefined-key cases name their key and list the top-level keys.
  const std::string text = c.text;
  // Tells the rows without a message apart by their text: those containing `alias` fail on that
  // key, and the rest are taken to fail on `Name`. A new row with some other unknown key needs its
  // message written out in the table.
  const std::string key = text.find("alias") != std::string::npos ? "alias" : "Name";
  return "unknown field `" + key + "`, expected " + kTopKeys;
}

class StakeholderReject : public ::testing::TestWithParam<StakeholderRejectCase> {};

TEST_P(StakeholderReject, FailsWithTheFirstFault) {
  auto read = read_stakeholder(GetParam().text);
  // Stops the test if a record was read, since `error()` below needs a failed result.
  ASSERT_FALSE(read.has_value()) << "read a record from " << GetParam().text;
  EXPECT_EQ(read.error().message, expected_message(GetParam()));
}

// The names become part of the test names, so GoogleTest needs them to be unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, StakeholderReject, ::testing::ValuesIn(kStakeholderRejects),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The input has `name` first, yet the written text starts with `id`: writing uses a fixed key
// order. Absent values and empty groups leave no trace in the output.
TEST(StakeholderRead, OnlyIdAndNameGiveEmptyGroups) {
  auto read = read_stakeholder("name = \"Ann\"\nid = \"STK-0001\"\n");
  ASSERT_TRUE(read.has_value()) << read.error().render();
  EXPECT_EQ(read->id.str(), "STK-0001");
  EXPECT_EQ(read->name, "Ann");
  EXPECT_FALSE(read->role.has_value());
  EXPECT_FALSE(read->organization.has_value());
  EXPECT_TRUE(read->concerns.empty());
  EXPECT_TRUE(read->authority.empty());
  EXPECT_EQ(write_stakeholder_toml(*read), "id = \"STK-0001\"\nname = \"Ann\"\n");
}

TEST(StakeholderRead, UndefinedKeyPointsAtTheKey) {
  const std::string text = "id = \"S\"\nname = \"n\"\nalias = 1\n";
  auto read = read_stakeholder(text);
  ASSERT_FALSE(read.has_value());
  ASSERT_TRUE(read.error().span.has_value());
  // The error points at the key and not at its value: the two lines before take 9 and 11 bytes, so
  // `alias` begins at 20.
  EXPECT_EQ(read.error().span->begin, text.find("alias"));
}

// Array entries fill a group's keys in order: the first list becomes `primary`, the second
// `secondary`, and a surplus third is dropped without an error. With one entry, `authority` gets
// its scope and `sign_off_required` stays false.
TEST(StakeholderRead, PositionalGroups) {
  auto read = read_stakeholder(
      "id = \"S\"\nname = \"n\"\n"
      "concerns = [[\"a\", \"b\"], [\"c\"], [\"ignored\"]]\n"
      "authority = [\"scope\"]\n");
  ASSERT_TRUE(read.has_value()) << read.error().render();
  EXPECT_EQ(read->concerns.primary, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(read->concerns.secondary, (std::vector<std::string>{"c"}));
  EXPECT_EQ(read->authority.approval_scope, "scope");
  EXPECT_FALSE(read->authority.sign_off_required);

  // An empty array is accepted for `concerns`, whose two lists may both be left out; for
  // `authority` the table above expects it to fail with length 0.
  auto empty = read_stakeholder("id = \"S\"\nname = \"n\"\nconcerns = []\n");
  ASSERT_TRUE(empty.has_value()) << empty.error().render();
  EXPECT_TRUE(empty->concerns.empty());
}

// The three spellings give the same record, so the one used in the file is lost and writing turns
// each into a `[concerns]` section.
TEST(StakeholderRead, InlineDottedAndSectionGroupsReadAlike) {
  const char* forms[] = {
      "id = \"S\"\nname = \"n\"\n[concerns]\nprimary = [\"x\"]\n",
      "id = \"S\"\nname = \"n\"\nconcerns = { primary = [\"x\"] }\n",
      "id = \"S\"\nname = \"n\"\nconcerns.primary = [\"x\"]\n",
  };
  for (const char* form : forms) {
    auto read = read_stakeholder(form);
    ASSERT_TRUE(read.has_value()) << form << read.error().render();
    EXPECT_EQ(read->concerns.primary, std::vector<std::string>{"x"}) << form;
    EXPECT_EQ(write_stakeholder_toml(*read),
              "id = \"S\"\nname = \"n\"\n\n[concerns]\nprimary = [\"x\"]\n")
        << form;
  }
}

// An explicit false equals the default, so the group counts as empty and the section disappears
// when written.
TEST(StakeholderRead, SignOffFalseAloneIsTheDefaultGroup) {
  auto read =
      read_stakeholder("id = \"S\"\nname = \"n\"\n[authority]\nsign_off_required = false\n");
  ASSERT_TRUE(read.has_value()) << read.error().render();
  EXPECT_TRUE(read->authority.empty());
  EXPECT_EQ(write_stakeholder_toml(*read), "id = \"S\"\nname = \"n\"\n");
}

// The values are picked to be lost easily: quotes, a backslash and a line break need escaping, the
// repeated `"a"` must not be merged, and the unset `role` must stay unset.
TEST(StakeholderRead, WrittenDocumentReadsBackEqual) {
  Stakeholder original;
  original.id = StakeholderId("STK-0009");
  original.name = "Name with \"quotes\" and \\ backslash";
  original.organization = "Org\nwith a line break";
  original.concerns.primary = {"a", "a", "b"};
  original.authority.approval_scope = "everything";
  original.authority.sign_off_required = true;
  auto again = read_stakeholder(write_stakeholder_toml(original));
  ASSERT_TRUE(again.has_value()) << again.error().render();
  EXPECT_EQ(*again, original);
}

}  // namespace
}  // namespace vell::model

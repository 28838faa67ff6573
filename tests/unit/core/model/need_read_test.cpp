// Reading need files: the single message a faulty file gets, the acceptance group's shapes,
// and the list layout of the written document.

#include <gtest/gtest.h>

#include <string>

#include "core/model/need_document.hpp"

namespace vell::model {
namespace {

// The name becomes part of the test's name, so it is limited to letters, digits and underscores
// and has to be unique in the table.
struct RejectCase {
  const char* name;
  const char* text;
  const char* message;
};

// Joined to the literal before it at compile time. The keys are listed in the record's field
// order, so a new field changes this text.
#define NEED_KEYS                                                                        \
  "one of `id`, `title`, `state`, `priority`, `stakeholders`, `keywords`, `statement`, " \
  "`rationale`, `content_hash`, `acceptance`"
// The four required keys in the order the writer uses, which lets a test compare written text with
// it directly. Rows that add an `[acceptance]` header put it after these lines, since later keys
// would fall inside that table.
#define BASE "id = \"N\"\ntitle = \"t\"\nstate = \"s\"\nstatement = \"x\"\n"

// A file with several faults gets one message, so the rows also fix which fault wins. An unknown
// key beats a missing one: with id and owner alone, owner is reported although title is absent
// too. Among unknown keys byte order decides, so notes comes before owner despite standing later.
// Among missing keys the record's field order decides, so title is named before statement.
const RejectCase kRejects[] = {
    {"empty_file", "", "missing field `id`"},
    {"no_title_no_statement", "id = \"N\"\nstate = \"s\"\n", "missing field `title`"},
    {"no_statement", "id = \"N\"\ntitle = \"t\"\nstate = \"s\"\n", "missing field `statement`"},
    {"unknown_key_before_missing_key", "id = \"N\"\nowner = \"o\"\n",
     "unknown field `owner`, expected " NEED_KEYS},
    {"first_unknown_key_in_byte_order", BASE "owner = 1\nnotes = 2\n",
     "unknown field `notes`, expected " NEED_KEYS},
    {"number_as_title", "id = \"N\"\ntitle = 1\nstate = \"s\"\nstatement = \"x\"\n",
     "invalid type: integer `1`, expected a string"},
    {"string_as_stakeholders", BASE "stakeholders = \"STK-1\"\n",
     "invalid type: string \"STK-1\", expected a sequence"},
    {"number_in_keywords", BASE "keywords = [\"a\", 2]\n",
     "invalid type: integer `2`, expected a string"},
    {"string_as_acceptance", BASE "acceptance = \"yes\"\n",
     "invalid type: string \"yes\", expected struct Acceptance"},
    {"boolean_as_acceptance", BASE "acceptance = true\n",
     "invalid type: boolean `true`, expected struct Acceptance"},
    {"id_under_acceptance", BASE "[acceptance]\nid = \"x\"\n",
     "unknown field `id`, expected one of `criteria`, `validated_by`, `validated_at`"},
    {"empty_array_as_acceptance", BASE "acceptance = []\n",
     "invalid length 0, expected struct Acceptance with 3 elements"},
    {"one_element_acceptance", BASE "acceptance = [\"c\"]\n",
     "invalid length 1, expected struct Acceptance with 3 elements"},
    {"bad_date_string", BASE "[acceptance]\nvalidated_at = \"2025-13-01\"\n",
     "invalid date `2025-13-01`: input is out of range"},
    {"date_time_as_date", BASE "[acceptance]\nvalidated_at = 2025-01-01T10:00:00\n",
     "expected a date, found `2025-01-01T10:00:00`"},
    {"number_as_date", BASE "[acceptance]\nvalidated_at = 5\n",
     "data did not match any variant of untagged enum Raw"},
};

class NeedReject : public ::testing::TestWithParam<RejectCase> {};

// Only the message is compared. The error's position is not checked here.
TEST_P(NeedReject, FailsWithTheFirstFault) {
  auto read = read_need(GetParam().text);
  ASSERT_FALSE(read.has_value()) << "read a record from " << GetParam().text;
  EXPECT_EQ(read.error().message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Cases, NeedReject, ::testing::ValuesIn(kRejects),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The keys are given in reverse, yet the output equals BASE, so the writer sets the order. Absent
// optional fields leave no line behind.
TEST(NeedRead, RequiredKeysAloneGiveEmptyOptionals) {
  auto read = read_need("statement = \"x\"\nstate = \"s\"\ntitle = \"t\"\nid = \"N\"\n");
  ASSERT_TRUE(read.has_value()) << read.error().render();
  EXPECT_TRUE(read->stakeholders.empty());
  EXPECT_TRUE(read->keywords.empty());
  EXPECT_FALSE(read->priority || read->rationale || read->content_hash || read->acceptance);
  EXPECT_EQ(write_need_toml(*read), BASE);
}

// Elements map to criteria, validated_by and validated_at, and a fourth is ignored. The date may
// be left off the end, giving two elements, but one element is rejected, as the table above shows.
TEST(NeedRead, PositionalAcceptanceWithTwoElementsHasNoDate) {
  auto read = read_need(BASE "acceptance = [\"crit\", \"QA\", \"2024-02-29\", \"extra\"]\n");
  ASSERT_TRUE(read.has_value()) << read.error().render();
  ASSERT_TRUE(read->acceptance.has_value());
  EXPECT_EQ(read->acceptance->criteria, "crit");
  EXPECT_EQ(read->acceptance->validated_by, "QA");
  ASSERT_TRUE(read->acceptance->validated_at.has_value());
  EXPECT_EQ(read->acceptance->validated_at->day, 29);

  auto two = read_need(BASE "acceptance = [\"crit\", \"QA\"]\n");
  ASSERT_TRUE(two.has_value()) << two.error().render();
  EXPECT_FALSE(two->acceptance->validated_at.has_value());
}

// The pretty form keeps a single stakeholder on one line and breaks from two upward; the compact
// form keeps two on one line. Searching for the fragment leaves the rest of the document out of
// the check.
TEST(NeedRead, StakeholderListLayout) {
  auto one = read_need(BASE "stakeholders = [\"STK-1\"]\n");
  ASSERT_TRUE(one.has_value()) << one.error().render();
  EXPECT_NE(write_need_toml(*one).find("stakeholders = [\"STK-1\"]\n"), std::string::npos);

  auto two = read_need(BASE "stakeholders = [\"STK-1\", \"STK-2\"]\n");
  ASSERT_TRUE(two.has_value()) << two.error().render();
  EXPECT_NE(write_need_toml(*two).find("stakeholders = [\n    \"STK-1\",\n    \"STK-2\",\n]\n"),
            std::string::npos);
  EXPECT_NE(write_need_toml_compact(*two).find("stakeholders = [\"STK-1\", \"STK-2\"]\n"),
            std::string::npos);
}

// Reading neither checks the format of the hash nor compares it with the content, so a stale or
// malformed one survives loading.
TEST(NeedRead, AnyStoredHashTextIsAccepted) {
  auto read = read_need(BASE "content_hash = \"not a hash\"\n");
  ASSERT_TRUE(read.has_value()) << read.error().render();
  EXPECT_EQ(read->content_hash, "not a hash");
}

}  // namespace
}  // namespace vell::model

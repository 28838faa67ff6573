/*
 * Compares the Markdown text built for one verification activity as a whole string, so spacing and
 * line breaks count as much as words. A base record supplies the fixed part, and each parameter
 * case adds some of the three optional fields together with the exact tail they must produce. A
 * last test leaves the texts unset and pins what remains.
 */
#include "core/verification/verification_doc.hpp"

#include <gtest/gtest.h>

namespace vell::verification {
namespace {

ActivityInfo base_info() {
  ActivityInfo info;
  info.requirement_id = "SYS-001";
  info.requirement_title = "Start-up time";
  info.requirement_statement = "The system shall start within 2 s.";
  info.activity_name = "Measure cold start";
  return info;
}

// The tail carries its own leading line breaks, so a case with no optional field expects an empty
// one.
struct DocCase {
  const char* name;
  std::optional<std::string> status;
  std::optional<std::string> procedure;
  std::optional<std::string> expected_result;
  std::string tail;  // what follows the activity line
};

class VerificationDoc : public ::testing::TestWithParam<DocCase> {};

TEST_P(VerificationDoc, AddsTheOptionalLinesInOrder) {
  ActivityInfo info = base_info();
  info.activity_status = GetParam().status;
  info.activity_procedure = GetParam().procedure;
  info.activity_expected_result = GetParam().expected_result;
  EXPECT_EQ(build_verification_doc("VA-SYS-001-01", info),
            "**Verifies** `SYS-001` — Start-up time\n\n> The system shall start within 2 s.\n\n"
            "**Activity** `VA-SYS-001-01` — Measure cold start" +
                GetParam().tail)
      << GetParam().name;
}

// The blank line before the list comes with the status line: a tail with a status starts with two
// line breaks, and one with only a procedure starts with a single one.
INSTANTIATE_TEST_SUITE_P(
    Activities, VerificationDoc,
    ::testing::Values(
        DocCase{"nothing optional", {}, {}, {}, ""},
        DocCase{
            "all three", "planned", "run it", "under 2 s",
            "\n\n- **Status**: planned\n- **Procedure**: run it\n- **Expected result**: under 2 s"},
        DocCase{"status and procedure",
                "done",
                "run it",
                {},
                "\n\n- **Status**: done\n- **Procedure**: run it"},
        DocCase{"procedure without status", {}, "run it", {}, "\n- **Procedure**: run it"}));

// The question mark is set by the test and passes through like any other id. The unset title,
// statement and name become empty text, while the separators and their trailing spaces stay.
TEST(VerificationDoc, MissingFieldsGiveTheirPlaceholders) {
  ActivityInfo info;
  info.requirement_id = "?";
  EXPECT_EQ(build_verification_doc("VA-1", info),
            "**Verifies** `?` — \n\n> \n\n**Activity** `VA-1` — ");
}

}  // namespace
}  // namespace vell::verification

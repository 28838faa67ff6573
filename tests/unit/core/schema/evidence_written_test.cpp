// The evidence fixture valid_written.toml is exactly what the evidence store writes, so the
// end-to-end suite validates a file vell itself writes against the evidence document.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/evidence/evidence_store.hpp"

namespace vell::schema {
namespace {

TEST(EvidenceWritten, FixtureIsTheStoreOutput) {
  evidence::Evidence store;
  evidence::ActivityEvidence record;
  record.id = "VA-SYS-0001-01";
  record.requirement = model::RequirementId("REQ-SYS-0001");
  record.requirement_hash = "a1";
  record.outcome = evidence::Outcome::kFailed;
  record.tests = {"tests/boot_test.py::test_boot"};
  record.commit = "0123456789abcdef0123456789abcdef01234567";
  record.tests_hash = "b2";
  record.unchanged_tests = true;
  record.upstream = {{"NEED-0001", "c3"}, {"REQ-SYS-0000", "d4"}};
  store.activity_evidence.emplace(record.id, record);
  evidence::Review review;
  review.requirement = model::RequirementId("REQ-SYS-0002");
  review.requirement_hash = "e5";
  review.date = "2026-01-02";
  review.note = "Still holds.";
  store.reviews.emplace(review.requirement, review);

  std::ifstream in(std::string(VELL_TEST_DATA) + "/golden/schema/files/evidence/valid_written.toml",
                   std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(store.render("1.2.0"), text.str());
}

}  // namespace
}  // namespace vell::schema

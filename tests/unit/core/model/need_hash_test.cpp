// The need's content hash: the worked values and which fields do and do not enter it.

#include <gtest/gtest.h>

#include "core/model/need.hpp"

namespace vell::model {
namespace {

// Fixes every field except the statement and the stakeholders, so two hashes in these tests differ
// only by what a test changes itself.
Need need(const char* statement, std::vector<StakeholderId> stakeholders = {}) {
  Need n;
  n.id = NeedId("NEED-0001");
  n.title = "Title";
  n.state = "Draft";
  n.statement = statement;
  n.stakeholders = std::move(stakeholders);
  return n;
}

// Literal results pin the hash across builds. If they change, hashes already stored in need files
// no longer match the same content.
TEST(NeedHash, WorkedValues) {
  EXPECT_EQ(need("abc").compute_content_hash(),
            "v1:1b9cb0b7e1cb2a37f0813fdbb0838db79716e7b4d83ec075db3f241e6e83e797");
  EXPECT_EQ(need("abc", {StakeholderId("STK-0001")}).compute_content_hash(),
            "v1:dbc9ddaf2ce327dd6e3c5ccd30e09bf55e70a1d9a6b56394424d8aa0e3f59f7a");
}

// The stored hash is itself outside the hash, so writing it into the need does not make it stale.
TEST(NeedHash, UnhashedFieldsDoNotChangeIt) {
  const std::string before = need("abc").compute_content_hash();
  Need changed = need("abc");
  changed.title = "Other";
  changed.state = "Approved";
  changed.priority = "High";
  changed.keywords = {"k"};
  changed.rationale = "r";
  changed.content_hash = "v1:whatever";
  changed.acceptance = Acceptance{.criteria = "c", .validated_by = "v", .validated_at = {}};
  EXPECT_EQ(changed.compute_content_hash(), before);
}

// Order, repetition and trailing white space all count: the stakeholders are not sorted or merged
// and the statement is not trimmed before hashing.
TEST(NeedHash, HashedFieldsChangeIt) {
  const StakeholderId a("STK-A");
  const StakeholderId b("STK-B");
  const std::string base = need("abc", {a, b}).compute_content_hash();
  EXPECT_NE(need("abc", {b, a}).compute_content_hash(), base);
  EXPECT_NE(need("abc", {a, b, b}).compute_content_hash(), base);
  EXPECT_NE(need("abc ", {a, b}).compute_content_hash(), base);
  EXPECT_NE(need("abc\n", {a, b}).compute_content_hash(), base);
  Need other_id = need("abc", {a, b});
  other_id.id = NeedId("NEED-0002");
  EXPECT_NE(other_id.compute_content_hash(), base);
}

}  // namespace
}  // namespace vell::model

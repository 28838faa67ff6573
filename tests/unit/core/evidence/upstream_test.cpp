/*
 * Tests what lies upstream of a requirement: the parents reached step by step, the needs satisfied
 * along the way, and the content hash kept for each. The first test checks which ids the walk
 * reaches, the second how single items are found and hashed. The last one takes a snapshot from
 * one set, rewords the items in a second set and asks which upstream changes still matter, given
 * the evidence and reviews.
 */
#include "core/evidence/upstream.hpp"

#include <gtest/gtest.h>

#include "set_fixture.hpp"

namespace vell::evidence {
namespace {

using namespace testing;

// Joins the ids in the map's own order, so the expected texts below depend on that order: B and C
// give "B C".
std::string keys(const UpstreamMap& map) {
  std::string out;
  for (const auto& [id, hash] : map) out += (out.empty() ? "" : " ") + id;
  return out;
}

TEST(UpstreamTest, WalksParentsAndCollectsSatisfiedNeeds) {
  // GONE and NO-SUCH-NEED do not exist and must be left out. D reaches C both directly and through
  // B, yet it may appear once only. CYC1 and CYC2 are each other's parents, so the walk has to end
  // and must not report its own start.
  const ValidatedSet set = make_set(
      {requirement("A", "a", {"B", "GONE"}, {"N-A"}), requirement("B", "b", {"C"}),
       requirement("C", "c", {}, {"N", "NO-SUCH-NEED"}), requirement("D", "d", {"B", "C"}),
       requirement("CYC1", "x", {"CYC2"}), requirement("CYC2", "y", {"CYC1"}),
       requirement("LONE", "l")},
      {need("N", "n"), need("N-A", "na")});
  // For A the walk goes to B, then C, which adds N; A's own need N-A comes on top, giving "B C N
  // N-A". An unknown id gives an empty map, not an error.
  const std::pair<const char*, const char*> cases[] = {
      {"A", "B C N N-A"},  {"C", "N"},   {"D", "B C N"}, {"CYC1", "CYC2"},
      {"LONE", ""},        {"MISSING", ""},
  };
  for (const auto& [id, expected] : cases) {
    EXPECT_EQ(keys(upstream_hashes(set, model::RequirementId(id))), expected) << id;
  }
  const UpstreamMap a = upstream_hashes(set, model::RequirementId("A"));
  EXPECT_EQ(a.at("B"), hash_of(set, "B"));
  EXPECT_EQ(a.at("N"), hash_of(set, "N"));
}

TEST(UpstreamTest, ItemsAreFoundAndHashedAsTheSetHasThem) {
  // "BOTH" names a requirement and a need: as an upstream item it is the need.
  const ValidatedSet set = make_set({requirement("A", "a", {"BOTH"}), requirement("BOTH", "r")},
                                    {need("BOTH", "n"), need("N", "n")});
  // The finder must answer the same with and without its index.
  for (const bool indexed : {false, true}) {
    const ItemFinder items(set, indexed);
    // Compares addresses: the finder has to return the set's own entry, not a copy.
    EXPECT_EQ(items.find_requirement(model::RequirementId("A")),
              &*set.requirements.find(model::RequirementId("A")));
    EXPECT_EQ(items.find_need(model::NeedId("BOTH")), &*set.needs.find(model::NeedId("BOTH")));
    EXPECT_EQ(items.find_need(model::NeedId("A")), nullptr);
    EXPECT_EQ(items.find_requirement(model::RequirementId("N")), nullptr);
    ContentHashes hashes;
    for (int round = 0; round < 2; ++round) {  // the second round answers from what was kept
      EXPECT_EQ(*items.item_hash("BOTH", hashes),
                set.needs.at(model::NeedId("BOTH")).compute_content_hash());
      EXPECT_EQ(*items.item_hash("A", hashes), hash_of(set, "A"));
      EXPECT_EQ(*items.item_hash("N", hashes), hash_of(set, "N"));
      EXPECT_EQ(items.item_hash("GONE", hashes), nullptr);
      // "BOTH" was already hashed as a need through the same `hashes`, and the requirement of that
      // id must still get its own hash.
      EXPECT_EQ(hashes.of(set.requirements.at(model::RequirementId("BOTH"))),
                set.requirements.at(model::RequirementId("BOTH")).compute_content_hash());
    }
  }
}

TEST(UpstreamTest, ChangesAreJudgedAgainstTheCurrentSnapshot) {
  const ValidatedSet before = make_set(
      {requirement("A", "a", {"B"}, {}, {"VA-1", "VA-2"}), requirement("B", "b", {}, {"N"}),
       requirement("X", "x")},
      {need("N", "n")});
  const model::Requirement& a = before.requirements.at(model::RequirementId("A"));
  const std::string a_hash = a.compute_content_hash();

  Evidence evidence;
  ActivityEvidence record;
  record.id = "VA-1";
  record.requirement = a.id;
  record.requirement_hash = a_hash;
  // The snapshot holds the hashes of B and N as they were before the rewording.
  record.upstream = upstream_hashes(before, a.id);
  evidence.activity_evidence.emplace("VA-1", record);

  // The parent and the need are reworded.
  const ValidatedSet after = make_set(
      {requirement("A", "a", {"B"}, {}, {"VA-1", "VA-2"}),
       requirement("B", "b changed", {}, {"N"}), requirement("X", "x")},
      {need("N", "n changed")});
  const model::Requirement& a_now = after.requirements.at(model::RequirementId("A"));
  const std::string a_now_hash = a_now.compute_content_hash();
  // A itself is not reworded. With a different hash its evidence would no longer count, and the
  // checks below would compare the wrong case.
  ASSERT_EQ(a_now_hash, a_hash);

  // The set and the requirement stay fixed, so only the evidence and the hash differ between the
  // calls.
  auto changes = [&](const Evidence& e, const std::string& hash) {
    std::string out;
    for (const std::string& id : upstream_changes(after, a_now.id, a_now, hash, e)) {
      out += (out.empty() ? "" : " ") + id;
    }
    return out;
  };
  EXPECT_EQ(changes(evidence, a_hash), "B N");
  EXPECT_EQ(changes(evidence, "v1:reworded"), "") << "old evidence no longer counts";

  Evidence reviewed = evidence;
  // Its upstream snapshot is left unfilled. Since its hash matches A's, it is used in place of the
  // activity record, and neither B nor N is reported.
  Review current;
  current.requirement = a.id;
  current.requirement_hash = a_hash;
  reviewed.reviews.emplace(a.id, current);
  EXPECT_EQ(changes(reviewed, a_hash), "") << "a current review with an empty snapshot hides it";
  // Only the hash changes here, which is enough to make the activity record's snapshot count
  // again.
  reviewed.reviews.at(a.id).requirement_hash = "v1:older";
  EXPECT_EQ(changes(reviewed, a_hash), "B N") << "a review of an older wording is ignored";

  Evidence other_owner = evidence;
  // A still lists VA-1, but the record now belongs to X and so says nothing about A.
  other_owner.activity_evidence.at("VA-1").requirement = model::RequirementId("X");
  EXPECT_EQ(changes(other_owner, a_hash), "");
}

}  // namespace
}  // namespace vell::evidence

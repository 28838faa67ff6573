// The item context: which item an identifier names, and every list of a requirement's, a
// need's and a stakeholder's context in its exact order.

#include "core/analysis/item_context.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "set_fixture.hpp"
#include "util/json_writer.hpp"

namespace vell::analysis {
namespace {

// Joins the ids with spaces in list order and marks a summary whose statement is absent with
// "(none)". An empty statement still counts as present: B is given no statement text and prints as
// "B", while E, which is not in the set, prints as "E(none)".
std::string ids(const std::vector<Summary>& summaries) {
  std::string out;
  for (const Summary& s : summaries) {
    out += (out.empty() ? "" : " ") + s.id + (s.statement ? "" : "(none)");
  }
  return out;
}

// Writes a link as field:direction:id, so one string comparison pins the order, the direction and
// whether the target was found. NOWHERE has no requirement behind it, so its title is null and it
// prints as "(untitled)".
std::string links_text(const std::vector<TraceLink>& links) {
  std::string out;
  for (const TraceLink& l : links) {
    out += (out.empty() ? "" : " ") + l.field + ":" + l.direction + ":" + l.id +
           (l.title ? "" : "(untitled)");
  }
  return out;
}

model::Diagnostic finding(const char* code, model::EntityRef subject) {
  // The result of make is dereferenced unchecked, so the code passed in has to be one that make
  // accepts. Tests tell findings apart by code and subject, which is why the message can be a
  // constant.
  return std::move(*model::Diagnostic::make(code, "m")).subject(std::move(subject));
}

class ItemContext : public ::testing::Test {
 protected:
  void SetUp() override {
    repository::RequirementSetData data = testing::empty_set();
    // The parents form a cycle A, B, D, A, and C names a parent E that is not stored. The ancestor
    // walk has to stop at A and still report E.
    model::Requirement a = testing::requirement("A", {"B", "C"});
    // A is related to itself, so the same link appears once as outgoing and once as incoming.
    a.trace.related = testing::ids({"A", "NOWHERE"});
    a.trace.depends_on = testing::ids({"B"});
    // The repeat and the unknown need both stay in A's own list of needs, but N1 lists A just once
    // under satisfied_by.
    a.trace.satisfies = {model::NeedId("N1"), model::NeedId("N1"), model::NeedId("N-GONE")};
    model::VerificationActivity activity;
    activity.id = "VA-A";
    a.verification.activities = {activity};
    // Naming A twice as a parent must not list X twice among A's children.
    model::Requirement x = testing::requirement("X", {"A", "A"});
    x.trace.refines = testing::ids({"A"});
    testing::add(data, {a, testing::requirement("B", {"D"}), testing::requirement("C", {"E"}),
                        testing::requirement("D", {"A"}), x});
    // Runs after add because it takes the paths from the requirements already stored.
    for (const auto& [id, r] : data.requirements) {
      data.requirement_paths.emplace(id, data.root / ".vell/requirements" / (id.str() + ".toml"));
    }
    model::Need need;
    need.id = model::NeedId("N1");
    need.title = "Need one";
    need.statement = "Users need it.";
    need.stakeholders = {model::StakeholderId("S1"), model::StakeholderId("S-GONE"),
                         model::StakeholderId("S1")};
    data.needs.emplace(need.id, need);
    data.need_paths.emplace(need.id, data.root / ".vell/needs/N1.toml");
    // The copy keeps the stakeholders of N1, so S1 is named by two needs. Its id has the same text
    // as requirement A, which makes the lookup of "A" ambiguous on purpose.
    model::Need shared = need;
    shared.id = model::NeedId("A");
    data.needs.emplace(shared.id, shared);
    for (const char* id : {"S1", "S2"}) {
      model::Stakeholder stakeholder;
      stakeholder.id = model::StakeholderId(id);
      data.stakeholders.emplace(stakeholder.id, stakeholder);
      data.stakeholder_paths.emplace(stakeholder.id, std::filesystem::path("elsewhere") / id);
    }
    // data is moved from here, so all changes to it must come before this line.
    set_.emplace(std::move(data));

    evidence::ActivityEvidence moved;
    moved.id = "VA-A";
    // The record for A's activity names another requirement, which shows that A's context picks
    // evidence by activity id and not by this field.
    moved.requirement = model::RequirementId("OTHER");
    evidence_.activity_evidence.emplace(moved.id, moved);
    evidence::ActivityEvidence unrelated;
    unrelated.id = "VA-Z";
    evidence_.activity_evidence.emplace(unrelated.id, unrelated);
    // VA-A is linked twice and both links are kept as tests of A. VA-Z belongs to no requirement,
    // so it adds nothing.
    for (const char* linked : {"VA-A", "VA-Z", "VA-A"}) {
      scan::SourceLink link;
      link.activity = linked;
      link.path = "t.py";
      links_.push_back(link);
    }
    // Two of the four belong to requirement A: the need with the same text differs in kind, and B
    // differs in id. The two keep their order here.
    diagnostics_ = {
        finding("VL004", model::RequirementId("A")), finding("VL021", model::NeedId("A")),
        finding("VL019", model::RequirementId("B")), finding("VL005", model::RequirementId("A"))};
    statuses_.emplace(model::RequirementId("B"), RequirementVerification{});
  }
  std::optional<Context> context(const char* id) const {
    return item_context(*set_, id, links_, evidence_, statuses_, diagnostics_);
  }

  std::optional<repository::RequirementSet<repository::Validated>> set_;
  evidence::Evidence evidence_;
  std::vector<scan::SourceLink> links_;
  std::vector<model::Diagnostic> diagnostics_;
  std::map<model::RequirementId, RequirementVerification> statuses_;
};

TEST_F(ItemContext, RequirementListsInOrder) {
  const auto found = context("A");
  ASSERT_TRUE(found.has_value());
  const auto& c = std::get<RequirementContext>(*found);  // the requirement wins over the need
  EXPECT_EQ(c.path, ".vell/requirements/A.toml");
  // B and C are listed first. C is taken next, being the last pushed, and adds E; then B adds D. D
  // leads back to A, the start, which is not listed.
  EXPECT_EQ(ids(c.ancestors), "B C E(none) D");
  EXPECT_EQ(ids(c.children), "D X");
  // Outgoing links come before incoming ones. Parents and satisfied needs are absent because the
  // context has separate lists for them.
  EXPECT_EQ(links_text(c.links),
            "depends_on:outgoing:B related:outgoing:A related:outgoing:NOWHERE(untitled) "
            "related:incoming:A refines:incoming:X");
  EXPECT_EQ(ids(c.needs), "N1 N1 N-GONE(none)");
  EXPECT_FALSE(c.verification.has_value());
  ASSERT_EQ(c.tests.size(), 2u);
  ASSERT_EQ(c.evidence.size(), 1u);
  EXPECT_EQ(c.evidence[0]->requirement.str(), "OTHER");
  ASSERT_EQ(c.diagnostics.size(), 2u);
  EXPECT_EQ(c.diagnostics[0].code(), "VL004");
  EXPECT_EQ(c.diagnostics[1].code(), "VL005");

  const auto b = context("B");
  EXPECT_TRUE(std::get<RequirementContext>(*b).verification.has_value());
  EXPECT_TRUE(std::get<RequirementContext>(*b).tests.empty());
}

TEST_F(ItemContext, NeedStakeholderAndNothing) {
  const auto need = context("N1");
  ASSERT_TRUE(need.has_value());
  const auto& n = std::get<NeedContext>(*need);
  EXPECT_EQ(n.path, ".vell/needs/N1.toml");
  ASSERT_EQ(n.stakeholders.size(), 2u);
  EXPECT_EQ(ids(n.satisfied_by), "A");

  const auto stakeholder = context("S1");
  const auto& s = std::get<StakeholderContext>(*stakeholder);
  EXPECT_EQ(s.path, "elsewhere/S1");  // outside the root: unchanged
  EXPECT_EQ(ids(s.needs), "A N1");
  EXPECT_TRUE(std::get<StakeholderContext>(*context("S2")).needs.empty());

  // Ids match exactly, with no case folding and no trimming of spaces.
  EXPECT_FALSE(context("a").has_value());
  EXPECT_FALSE(context(" A").has_value());
}

TEST_F(ItemContext, JsonKeysAreFlatAndAlwaysWritten) {
  util::JsonWriter out(util::JsonStyle::kCompact);
  write_json(out, *context("S2"));
  const std::string stakeholder = *out.finish();
  // rfind from position 0 can match only at the start, so this is a prefix test. The stakeholder's
  // own fields are left unpinned between here and the check of the ending.
  EXPECT_EQ(
      stakeholder.rfind("{\"kind\":\"stakeholder\",\"path\":\"elsewhere/S2\",\"stakeholder\":{", 0),
      0u)
      << stakeholder;
  EXPECT_NE(stakeholder.find("},\"needs\":[],\"diagnostics\":[]}"), std::string::npos)
      << stakeholder;
  util::JsonWriter summary_out(util::JsonStyle::kCompact);
  // An id without an item still writes all three keys, with an empty title and a null statement.
  write_json(summary_out, summary(*set_, "GONE"));
  EXPECT_EQ(*summary_out.finish(), "{\"id\":\"GONE\",\"title\":\"\",\"statement\":null}");
  util::JsonWriter requirement_out(util::JsonStyle::kCompact);
  write_json(requirement_out, *context("C"));
  const std::string text = *requirement_out.finish();
  EXPECT_NE(text.find("\"needs\":[],\"verification\":null,\"tests\":[],\"evidence\":[],"
                      "\"diagnostics\":[]}"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace vell::analysis

// Verification status: the state of every activity from links, evidence and hand-written
// statuses, the suspect reasons, the closure status they add up to, and need satisfaction.

#include "core/analysis/verification_status.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "set_fixture.hpp"
#include "util/json_writer.hpp"

namespace vell::analysis {
namespace {

// What a test needs to say about an activity. A status is the hand-written one, and executed sets
// an execution date; with neither, and no evidence, the activity counts as not run.
struct Act {
  std::string id;
  std::optional<std::string> status = std::nullopt;
  bool executed = false;
};

// Criteria of nullopt leave the success criteria unset, which differs from passing an empty or
// blank text. Activities keep the order given, and the expected strings rely on it.
model::Requirement with_activities(const char* id, std::optional<std::string> criteria,
                                   std::vector<Act> acts,
                                   std::initializer_list<const char*> parents = {}) {
  model::Requirement out = testing::requirement(id, parents);
  out.statement = std::string("Statement of ") + id;
  out.verification.success_criteria = std::move(criteria);
  for (const Act& act : acts) {
    model::VerificationActivity activity;
    activity.id = act.id;
    activity.status = act.status;
    // The tests depend on a date being there, not on which one it is.
    if (act.executed) activity.executed_at = util::Date{2026, 1, 2};
    out.verification.activities.push_back(activity);
  }
  return out;
}

// "Status | id=state … | reason[ids] …"
std::string describe(const RequirementVerification& v) {
  // Both bars are written even when nothing follows them, so a requirement without activities or
  // reasons reads "Gap | |".
  std::string out(closure_status_name(v.status));
  out += " |";
  for (const auto& [id, state] : v.activities) {
    out += " " + id + "=" + std::string(activity_state_name(state.kind));
    // A manual state without a status prints "-", which keeps a blank status apart from one that
    // has text.
    if (state.kind == ActivityState::Kind::kManual) out += "(" + state.status.value_or("-") + ")";
  }
  out += " |";
  for (const SuspectReason& reason : v.suspect_reasons) {
    out += " " + std::string(suspect_reason_name(reason.kind)) + "[";
    for (std::size_t at = 0; at < reason.ids.size(); ++at) {
      out += (at ? "," : "") + reason.ids[at];
    }
    out += "]";
  }
  return out;
}

// Tests fill set_ first, then add links, records and reviews, then call statuses(). The first such
// call moves set_ away, so requirements added later are not judged; links_ and evidence_ can still
// change between calls.
class VerificationStatus : public ::testing::Test {
 protected:
  // Evidence that `activity` passed (or failed) against the requirement `owner` as it is now.
  void record(const char* activity, const char* owner, bool passed = true,
              bool unchanged_tests = false, bool current = true) {
    evidence::ActivityEvidence record;
    record.id = activity;
    record.requirement = model::RequirementId(owner);
    const auto& requirements = data().requirements;
    const auto found = requirements.find(model::RequirementId(owner));
    // The hash is taken at this moment, so the owner must be added in its final form before the
    // call. An owner that is not in the set, such as OTHER, gets the outdated hash even when
    // current is true.
    record.requirement_hash =
        current && found != requirements.end() ? found->second.compute_content_hash() : "v1:older";
    record.outcome = passed ? evidence::Outcome::kPassed : evidence::Outcome::kFailed;
    record.unchanged_tests = unchanged_tests;
    // One record is kept per activity, so a second call replaces the first along with any upstream
    // set on it.
    evidence_.activity_evidence.insert_or_assign(activity, record);
  }
  void review(const char* id) {
    evidence::Review review;
    review.requirement = model::RequirementId(id);
    // at() throws for an id not in the set, so add the requirement before reviewing it.
    review.requirement_hash = data().requirements.at(review.requirement).compute_content_hash();
    evidence_.reviews.insert_or_assign(review.requirement, review);
  }
  void link(const char* activity) {
    // Links are appended without a check for repeats, so a test can link one activity twice.
    scan::SourceLink link;
    link.activity = activity;
    link.path = "tests/t.py";
    link.line = 1;
    links_.push_back(link);
  }
  std::map<std::string, std::string> statuses() {
    std::map<std::string, std::string> out;
    // Happens once. Later calls judge the same validated set again, with whatever the evidence and
    // links hold by then.
    if (!validated_) validated_.emplace(std::move(set_));
    for (const auto& [id, verification] : verification_status(*validated_, links_, evidence_)) {
      out[id.str()] = describe(verification);
    }
    return out;
  }

  // The items as added so far, or as validated once statuses() has run.
  const repository::RequirementSetData& data() const {
    // The cast gives both branches one type, so the result refers to the stored set and no copy is
    // made.
    return validated_ ? static_cast<const repository::RequirementSetData&>(*validated_) : set_;
  }

  repository::RequirementSetData set_ = testing::empty_set();
  std::optional<repository::RequirementSet<repository::Validated>> validated_;
  evidence::Evidence evidence_;
  std::vector<scan::SourceLink> links_;
};

TEST_F(VerificationStatus, EachStateAndStatus) {
  // The ids name the situation under test. GAP-BLANK has criteria of white space, which count as
  // none. " Passed" is not trimmed into Passed and gives InProgress, while a status of two spaces
  // counts as no status and gives Planned.
  testing::add(set_,
               {
                   with_activities("GAP-NONE", "ok", {}),
                   with_activities("GAP-BLANK", " \t", {{"VA-GB"}}),
                   with_activities("PLANNED", "ok", {{"VA-P"}}),
                   with_activities("STARTED", "ok", {{"VA-S", std::nullopt, true}}),
                   with_activities("MANUAL-OK", "ok", {{"VA-M1", "Passed"}, {"VA-M2", "Waived"}}),
                   with_activities("MANUAL-ODD", "ok", {{"VA-M3", " Passed"}}),
                   with_activities("MANUAL-BLANK", "ok", {{"VA-M4", "  "}}),
                   with_activities("MANUAL-FAIL", "ok", {{"VA-M5", "Failed"}, {"VA-M6", "Passed"}}),
                   with_activities("FAILED-OLD", "ok", {{"VA-F"}}),
                   with_activities("MOVED", "ok", {{"VA-MV"}}),
                   with_activities("RETESTED", "ok", {{"VA-U"}}),
                   with_activities("REVIEWED", "ok", {{"VA-R"}}),
                   with_activities("PASSED", "ok", {{"VA-OK", "Failed"}}),
                   with_activities("GAP-MOVED", "", {{"VA-GM"}}),
                   with_activities("BOTH", "ok", {{"VA-B1"}, {"VA-B2"}}),
               });
  // A link makes the evidence count for an activity. VA-B2 is linked twice but reported once, and
  // VA-NOWHERE belongs to no requirement and leaves no trace.
  for (const char* activity : {"VA-GB", "VA-P", "VA-S", "VA-F", "VA-MV", "VA-U", "VA-R", "VA-OK",
                               "VA-GM", "VA-B1", "VA-B2", "VA-B2", "VA-NOWHERE"}) {
    link(activity);
  }
  // Without usable criteria a failure does not show in the status: the activity is failed, but the
  // requirement stays a Gap.
  record("VA-GB", "GAP-BLANK", false);
  // A failure against an older text remains a failure and gives no suspect reason; an outdated
  // hash casts doubt on passes.
  record("VA-F", "FAILED-OLD", false, false, false);
  // The hash is current for PASSED, but the activity now belongs to MOVED. A different owner
  // counts as a changed requirement.
  record("VA-MV", "PASSED");
  // Passed against the current text, yet suspect because the tests did not change. The next
  // activity is recorded alike, and its review clears the doubt.
  record("VA-U", "RETESTED", true, true);
  record("VA-R", "REVIEWED", true, true);
  review("REVIEWED");
  // The activity also has a hand-written "Failed", which the linked evidence overrides.
  record("VA-OK", "PASSED");
  // Suspect evidence shows through missing criteria, unlike the failure of GAP-BLANK, so this one
  // is Suspect and not Gap.
  record("VA-GM", "MOVED");
  // One failed and one suspect activity give Failed, but the suspect reason is still reported.
  record("VA-B1", "BOTH", false);
  record("VA-B2", "BOTH", true, false, false);
  record("VA-M1", "OTHER", false);  // not linked: the record is not consulted

  EXPECT_EQ(statuses(),
            (std::map<std::string, std::string>{
                {"BOTH", "Failed | VA-B1=failed VA-B2=suspect | requirement_changed[VA-B2]"},
                {"FAILED-OLD", "Failed | VA-F=failed |"},
                {"GAP-BLANK", "Gap | VA-GB=failed |"},
                {"GAP-MOVED", "Suspect | VA-GM=suspect | requirement_changed[VA-GM]"},
                {"GAP-NONE", "Gap | |"},
                {"MANUAL-BLANK", "Planned | VA-M4=manual(-) |"},
                {"MANUAL-FAIL", "Failed | VA-M5=manual(Failed) VA-M6=manual(Passed) |"},
                {"MANUAL-ODD", "InProgress | VA-M3=manual( Passed) |"},
                {"MANUAL-OK", "Verified | VA-M1=manual(Passed) VA-M2=manual(Waived) |"},
                {"MOVED", "Suspect | VA-MV=suspect | requirement_changed[VA-MV]"},
                {"PASSED", "Verified | VA-OK=passed |"},
                {"PLANNED", "Planned | VA-P=not_run |"},
                {"RETESTED", "Suspect | VA-U=suspect | tests_unchanged[VA-U]"},
                {"REVIEWED", "Verified | VA-R=passed |"},
                {"STARTED", "InProgress | VA-S=not_run |"},
            }));
}

TEST_F(VerificationStatus, ChangedParentMakesAVerifiedRequirementSuspectUntilReviewed) {
  testing::add(set_, {with_activities("CHILD", "ok", {{"VA-C"}}, {"PARENT"}),
                      with_activities("PARENT", "ok", {})});
  link("VA-C");
  record("VA-C", "CHILD");
  // Set after record(), which would replace the entry. The recorded parent hash differs from the
  // present one, so the requirement becomes suspect while the activity itself stays passed.
  evidence_.activity_evidence.at("VA-C").upstream = {{"PARENT", "v1:as-it-was"}};
  EXPECT_EQ(statuses().at("CHILD"), "Suspect | VA-C=passed | upstream_changed[PARENT]");

  review("CHILD");
  // The review carries the parent's present hash, which takes the place of the outdated one in the
  // evidence. The hash is read through data(), since set_ was moved away by the first statuses()
  // call.
  evidence_.reviews.at(model::RequirementId("CHILD")).upstream = {
      {"PARENT", data().requirements.at(model::RequirementId("PARENT")).compute_content_hash()}};
  EXPECT_EQ(statuses().at("CHILD"), "Verified | VA-C=passed |");
}

// A set judged in ranges on several threads, each range with its own hashes: every record is
// the one the requirement gets judged alone. Parents cross the ranges, and every kind of state
// and reason occurs.
TEST_F(VerificationStatus, TheWholeSetOnSeveralThreadsJudgesEachRequirementAsAlone) {
  constexpr int kCount = 2000;
  auto name = [](int n) { return "R-" + std::to_string(n); };
  for (int n = 0; n < kCount; ++n) {
    const std::string id = name(n);
    // Spreads parents over the whole set: 0 points to 3 and 1000 to 1003, while 500 points to
    // 1503. No item is its own parent, because 6n + 3 is odd and so never a multiple of 2000.
    const std::string parent = name((n * 7 + 3) % kCount);
    model::Requirement requirement =
        with_activities(id.c_str(), n % 9 == 0 ? std::nullopt : std::optional<std::string>("ok"),
                        {{"VA-" + id}, {"VB-" + id, n % 4 == 0 ? "Passed" : "Failed"}});
    if (n % 3 != 0) requirement.trace.parents = testing::ids({parent.c_str()});
    testing::add(set_, {std::move(requirement)});
  }
  for (int n = 0; n < kCount; ++n) {
    const std::string id = name(n);
    const std::string activity = "VA-" + id;
    if (n % 2 == 0) link(activity.c_str());
    // Different periods mix the cases: no record when n % 5 is 4, a failure at multiples of 7,
    // unchanged tests at 11 and an outdated hash at 13. For example, 22 gets a current pass with
    // unchanged tests.
    if (n % 5 != 4) record(activity.c_str(), id.c_str(), n % 7 != 0, n % 11 == 0, n % 13 != 0);
    // Repeats the n % 5 condition because at() throws for an activity without a record.
    if (n % 6 == 0 && n % 5 != 4) {
      evidence_.activity_evidence.at(activity).upstream = {
          {name((n * 7 + 3) % kCount), n % 12 == 0 ? "v1:as-it-was" : "v1:other"}};
    }
    // Multiples of 22 are even and divisible by 11, so reviews fall on linked activities whose
    // records, where present, have unchanged tests.
    if (n % 22 == 0) review(id.c_str());
  }
  // Must follow the loops above, since record and review read the hashes from set_ until this
  // point.
  validated_.emplace(std::move(set_));
  const auto all = verification_status(*validated_, links_, evidence_);
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kCount));
  std::set<std::string> seen;
  for (const auto& [id, verification] : all) {
    // An optional is compared with a plain value here, so a result of nullopt counts as a
    // mismatch.
    EXPECT_EQ(verification_status_of(*validated_, links_, evidence_, id), verification) << id;
    seen.insert(std::string(closure_status_name(verification.status)));
  }
  // Guards against a comparison that agrees merely because all items ended up with the same
  // status.
  for (const char* status : {"Verified", "Suspect", "Failed", "Gap"}) {
    EXPECT_TRUE(seen.contains(status)) << status;
  }
  EXPECT_EQ(verification_status_of(*validated_, links_, evidence_, model::RequirementId("R-X")),
            std::nullopt);
}

TEST(Satisfaction, ANeedIsSatisfiedOnceAnyRequirementListsIt) {
  repository::RequirementSetData set = testing::empty_set();
  for (const char* id : {"N-1", "N-2"}) {
    model::Need need;
    need.id = model::NeedId(id);
    set.needs.emplace(need.id, need);
  }
  // R-1 has no activities or criteria, yet N-2 counts as satisfied: being listed is enough,
  // whatever the verification status.
  model::Requirement gap = testing::requirement("R-1");
  gap.trace.satisfies = {model::NeedId("N-2"), model::NeedId("N-GONE")};
  testing::add(set, {gap});
  const auto closure = satisfaction_closure(testing::validated(std::move(set)));
  // The result has one entry per need in the set. N-GONE is listed by R-1 but is no such need, so
  // it gets none.
  EXPECT_EQ(closure, (std::map<model::NeedId, SatisfactionStatus>{
                         {model::NeedId("N-1"), SatisfactionStatus::kUnsatisfied},
                         {model::NeedId("N-2"), SatisfactionStatus::kSatisfied}}));
}

TEST(VerificationJson, PairsObjectsAndOmittedEmptyReasons) {
  RequirementVerification verification;
  verification.status = ClosureStatus::kInProgress;
  const ActivityState manual{ActivityState::Kind::kManual, std::nullopt};
  const ActivityState passed{ActivityState::Kind::kPassed, std::nullopt};
  // The same states are held in two shapes: activities is written as pairs of id and object,
  // activity_states as flat objects with an id key.
  verification.activities = {{"VA-1", manual}, {"VA-2", passed}};
  verification.activity_states = {{"VA-1", manual}, {"VA-2", passed}};
  util::JsonWriter plain(util::JsonStyle::kCompact);
  write_json(plain, verification);
  // A manual state writes its status even when null, and a passed one has no such key. With no
  // suspect reasons their key is left out altogether.
  EXPECT_EQ(
      *plain.finish(),
      "{\"status\":\"in_progress\",\"activities\":[[\"VA-1\",{\"state\":\"manual\","
      "\"status\":null}],[\"VA-2\",{\"state\":\"passed\"}]],\"activity_states\":[{\"id\":"
      "\"VA-1\",\"state\":\"manual\",\"status\":null},{\"id\":\"VA-2\",\"state\":\"passed\"}]}");

  verification.suspect_reasons = {{SuspectReason::Kind::kUpstreamChanged, {"N-1"}}};
  util::JsonWriter with_reason(util::JsonStyle::kCompact);
  write_json(with_reason, verification.suspect_reasons[0]);
  EXPECT_EQ(*with_reason.finish(), "{\"reason\":\"upstream_changed\",\"items\":[\"N-1\"]}");
}

}  // namespace
}  // namespace vell::analysis

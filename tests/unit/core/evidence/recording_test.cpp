/*
 * Checks how Evidence takes in test runs and reviews over time. Each test builds one or more
 * requirement sets, passes runs and a commit to apply, and looks at three things: the changes it
 * returns, the stored records and reviews, and the dirty flag. The flag stands for changes that
 * the returned list does not mention, so an empty list does not mean that nothing changed. An
 * Evidence carries its state from one call to the next, so the steps inside a test depend on their
 * order.
 */
#include <gtest/gtest.h>

#include "core/evidence/evidence_store.hpp"
#include "core/evidence/upstream.hpp"
#include "set_fixture.hpp"

namespace vell::evidence {
namespace {

using namespace testing;

// The defaults describe a passing run with nothing missing. The hash is the same on each call, so
// two runs with equal test names count as the same tests unless a hash is given.
ActivityRun run(std::vector<std::string> tests, bool failed = false,
                std::vector<std::string> missing = {},
                std::optional<std::string> hash = "hash-1") {
  ActivityRun r;
  r.tests = std::move(tests);
  r.any_failed = failed;
  r.missing = std::move(missing);
  r.tests_hash = std::move(hash);
  return r;
}

// Keeps the order of the list, so the expected texts check that as well. An empty string means
// that no change was reported; silent changes have to be looked up in dirty.
std::string describe_changes(const std::vector<EvidenceChange>& changes) {
  std::string out;
  for (const EvidenceChange& change : changes) {
    const char* kind = std::holds_alternative<Added>(change)     ? "added"
                       : std::holds_alternative<Updated>(change) ? "updated"
                                                                 : "removed";
    out += std::string(kind) + " " + change_activity(change) + "\n";
  }
  return out;
}

// Throws when the activity has no record. The result refers into evidence, so it shows later
// changes; copy it to compare an earlier state.
const ActivityEvidence& record_of(const Evidence& evidence, const std::string& activity) {
  return evidence.activity_evidence.at(activity);
}

// A pass with a missing test proves nothing yet, so VA-1 is not recorded, but one failure already
// settles VA-2. VA-3 ran no tests, and no requirement defines VA-9.
TEST(RecordingTest, RecordsOnlyRecordableRunsOfDefinedActivities) {
  const ValidatedSet set = make_set({requirement("R-1", "one", {}, {}, {"VA-1", "VA-2", "VA-3"}),
                                     requirement("R-2", "two", {}, {}, {"VA-4"}),
                                     requirement("R-3", "three", {}, {}, {"VA-4"})});
  Evidence evidence;
  const auto changes = evidence.apply(
      set,
      {{"VA-1", run({"t.py::a"}, false, {"b"})},
       {"VA-2", run({"t.py::a"}, true, {"b"})},
       {"VA-3", run({})},
       {"VA-4", run({"t.py::c"})},
       {"VA-9", run({"t.py::d"})}},
      "c1");
  EXPECT_EQ(describe_changes(changes), "added VA-2\nadded VA-4\n");
  EXPECT_EQ(record_of(evidence, "VA-2").outcome, Outcome::kFailed);
  // R-2 and R-3 both list VA-4, and the record goes to the later one.
  EXPECT_EQ(record_of(evidence, "VA-4").requirement, model::RequirementId("R-3"));
  EXPECT_EQ(record_of(evidence, "VA-4").commit, "c1");
  EXPECT_EQ(record_of(evidence, "VA-4").tests_hash, "hash-1");
  // Two records were added, yet dirty stays false because the returned list already names them.
  EXPECT_FALSE(evidence.dirty);
}

TEST(RecordingTest, RerunsKeepUpdateOrFlagTheRecord) {
  // The three sets differ in the requirement's wording alone, which is enough to change its hash
  // and leaves the activity where it was.
  const ValidatedSet v1 = make_set({requirement("R", "first wording", {}, {}, {"VA"})});
  const ValidatedSet v2 = make_set({requirement("R", "second wording", {}, {}, {"VA"})});
  const ValidatedSet v3 = make_set({requirement("R", "third wording", {}, {}, {"VA"})});
  Evidence evidence;
  ASSERT_EQ(describe_changes(evidence.apply(v1, {{"VA", run({"t::a"})}}, "c1")), "added VA\n");

  // The same tests again: nothing reported, the earlier commit stays.
  EXPECT_EQ(describe_changes(evidence.apply(v1, {{"VA", run({"t::a"})}}, "c2")), "");
  // The record keeps the commit at which these tests first passed, not the latest one.
  EXPECT_EQ(record_of(evidence, "VA").commit, "c1");
  EXPECT_FALSE(evidence.dirty);

  // A new test: updated, with the new commit.
  auto changes = evidence.apply(v1, {{"VA", run({"t::a", "t::b"})}}, "c3");
  ASSERT_EQ(describe_changes(changes), "updated VA\n");
  // The change carries the old record as well: one test before, while the stored record now has
  // two.
  EXPECT_EQ(std::get<Updated>(changes[0]).before.tests.size(), 1u);
  EXPECT_EQ(record_of(evidence, "VA").commit, "c3");

  // Reworded, same tests: verified by unchanged tests, and the review is void.
  ASSERT_TRUE(evidence.review(v1, model::RequirementId("R"), "2026-01-01", {}, {}));
  changes = evidence.apply(v2, {{"VA", run({"t::a", "t::b"})}}, "c4");
  ASSERT_EQ(describe_changes(changes), "updated VA\n");
  EXPECT_TRUE(record_of(evidence, "VA").unchanged_tests);
  EXPECT_TRUE(evidence.reviews.empty());

  // The flag survives a rerun with the same tests and goes when they change.
  EXPECT_EQ(describe_changes(evidence.apply(v2, {{"VA", run({"t::a", "t::b"})}}, "c5")), "");
  EXPECT_TRUE(record_of(evidence, "VA").unchanged_tests);
  // The test names are equal and only the hash differs. It is reported here because it ends the
  // unchanged_tests state; TestsHashAloneChangesSilently shows the same difference going
  // unreported when that flag is not set.
  changes = evidence.apply(v2, {{"VA", run({"t::a", "t::b"}, false, {}, "hash-2")}}, "c6");
  ASSERT_EQ(describe_changes(changes), "updated VA\n");
  EXPECT_FALSE(record_of(evidence, "VA").unchanged_tests);
  EXPECT_EQ(record_of(evidence, "VA").tests_hash, "hash-2");

  // Reworded and the tests changed too: not unchanged, and a review stays.
  ASSERT_TRUE(evidence.review(v2, model::RequirementId("R"), "2026-01-02", {}, {}));
  // Wording and tests hash change in one step. The tests were touched after all, so the flag stays
  // off, and the review made just before is kept, unlike in the step to v2.
  changes = evidence.apply(v3, {{"VA", run({"t::a", "t::b"}, false, {}, "hash-3")}}, "c7");
  ASSERT_EQ(describe_changes(changes), "updated VA\n");
  EXPECT_FALSE(record_of(evidence, "VA").unchanged_tests);
  EXPECT_EQ(evidence.reviews.size(), 1u);
}

// With names, outcome and wording unchanged, a new hash is stored without a reported change. Dirty
// is then the sole sign that there is something to save, and the record still names c1.
TEST(RecordingTest, TestsHashAloneChangesSilently) {
  const ValidatedSet set = make_set({requirement("R", "s", {}, {}, {"VA"})});
  Evidence evidence;
  (void)evidence.apply(set, {{"VA", run({"t::a"})}}, "c1");
  EXPECT_EQ(describe_changes(evidence.apply(set, {{"VA", run({"t::a"}, false, {}, "h9")}}, "c2")),
            "");
  EXPECT_TRUE(evidence.dirty);
  EXPECT_EQ(record_of(evidence, "VA").tests_hash, "h9");
  EXPECT_EQ(record_of(evidence, "VA").commit, "c1");
}

TEST(RecordingTest, AKeptRecordWithoutACommitTakesTheFirstCommit) {
  const ValidatedSet set = make_set({requirement("R", "s", {}, {}, {"VA-1", "VA-2"})});
  Evidence evidence;
  // Recording without a commit is allowed; the field simply stays empty until a later run brings
  // one.
  ASSERT_EQ(describe_changes(evidence.apply(set, {{"VA-1", run({"t::a"})}, {"VA-2", run({"t::b"})}},
                                            std::nullopt)),
            "added VA-1\nadded VA-2\n");
  EXPECT_FALSE(record_of(evidence, "VA-1").commit);

  // Still no commit: nothing to store.
  EXPECT_EQ(describe_changes(evidence.apply(set, {{"VA-1", run({"t::a"})}}, std::nullopt)), "");
  // Both the record and the run lack a commit, so the rerun leaves nothing new to store.
  EXPECT_FALSE(evidence.dirty);

  // The first commit goes into the records that ran, silently.
  EXPECT_EQ(describe_changes(evidence.apply(set, {{"VA-1", run({"t::a"})}}, "c1")), "");
  EXPECT_TRUE(evidence.dirty);
  EXPECT_EQ(record_of(evidence, "VA-1").commit, "c1");
  EXPECT_FALSE(record_of(evidence, "VA-2").commit) << "not run against c1";

  // Together with a refreshed tests hash.
  evidence.dirty = false;
  // The flag was put back to false by hand, so the check that follows sees what this call does and
  // not what the call with c1 left behind.
  EXPECT_EQ(describe_changes(evidence.apply(set, {{"VA-2", run({"t::b"}, false, {}, "h2")}}, "c2")),
            "");
  EXPECT_TRUE(evidence.dirty);
  EXPECT_EQ(record_of(evidence, "VA-2").commit, "c2");
  EXPECT_EQ(record_of(evidence, "VA-2").tests_hash, "h2");

  // A record that names a commit keeps it.
  evidence.dirty = false;
  // The missing commit is filled once. VA-1 already has c1, so c3 is ignored.
  EXPECT_EQ(describe_changes(evidence.apply(set, {{"VA-1", run({"t::a"})}}, "c3")), "");
  EXPECT_FALSE(evidence.dirty);
  EXPECT_EQ(record_of(evidence, "VA-1").commit, "c1");
}

TEST(RecordingTest, UpstreamSnapshotsAreKeptUntilTheRequirementChanges) {
  // Builds the child with the same wording and activity each time, so its own hash stays put while
  // the parent's text varies.
  const auto child = [](std::vector<std::string> parents) {
    return requirement("CHILD", "c", std::move(parents), {}, {"VA"});
  };
  const ValidatedSet before = make_set({child({"P"}), requirement("P", "parent")});
  const ValidatedSet parent_changed = make_set({child({"P"}), requirement("P", "parent 2")});
  Evidence evidence;
  (void)evidence.apply(before, {{"VA", run({"t::a"})}}, "c1");
  // A copy, not a reference: the comparisons below need the state from before the later calls.
  const UpstreamMap snapshot = record_of(evidence, "VA").upstream;
  ASSERT_EQ(snapshot.count("P"), 1u);

  // The parent's text changed but the child's did not, so the old snapshot stays. Replacing it
  // would erase the difference between the parent the tests were recorded against and the parent
  // as it is now.
  EXPECT_EQ(describe_changes(evidence.apply(parent_changed, {{"VA", run({"t::a"})}}, "c2")), "");
  EXPECT_EQ(record_of(evidence, "VA").upstream, snapshot);
  EXPECT_FALSE(evidence.dirty);

  // A record without a snapshot gets one silently.
  evidence.activity_evidence.at("VA").upstream.clear();
  // The snapshot was emptied by hand above. It is filled from the set of this call, so it holds
  // the hash of "parent 2" and not the one first recorded.
  EXPECT_EQ(describe_changes(evidence.apply(parent_changed, {{"VA", run({"t::a"})}}, "c3")), "");
  EXPECT_TRUE(evidence.dirty);
  EXPECT_EQ(record_of(evidence, "VA").upstream, upstream_hashes(parent_changed, model::RequirementId("CHILD")));
}

TEST(RecordingTest, MovedDeletedAndOrphanedRecords) {
  const ValidatedSet before = make_set({requirement("A", "a", {}, {}, {"VA-1", "VA-2"}),
                                        requirement("GONE", "g", {}, {}, {}),
                                        requirement("B", "b", {"A"})});
  Evidence evidence;
  (void)evidence.apply(before, {{"VA-1", run({"t::a"})}, {"VA-2", run({"t::b"})}}, "c1");
  // GONE has no activity, so its review is the one thing that can be dropped with it.
  ASSERT_TRUE(evidence.review(before, model::RequirementId("GONE"), "2026-01-01", {}, {}));
  // Set by hand so that the check after the move can show it being cleared.
  evidence.activity_evidence.at("VA-1").unchanged_tests = true;

  // VA-1 moves to B, VA-2 is deleted, GONE is removed.
  const ValidatedSet after = make_set({requirement("A", "a2", {}, {}, {}),
                                       requirement("B", "b", {"A"}, {}, {"VA-1"})});
  // Even without any run, apply compares what is stored with the set: VA-2 is no longer defined
  // and is removed.
  const std::vector<EvidenceChange> no_runs = evidence.apply(after, {}, "c2");
  EXPECT_EQ(describe_changes(no_runs), "removed VA-2\n");
  EXPECT_TRUE(evidence.dirty) << "the review of a removed requirement was dropped";
  EXPECT_TRUE(evidence.reviews.empty());
  // The move alone does not touch the record. It stays with A until VA-1 runs again.
  EXPECT_EQ(record_of(evidence, "VA-1").requirement, model::RequirementId("A"));

  // The run has the same tests as before; being defined by B now is what makes this an update.
  // Owner, flag and upstream snapshot are all taken anew.
  const auto changes = evidence.apply(after, {{"VA-1", run({"t::a"})}}, "c3");
  ASSERT_EQ(describe_changes(changes), "updated VA-1\n");
  const ActivityEvidence& moved = record_of(evidence, "VA-1");
  EXPECT_EQ(moved.requirement, model::RequirementId("B"));
  EXPECT_FALSE(moved.unchanged_tests);
  EXPECT_EQ(moved.upstream, upstream_hashes(after, model::RequirementId("B")));
}

TEST(RecordingTest, NothingIsRemovedWhileAnItemFileDidNotLoad) {
  const ValidatedSet complete = make_set({requirement("A", "a", {}, {}, {"VA-1"}),
                                          requirement("GONE", "g", {}, {}, {"VA-2"})});
  // Serves as the starting point for two separate copies below, so it must not be changed after
  // this setup.
  Evidence recorded;
  (void)recorded.apply(complete, {{"VA-1", run({"t::a"})}, {"VA-2", run({"t::b"})}}, "c1");
  ASSERT_TRUE(recorded.review(complete, model::RequirementId("GONE"), "2026-01-01", {}, {}));
  EXPECT_EQ(recorded.kept_unloaded, 0u);

  // GONE's file no longer loads: its record and its review may still be right.
  ValidatedSet partial = make_set({requirement("A", "a", {}, {}, {"VA-1"})});
  // One file that failed to load is enough to stop removal, since the set cannot tell a deleted
  // requirement from an unread one.
  partial.unloaded_files = 1;
  Evidence evidence = recorded;
  // Activities the set still defines are updated as usual; the protection covers removal alone.
  const auto changes = evidence.apply(partial, {{"VA-1", run({"t::a"}, true)}}, "c2");
  EXPECT_EQ(describe_changes(changes), "updated VA-1\n");
  // Counts the record of VA-2 and the review of GONE.
  EXPECT_EQ(evidence.kept_unloaded, 2u);
  // Keeping something is not a change, so there is nothing to save on its account.
  EXPECT_FALSE(evidence.dirty);
  EXPECT_EQ(evidence.activity_evidence.at("VA-2"), recorded.activity_evidence.at("VA-2"));
  EXPECT_EQ(evidence.reviews, recorded.reviews);

  ASSERT_TRUE(evidence.review(partial, model::RequirementId("A"), "2026-01-02", {}, {}));
  EXPECT_EQ(evidence.reviews.size(), 2u);
  // A review removes nothing, so it keeps nothing from removal: it counts nothing either.
  Evidence reviewed = recorded;
  ASSERT_TRUE(reviewed.review(partial, model::RequirementId("A"), "2026-01-02", {}, {}));
  EXPECT_EQ(reviewed.kept_unloaded, 0u);
  EXPECT_EQ(reviewed.reviews.size(), 2u);

  // Once every file loads, what the set does not define goes as before.
  partial.unloaded_files = 0;
  // The count is worked out anew by this call and falls back to 0. VA-2 is reported as removed,
  // while GONE's review goes silently and sets dirty.
  EXPECT_EQ(describe_changes(evidence.apply(partial, {}, "c3")), "removed VA-2\n");
  EXPECT_EQ(evidence.kept_unloaded, 0u);
  EXPECT_TRUE(evidence.dirty);
  // The one left is the review of A made above.
  EXPECT_EQ(evidence.reviews.size(), 1u);
}

// There is at most one review per requirement, and a new one replaces the old as a whole: the
// second call gives no commit, so c1 is gone rather than carried over.
TEST(RecordingTest, ReviewsReplaceEarlierOnes) {
  const ValidatedSet set = make_set({requirement("R", "s", {"P"}), requirement("P", "p")});
  Evidence evidence;
  // An unknown requirement gives an empty answer and stores nothing.
  EXPECT_FALSE(evidence.review(set, model::RequirementId("NOPE"), "2026-01-01", {}, {}));
  EXPECT_TRUE(evidence.reviews.empty());
  ASSERT_TRUE(evidence.review(set, model::RequirementId("R"), "2026-01-01", "c1", "first"));
  auto second = evidence.review(set, model::RequirementId("R"), "2026-01-02", std::nullopt, "again");
  ASSERT_TRUE(second);
  EXPECT_EQ(evidence.reviews.size(), 1u);
  EXPECT_EQ(evidence.reviews.at(model::RequirementId("R")), *second);
  EXPECT_EQ(second->date, "2026-01-02");
  EXPECT_FALSE(second->commit);
  // The hashes are taken from the set at the time of the review, for the requirement itself and
  // for its parent P.
  EXPECT_EQ(second->requirement_hash, hash_of(set, "R"));
  EXPECT_EQ(second->upstream, (UpstreamMap{{"P", hash_of(set, "P")}}));
  // The caller gets the new review back, so dirty is not used for it.
  EXPECT_FALSE(evidence.dirty);
}

// An added or removed change writes the record's fields beside kind, while an update nests two
// whole records under before and after. An empty tests list and an absent commit are still
// written, as [] and null.
TEST(RecordingTest, ChangesInJson) {
  ActivityEvidence before;
  before.id = "VA";
  before.requirement = model::RequirementId("R");
  before.requirement_hash = "h";
  // Copied before the outcome and the commit are set, so the two records differ in exactly those
  // fields.
  ActivityEvidence after = before;
  after.outcome = Outcome::kFailed;
  after.commit = "c";
  util::JsonWriter out(util::JsonStyle::kCompact);
  // The array joins the three changes into one document, so a single comparison covers them all.
  out.begin_array();
  write_json(out, EvidenceChange{Added{before}});
  write_json(out, EvidenceChange{Updated{before, after}});
  write_json(out, EvidenceChange{Removed{after}});
  out.end_array();
  EXPECT_EQ(*out.finish(),
            R"([{"kind":"added","id":"VA","requirement":"R","requirement_hash":"h","outcome":"passed","tests":[],"commit":null},)"
            R"({"kind":"updated","before":{"id":"VA","requirement":"R","requirement_hash":"h","outcome":"passed","tests":[],"commit":null},)"
            R"("after":{"id":"VA","requirement":"R","requirement_hash":"h","outcome":"failed","tests":[],"commit":"c"}},)"
            R"({"kind":"removed","id":"VA","requirement":"R","requirement_hash":"h","outcome":"failed","tests":[],"commit":"c"}])");
}

}  // namespace
}  // namespace vell::evidence

// Change impact: how items changed, which requirements sit downstream of a change, which
// activities must run again and whether their evidence already covers the change.

#include "core/analysis/impact.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/evidence/match_results.hpp"
#include "set_fixture.hpp"
#include "unit/core/git/test_repo.hpp"

namespace vell::analysis {
namespace {

// Writes changes as "id:kind" joined by spaces, in the order given, so that comparing strings also
// checks the order.
std::string describe(const std::vector<ItemChange>& changes) {
  std::string out;
  for (const ItemChange& change : changes) {
    out +=
        (out.empty() ? "" : " ") + change.id + ":" + std::string(change_kind_name(change.change));
  }
  return out;
}

// Writes an entry as its id followed by its sources, such as "D<A,GONE,N>". The order of entries
// and of sources is kept, so both are part of what the tests expect.
std::string describe(const std::vector<Downstream>& downstream) {
  std::string out;
  for (const Downstream& entry : downstream) {
    out += (out.empty() ? "" : " ") + entry.id + "<";
    for (std::size_t at = 0; at < entry.via.size(); ++at) out += (at ? "," : "") + entry.via[at];
    out += ">";
  }
  return out;
}

model::Requirement req(const char* id, const char* statement) {
  model::Requirement out = testing::requirement(id);
  out.statement = statement;
  return out;
}

// The base is keyed by plain strings and the current set by RequirementId, as compare_requirements
// takes them. KEEP is equal on both sides and must not be listed. A new title is cosmetic, a new
// statement semantic, and the result comes sorted by id.
TEST(CompareItems, KindsFromHashesAndRenderings) {
  std::map<std::string, model::Requirement> base;
  std::map<model::RequirementId, model::Requirement> now;
  for (const char* id : {"KEEP", "TITLE", "WORDING", "GONE"}) base.emplace(id, req(id, "s"));
  for (const char* id : {"KEEP", "TITLE", "WORDING", "NEW"})
    now.emplace(model::RequirementId(id), req(id, "s"));
  now.at(model::RequirementId("TITLE")).title = "Renamed";
  now.at(model::RequirementId("WORDING")).statement = "t";
  EXPECT_EQ(describe(compare_requirements(base, now)),
            "GONE:removed NEW:added TITLE:cosmetic WORDING:semantic");
}

// Requirement B lists A as parent, C depends on B.
std::map<model::RequirementId, model::Requirement> chain() {
  std::map<model::RequirementId, model::Requirement> out;
  model::Requirement b = testing::requirement("B", {"A"});
  model::Requirement c = testing::requirement("C");
  c.trace.depends_on = testing::ids({"B"});
  // GONE is not an item in this map, so D can be reached from a removed requirement.
  model::Requirement d = testing::requirement("D", {"A", "GONE"});
  d.trace.satisfies = {model::NeedId("N")};
  // E is tied to A only by related and conflicts_with. These links must not carry a change, so E
  // appears in no expected result.
  model::Requirement e = testing::requirement("E");
  e.trace.related = testing::ids({"A"});
  e.trace.conflicts_with = testing::ids({"A"});
  for (auto* r : {&b, &c, &d, &e}) out.emplace(r->id, *r);
  // A names C as its parent, which closes the loop A, B, C, A. The walk has to remember where it
  // has been or it would not end.
  out.emplace(model::RequirementId("A"), testing::requirement("A", {"C"}));  // a loop round A
  return out;
}

// The names in angle brackets are the changes a walk began from, not the nearest link: C is
// reached through B but reads "C<A>". In the second case B has changed itself, so it is not
// reported, yet the walk still passes through it to C. An added or cosmetic change starts no walk.
// A removed one does, and D collects several sources, a need among them, in one entry.
TEST(Downstream, WalksDependentsAndReportsOnlyUnchangedOnes) {
  const auto requirements = chain();
  using K = ChangeKind;
  struct Case {
    std::vector<ItemChange> requirements, needs;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{{"A", K::kSemantic}}, {}, "B<A> C<A> D<A>"},
      {{{"A", K::kSemantic}, {"B", K::kCosmetic}}, {}, "C<A> D<A>"},
      {{{"A", K::kAdded}, {"B", K::kCosmetic}}, {}, ""},
      {{{"GONE", K::kRemoved}}, {}, "D<GONE>"},
      {{{"A", K::kSemantic}, {"GONE", K::kRemoved}},
       {{"N", K::kSemantic}},
       "B<A> C<A> D<A,GONE,N>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(downstream_of(requirements, c.requirements, c.needs)), c.expected)
        << describe(c.requirements);
  }
}

// Each requirement has the one before it as parent, so a change to R0 reaches the other 99,999. A
// walk that called itself once per link could run out of stack at this depth.
TEST(Downstream, LongChainsNeedNoRecursion) {
  std::map<model::RequirementId, model::Requirement> requirements;
  constexpr int kChain = 100000;
  for (int n = 0; n < kChain; ++n) {
    model::Requirement r;
    r.id = model::RequirementId("R" + std::to_string(n));
    if (n > 0) r.trace.parents = {model::RequirementId("R" + std::to_string(n - 1))};
    requirements.emplace(r.id, r);
  }
  EXPECT_EQ(downstream_of(requirements, {{"R0", ChangeKind::kSemantic}}, {}).size(),
            static_cast<std::size_t>(kChain - 1));
}

// Holds one requirement, R, with three activities, plus the links and evidence a test adds for
// them. Tests call link and passed to set the scene, then run to get the answer as text. The same
// set, links and evidence serve repeated runs, so later steps in a test build on earlier ones.
class Reverification : public ::testing::Test {
 protected:
  void SetUp() override {
    model::Requirement r = req("R", "wording");
    for (const char* id : {"VA-1", "VA-2", "VA-3"}) {
      model::VerificationActivity activity;
      activity.id = id;
      r.verification.activities.push_back(activity);
    }
    testing::add(set_, {r});
    // Taken from the same r that went into the set, after its activities were added, so evidence
    // made by passed matches the current requirement.
    hash_ = r.compute_content_hash();
  }
  // Adds a link from an activity to a place in a source file. With a null test the link gets no
  // test name, test line or source hash, and such a link is printed with "?" in place of the name.
  // The returned reference points into links_, so a later call to link can leave it dangling.
  scan::SourceLink& link(const char* activity, const char* path, std::size_t line, const char* test,
                         const char* source_hash = "0123456789abcdef") {
    scan::SourceLink link;
    link.activity = activity;
    link.path = path;
    link.line = line;
    if (test) {
      link.test_name = test;
      link.test_line = line + 1;
      link.source_hash = source_hash;
    }
    links_.push_back(link);
    return links_.back();
  }
  // Records evidence for an activity with R's current hash. Calling it again replaces the whole
  // record, so fields set through the earlier reference are lost. The caller changes the returned
  // record in place to set up a special case.
  evidence::ActivityEvidence& passed(const char* activity) {
    evidence::ActivityEvidence record;
    record.id = activity;
    record.requirement = model::RequirementId("R");
    record.requirement_hash = hash_;
    return evidence_.activity_evidence.insert_or_assign(activity, record).first->second;
  }
  // Prints one line per activity: its id, the reasons in square brackets, the tests in braces,
  // then done or open. An empty string means there is nothing to run again.
  std::string run(const std::vector<ItemChange>& requirement_changes,
                  const std::vector<std::string>& changed_files) const {
    std::string out;
    for (const Reverify& entry :
         activities_to_reverify(set_, requirement_changes, links_, evidence_, changed_files)) {
      out += entry.requirement + "/" + entry.activity + " [";
      for (const ReverifyReason& reason : entry.reasons) {
        out += reason.kind == ReverifyReason::Kind::kRequirementChanged
                   ? " requirement"
                   : " test:" + reason.path.string();
      }
      out += " ] {";
      for (const std::string& test : entry.tests) out += " " + test;
      out += std::string(" } ") + (entry.done ? "done" : "open") + "\n";
    }
    return out;
  }

  repository::RequirementSetData set_ = testing::empty_set();
  std::string hash_;
  // Kept in the order of the link calls; a test picks an entry by its index.
  std::vector<scan::SourceLink> links_;
  evidence::Evidence evidence_;
};

// VA-1 has four links in three files, two of them in tests/a.py, which must still give a single
// reason. VA-2 has evidence with a wrong tests hash, and VA-3 has neither links nor evidence.
TEST_F(Reverification, ReasonsTestsAndTheDoneRules) {
  link("VA-1", "tests/a.py", 3, "test_one");
  link("VA-1", "tests/a.py", 9, "test_two");
  link("VA-1", "tests/a/b.py", 1, "test_sub");
  link("VA-1", "tests/a.b.py", 1, nullptr);
  link("VA-2", "tests/c.py", 4, "test_c");
  passed("VA-1");
  passed("VA-2").tests_hash = "stale";
  // These are in plain text order, where "." sorts before "/". The reasons come out by path
  // component instead, so the folder "a" precedes "a.b.py". tests/c.py is not listed, which keeps
  // VA-2 out of the first result.
  const std::vector<std::string> files = {"tests/a.b.py", "tests/a.py", "tests/a/b.py"};

  // Tests in changed files only, one reason per file in component order; evidence without a
  // tests hash covers them.
  EXPECT_EQ(run({}, files),
            "R/VA-1 [ test:tests/a/b.py test:tests/a.b.py test:tests/a.py ] { tests/a.py:3 "
            "test_one tests/a.py:9 test_two tests/a/b.py:1 test_sub tests/a.b.py:1 ? } done\n");

  // A changed wording lists every activity; unrecorded or mismatched evidence is not done.
  EXPECT_EQ(run({{"R", ChangeKind::kSemantic}}, {}),
            "R/VA-1 [ requirement ] { tests/a.py:3 test_one tests/a.py:9 test_two tests/a/b.py:1 "
            "test_sub tests/a.b.py:1 ? } done\n"
            "R/VA-2 [ requirement ] { tests/c.py:4 test_c } open\n"
            "R/VA-3 [ requirement ] { } open\n");
  // A cosmetic change to R asks for no activity to be run again.
  EXPECT_EQ(run({{"R", ChangeKind::kCosmetic}}, {}), "");

  // This replaces the record that counted as done above. With unchanged_tests set, the same links
  // and requirement hash no longer suffice, and VA-1 turns open.
  passed("VA-1").unchanged_tests = true;
  // Index 4 is the fifth link added, VA-2's only one. Its combined hash replaces "stale", so VA-2
  // goes from open to done.
  passed("VA-2").tests_hash = evidence::combined_hash({&links_[4]});
  // An added requirement also calls for its activities, although downstream_of starts no walk from
  // one.
  const std::string rules = run({{"R", ChangeKind::kAdded}}, {});
  EXPECT_NE(rules.find("tests/a.b.py:1 ? } open\n"), std::string::npos) << rules;
  EXPECT_NE(rules.find("tests/c.py:4 test_c } done\n"), std::string::npos) << rules;
}

// The whole analysis over a real history: the base is read through the git layer.
TEST(ImpactOverHistory, ComparesTheWorkingTreeWithTheBase) {
  git::testing::TestRepo repo;
  repo.write(".vell/config.toml", repository::testing::minimal_config());
  // Builds a requirement file. The extra text goes last, after the verification table, so it has
  // to open a table of its own, as "[trace]" does below.
  auto file = [](const char* id, const char* statement, const char* extra = "") {
    return std::string("id = \"") + id +
           "\"\ntitle = \"T\"\ncategory = \"SYS\"\ntype = \"Functional\"\n"
           "state = \"Draft\"\npriority = \"Medium\"\nstatement = \"" +
           statement +
           "\"\n\n[verification]\nmethod = \"Test\"\nlevel = \"System\"\n"
           "phase = \"Development\"\n" +
           extra;
  };
  repo.write(".vell/requirements/REQ-SYS-0001.toml", file("REQ-SYS-0001", "One."));
  repo.write(".vell/requirements/REQ-SYS-0002.toml", file("REQ-SYS-0002", "Two."));
  repo.write(".vell/requirements/REQ-SYS-0003.toml",
             file("REQ-SYS-0003", "Three.", "\n[trace]\nparents = [\"REQ-SYS-0002\"]\n"));
  repo.commit("base");
  // The tag names the base, so the edits below are differences in the working tree that are never
  // committed.
  repo.git({"tag", "start"});
  // A comment only; a changed statement.
  repo.write(".vell/requirements/REQ-SYS-0001.toml", "# note\n" + file("REQ-SYS-0001", "One."));
  repo.write(".vell/requirements/REQ-SYS-0002.toml", file("REQ-SYS-0002", "Two, reworded."));

  // Loaded after the edits, so the set holds the new wording while the tag still gives the old
  // one.
  const auto validated = testing::validated(testing::load(repo.dir()));
  const evidence::Evidence evidence;
  auto result = impact(validated, "start", {}, evidence, {});
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_EQ(result->base, "start");
  // REQ-SYS-0001 is absent although its file differs: a TOML comment does not alter the item read
  // from it.
  EXPECT_EQ(describe(result->requirements), "REQ-SYS-0002:semantic");
  EXPECT_EQ(describe(result->needs), "");
  EXPECT_EQ(describe(result->downstream), "REQ-SYS-0003<REQ-SYS-0002>");
  // The files define no activities, so even the reworded requirement leaves nothing to run again.
  EXPECT_TRUE(result->reverify.empty());

  EXPECT_FALSE(impact(validated, "no-such-revision", {}, evidence, {}).has_value());
  // A revision that looks like a git option has to be refused, not passed on as one. The next
  // check makes sure that no file named x was written in the repository.
  EXPECT_FALSE(impact(validated, "--output=x", {}, evidence, {}).has_value());
  EXPECT_FALSE(std::filesystem::exists(repo.dir() / "x"));
}

// Files the working tree holds unchanged are taken from the loaded set instead of history; the
// changes must still be those of reading every file at the base. The set and the base disagree
// about some unchanged files: the loader keeps the first of two files with one id where the
// base keeps the last, and it follows a link the base holds as a blob.
TEST(ImpactOverHistory, UnchangedFilesGiveWhatAFullReadOfTheBaseGives) {
  git::testing::TestRepo repo;
  repo.write(".vell/config.toml", repository::testing::minimal_config());
  auto file = [](const char* id, const char* statement, const char* extra = "") {
    return std::string("id = \"") + id +
           "\"\ntitle = \"T\"\ncategory = \"SYS\"\ntype = \"Functional\"\n"
           "state = \"Draft\"\npriority = \"Medium\"\nstatement = \"" +
           statement +
           "\"\n\n[verification]\nmethod = \"Test\"\nlevel = \"System\"\n"
           "phase = \"Development\"\n" +
           extra;
  };
  auto need = [](const char* id, const char* title) {
    return std::string("id = \"") + id + "\"\ntitle = \"" + title +
           "\"\nstate = \"Draft\"\nstakeholders = []\nstatement = \"Needed.\"\n";
  };
  const std::string requirements = ".vell/requirements/";
  repo.write(requirements + "REQ-SYS-0001.toml", file("REQ-SYS-0001", "One."));
  // Read after the top-level files, so the base's REQ-SYS-0001 says "Copy.".
  repo.write(requirements + "sub/copy.toml", file("REQ-SYS-0001", "Copy."));
  repo.write(requirements + "REQ-SYS-0002.toml", file("REQ-SYS-0002", "Two."));
  repo.write(requirements + "sub/REQ-SYS-0003.toml", file("REQ-SYS-0003", "Three."));
  repo.write(requirements + "REQ-SYS-0004.toml", file("REQ-SYS-0004", "Four."));
  // This does not parse, so the base has no item from it. Once mended below, its REQ-SYS-0005
  // counts as added, not changed.
  repo.write(requirements + "broken.toml", "id = [");
  // The byte FF is not valid UTF-8. The file stays as it is in both states, so it must not show up
  // as a change.
  repo.write(requirements + "bytes.toml", file("REQ-SYS-0006", "Bad \xff byte."));
  // The file name differs from the id inside. Its parent is REQ-SYS-0001, the id with two files,
  // so it shows whether that difference is carried downstream.
  repo.write(requirements + "misnamed.toml",
             file("REQ-SYS-0007", "Seven.", "\n[trace]\nparents = [\"REQ-SYS-0001\"]\n"));
  // Git stores a link as a blob holding the target's path, here the text "REQ-SYS-0004.toml",
  // which is not a valid requirement file. Neither that nor the followed link may produce a change
  // for REQ-SYS-0004.
  std::filesystem::create_symlink("REQ-SYS-0004.toml",
                                  repo.dir() / ".vell/requirements/zz-link.toml");
  repo.write(".vell/needs/NEED-0001.toml", need("NEED-0001", "Kept"));
  repo.write(".vell/needs/NEED-0002.toml", need("NEED-0002", "Retitled"));
  repo.write(".vell/needs/NEED-0003.toml", need("NEED-0003", "Dropped"));
  repo.commit("base");
  repo.git({"tag", "start"});

  // Moved to another folder unchanged; mended; new; reworded; a need retitled and one removed.
  repo.remove(requirements + "sub/REQ-SYS-0003.toml");
  // Same id and content under a new path. Items are matched by id, so the move is no change.
  repo.write(requirements + "REQ-SYS-0003.toml", file("REQ-SYS-0003", "Three."));
  repo.write(requirements + "broken.toml", file("REQ-SYS-0005", "Five."));
  repo.write(requirements + "REQ-SYS-0008.toml", file("REQ-SYS-0008", "Eight."));
  repo.write(requirements + "REQ-SYS-0002.toml", "# note\n" + file("REQ-SYS-0002", "Two!"));
  repo.write(".vell/needs/NEED-0002.toml", need("NEED-0002", "Retitled again"));
  repo.remove(".vell/needs/NEED-0003.toml");

  const auto set = testing::validated(testing::load(repo.dir()));
  const evidence::Evidence evidence;
  auto result = impact(set, "start", {}, evidence, {});
  ASSERT_TRUE(result.has_value()) << result.error().message();

  // Reads the base in full through the git layer, to give an expected result that does not depend
  // on the shortcut for unchanged files.
  auto base_requirements = set.git.requirements_at_ref("start", set.requirements_dir);
  auto base_needs = set.git.needs_at_ref("start", set.needs_dir);
  ASSERT_TRUE(base_requirements.has_value() && base_needs.has_value());
  std::map<std::string, model::Requirement> requirements_by_id;
  // Assigning lets the last item with an id win, as the base does. Keeping the first would leave
  // "One." for REQ-SYS-0001, equal to the loaded set, and its change would be missing from the
  // expected list.
  for (auto& item : *base_requirements) requirements_by_id.insert_or_assign(item.id.str(), item);
  std::map<std::string, model::Need> needs_by_id;
  for (auto& item : *base_needs) needs_by_id.insert_or_assign(item.id.str(), item);
  EXPECT_EQ(result->requirements, compare_requirements(requirements_by_id, set.requirements));
  EXPECT_EQ(result->needs, compare_needs(needs_by_id, set.needs));
  // The fixed text guards against both sides of the comparison above being wrong in the same way.
  // REQ-SYS-0001 is semantic though neither of its files was touched: the base ends with "Copy."
  // and the loaded set has "One.".
  EXPECT_EQ(describe(result->requirements),
            "REQ-SYS-0001:semantic REQ-SYS-0002:semantic REQ-SYS-0005:added REQ-SYS-0008:added");
  EXPECT_EQ(describe(result->needs), "NEED-0002:cosmetic NEED-0003:removed");
  // REQ-SYS-0007 itself is unchanged, but its parent REQ-SYS-0001 counts as changed.
  EXPECT_EQ(describe(result->downstream), "REQ-SYS-0007<REQ-SYS-0001>");
}

}  // namespace
}  // namespace vell::analysis

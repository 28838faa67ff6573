/*
 * Runs the skill installer against a temporary folder and checks both the reported actions and
 * what is on disk. Copying compares the embedded files with the files present and with the hashes
 * in a manifest, which tells text that was installed from text the user edited. A second folder
 * can hold links into the first, and marked blocks are written into the agents' instruction files.
 * The last tests format hand-made reports without touching the disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "cli/skills/builtin.hpp"
#include "cli/skills/copy_skills.hpp"
#include "cli/skills/instructions.hpp"
#include "cli/skills/manifest.hpp"
#include "cli/skills/report.hpp"
#include "support/scratch_dir.hpp"
#include "unit/cli/golden.hpp"

namespace vell::cli::skills {
namespace {
namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so a test starts with its own scratch folder and
// cannot see files from another. Paths given to the helpers are relative to that folder.
class SkillsDirTest : public ::testing::Test {
 protected:
  std::string read(const fs::path& relative) const {
    return test_support::read_text(root_ / relative);
  }
  void write(const fs::path& relative, const std::string& text) const {
    test_support::write_text(root_ / relative, text);
  }
  // With no `link` the files are copied into `folder`; with one, skills become links into that
  // other folder. A failure is recorded but does not stop the test, so a test that expects an
  // error calls copy_skills itself.
  std::vector<Written> copy(const fs::path& folder, std::optional<fs::path> link, bool force,
                            bool dry_run = false) const {
    std::vector<Written> written;
    auto result = copy_skills(root_, folder, link, force, dry_run, written);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message());
    return written;
  }
  // Must stay declared before `root_`, which is initialised from it, as members are initialised in
  // order of declaration.
  const test_support::ScratchDir scratch_{"vell-skills-"};
  const fs::path root_ = scratch_.path();
};

std::vector<Action> actions_of(const std::vector<Written>& written) {
  std::vector<Action> actions;
  for (const auto& w : written) actions.push_back(w.action);
  return actions;
}

// The entries come in the order of builtin_files(), while the manifest is sorted by path, so
// `requirements-review` is first there although it is the last skill in the table. Manifest keys
// are relative to the skills folder, not to the root.
TEST_F(SkillsDirTest, FreshInstallWritesEverythingAndSortedManifest) {
  const auto written = copy(".agents/skills", std::nullopt, false);
  ASSERT_EQ(written.size(), 8u);
  for (std::size_t i = 0; i < written.size(); ++i) {
    const Embedded& file = builtin_files()[i];
    EXPECT_EQ(written[i].path, fs::path(".agents/skills") / std::string(file.path));
    EXPECT_EQ(written[i].action, Action::kCreated);
    EXPECT_EQ(read(written[i].path), file.contents);
  }
  const Manifest manifest = read_manifest(root_ / ".agents/skills");
  ASSERT_EQ(manifest.size(), 8u);
  EXPECT_EQ(manifest.at("to-requirements/SKILL.md"), sha256(to_requirements_skill()));
  EXPECT_EQ(read(".agents/skills/.vell-skills.json"), manifest_text(manifest));
  EXPECT_TRUE(manifest_text(manifest).starts_with("{\n  \"requirements-review/SKILL.md\": \""));
}

TEST_F(SkillsDirTest, RerunChangesNothing) {
  copy(".agents/skills", std::nullopt, false);
  // Comparing text could not show a needless rewrite, since the same manifest would be written
  // again; the write time can.
  const auto before = fs::last_write_time(root_ / ".agents/skills/.vell-skills.json");
  const auto written = copy(".agents/skills", std::nullopt, false);
  EXPECT_EQ(actions_of(written), std::vector<Action>(8, Action::kUnchanged));
  EXPECT_EQ(fs::last_write_time(root_ / ".agents/skills/.vell-skills.json"), before);
}

// Without force, a file that differs from both the embedded text and the recorded hash belongs to
// the user and is left as it is.
TEST_F(SkillsDirTest, EditedFileIsKeptUnlessForced) {
  copy(".agents/skills", std::nullopt, false);
  const fs::path edited = ".agents/skills/vell-verification/SKILL.md";
  const std::string installed_hash =
      read_manifest(root_ / ".agents/skills").at("vell-verification/SKILL.md");
  write(edited, "my own notes\n");

  const auto kept = copy(".agents/skills", std::nullopt, false);
  // Index 2 is the first file of the second skill, as each skill before it takes two entries.
  EXPECT_EQ(kept[2].action, Action::kSkippedModified);
  EXPECT_EQ(read(edited), "my own notes\n");
  // The manifest must keep the hash of what was installed. If it took the hash of the user's text,
  // the next run would see that text as installed and overwrite it.
  EXPECT_EQ(read_manifest(root_ / ".agents/skills").at("vell-verification/SKILL.md"),
            installed_hash);

  const auto forced = copy(".agents/skills", std::nullopt, true);
  EXPECT_EQ(forced[2].action, Action::kUpdated);
  EXPECT_EQ(read(edited), vell_verification_skill());
}

// The file differs from the embedded text, but its hash equals the recorded one, so the user has
// not changed it and it may be replaced without force.
TEST_F(SkillsDirTest, FileStillHoldingWhatWasInstalledIsUpdated) {
  // An older built-in text, recorded in the manifest as installed.
  const std::string older = "older text\n";
  write(".agents/skills/to-requirements/SKILL.md", older);
  write(".agents/skills/.vell-skills.json",
        "{\"to-requirements/SKILL.md\": \"" + sha256(older) + "\"}\n");
  const auto written = copy(".agents/skills", std::nullopt, false);
  EXPECT_EQ(written[4].action, Action::kUpdated);
  EXPECT_EQ(read(".agents/skills/to-requirements/SKILL.md"), to_requirements_skill());
}

// Files identical to the embedded ones need no manifest to be recognised. Their hashes are
// recorded again, so a later update can still tell them from edited files.
TEST_F(SkillsDirTest, DeletedManifestIsWrittenAgainFromIdenticalFiles) {
  copy(".agents/skills", std::nullopt, false);
  fs::remove(root_ / ".agents/skills/.vell-skills.json");
  const auto written = copy(".agents/skills", std::nullopt, false);
  EXPECT_EQ(actions_of(written), std::vector<Action>(8, Action::kUnchanged));
  EXPECT_EQ(read_manifest(root_ / ".agents/skills").size(), 8u);
}

// Linking reports one entry per skill, not per file, hence 4 instead of 8. The folder of links
// gets no manifest of its own, since no files are copied into it.
TEST_F(SkillsDirTest, LinksIntoSharedFolderAndRecognisesThemLater) {
  copy(".agents/skills", std::nullopt, false);
  const auto linked = copy(".claude/skills", fs::path(".agents/skills"), false);
  ASSERT_EQ(linked.size(), 4u);
  EXPECT_EQ(linked[0].action, Action::kLinked);
  EXPECT_EQ(linked[0].path, fs::path(".claude/skills/vell-requirements"));
  // The target is relative to the folder that holds the link: two steps up from `.claude/skills`
  // reach the root, then the path leads down into `.agents/skills`. This keeps the links valid
  // when the whole repository is moved.
  EXPECT_EQ(linked[0].link_target, fs::path("../../.agents/skills/vell-requirements"));
  EXPECT_EQ(fs::read_symlink(root_ / ".claude/skills/vell-requirements"),
            fs::path("../../.agents/skills/vell-requirements"));
  EXPECT_EQ(read(".claude/skills/vell-requirements/SKILL.md"), vell_requirements_skill());
  EXPECT_FALSE(fs::exists(root_ / ".claude/skills/.vell-skills.json"));

  const auto again = copy(".claude/skills", fs::path(".agents/skills"), false);
  EXPECT_EQ(actions_of(again), std::vector<Action>(4, Action::kUnchanged));
  // The target is reported for links that were already there as well, not just for new ones.
  EXPECT_EQ(again[3].link_target, fs::path("../../.agents/skills/requirements-review"));
}

// The target folder does not exist here, so a check that follows the link would find nothing. The
// text stored in the link decides whether it is the expected one.
TEST_F(SkillsDirTest, DanglingLinkWithExpectedTextIsUnchanged) {
  fs::create_directories(root_ / ".claude/skills");
  fs::create_directory_symlink("../../.agents/skills/vell-requirements",
                               root_ / ".claude/skills/vell-requirements");
  const auto written = copy(".claude/skills", fs::path(".agents/skills"), false);
  EXPECT_EQ(written[0].action, Action::kUnchanged);
  EXPECT_EQ(written[1].action, Action::kLinked);
}

// A folder that is already there is not replaced by a link. Its SKILL.md matches and is unchanged,
// the missing metadata file is created, and the other three skills are linked, which makes 2 + 3 =
// 5 entries.
TEST_F(SkillsDirTest, RealFolderStaysAFolder) {
  write(".claude/skills/vell-requirements/SKILL.md", std::string(vell_requirements_skill()));
  const auto written = copy(".claude/skills", fs::path(".agents/skills"), false);
  // The real folder gets its two files compared and written; the other three skills are links.
  ASSERT_EQ(written.size(), 5u);
  EXPECT_EQ(written[0].action, Action::kUnchanged);
  EXPECT_EQ(written[1].action, Action::kCreated);
  EXPECT_FALSE(written[1].link_target.has_value());
  EXPECT_FALSE(fs::is_symlink(root_ / ".claude/skills/vell-requirements"));
  EXPECT_EQ(written[2].action, Action::kLinked);
}

// The actions are the same as in a real run. The links are reported although the folder they would
// point into was not created by the first dry run.
TEST_F(SkillsDirTest, DryRunWritesNothing) {
  const auto files = copy(".agents/skills", std::nullopt, false, true);
  EXPECT_EQ(actions_of(files), std::vector<Action>(8, Action::kCreated));
  const auto links = copy(".claude/skills", fs::path(".agents/skills"), false, true);
  EXPECT_EQ(actions_of(links), std::vector<Action>(4, Action::kLinked));
  EXPECT_TRUE(fs::is_empty(root_));
}

// The content is not UTF-8. Even with force on, the call must fail before it overwrites the file,
// and the failure is not a usage error.
TEST_F(SkillsDirTest, UnreadableSkillFileFailsAndIsLeftAlone) {
  write(".agents/skills/vell-requirements/SKILL.md", "\xff\xfe");
  std::vector<Written> written;
  auto result = copy_skills(root_, ".agents/skills", std::nullopt, true, false, written);
  ASSERT_FALSE(result.has_value());
  EXPECT_FALSE(result.error().is_usage());
  EXPECT_EQ(read(".agents/skills/vell-requirements/SKILL.md"), "\xff\xfe");
}

// A broken manifest is no error; it reads as if nothing had been recorded. That covers an empty
// file, a top level that is not an object, a value that is not a string, and text after the
// closing brace. White space after the brace is accepted.
TEST_F(SkillsDirTest, MalformedManifestReadsAsEmpty) {
  for (const char* text : {"", "[]", "{\"a\": 1}", "{\"a\": \"b\"} x", "not json"}) {
    write("m/.vell-skills.json", text);
    EXPECT_TRUE(read_manifest(root_ / "m").empty()) << text;
  }
  write("m/.vell-skills.json", "{\"a\": \"b\"}\r\n\t ");
  EXPECT_EQ(read_manifest(root_ / "m").size(), 1u);
}

// The block as it stands in a file: begin marker, body and end marker on lines of their own, with
// a line break at the end.
const std::string kInstructionBlock = std::string(kInstructionsBegin) + "\n" +
                                      std::string(kInstructionsBody) + "\n" +
                                      std::string(kInstructionsEnd) + "\n";

// With no names given, the existing files decide, AGENTS.md first. A CLAUDE.md that holds nothing
// but the `@AGENTS.md` import is left out once AGENTS.md exists, because it takes in the block
// through the import. As long as AGENTS.md is missing, or when CLAUDE.md has text of its own,
// CLAUDE.md is a target too.
TEST_F(SkillsDirTest, InstructionTargetsDefaultToExistingFiles) {
  auto none = instruction_targets(root_, {});
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());

  write("CLAUDE.md", "  @AGENTS.md \r\n");
  auto claude_alone = instruction_targets(root_, {});
  EXPECT_EQ(*claude_alone, std::vector<fs::path>{root_ / "CLAUDE.md"});

  write("AGENTS.md", "# Agents\n");
  auto imported = instruction_targets(root_, {});
  EXPECT_EQ(*imported, std::vector<fs::path>{root_ / "AGENTS.md"});

  write("CLAUDE.md", "@AGENTS.md and more\n");
  auto both = instruction_targets(root_, {});
  EXPECT_EQ(*both, (std::vector<fs::path>{root_ / "AGENTS.md", root_ / "CLAUDE.md"}));
}

// Relative names are joined to the root, absolute ones stay as they are, and a name given twice is
// returned twice. The file name must match exactly, so lower case or a trailing slash is refused,
// and one bad name fails the whole call even after a good one.
TEST_F(SkillsDirTest, NamedInstructionFilesMustBeAgentsOrClaude) {
  auto named = instruction_targets(root_, {"docs/AGENTS.md", "/abs/CLAUDE.md", "docs/AGENTS.md"});
  ASSERT_TRUE(named.has_value());
  EXPECT_EQ(*named, (std::vector<fs::path>{root_ / "docs/AGENTS.md", "/abs/CLAUDE.md",
                                           root_ / "docs/AGENTS.md"}));
  for (const char* bad : {"NOTES.md", "agents.md", "AGENTS.md/", ""}) {
    auto refused = instruction_targets(root_, {"AGENTS.md", bad});
    ASSERT_FALSE(refused.has_value()) << bad;
    EXPECT_TRUE(refused.error().is_usage());
    EXPECT_EQ(
        refused.error().message(),
        "--instructions must name a CLAUDE.md or AGENTS.md file, not `" + std::string(bad) + "`");
  }
}

// Takes one file through the possible outcomes: created, unchanged, added to and replaced in
// place. The reported path is relative to the root although an absolute one is passed in.
TEST_F(SkillsDirTest, InstructionFileActions) {
  auto created = install_instructions(root_, root_ / "AGENTS.md", false);
  ASSERT_TRUE(created.has_value());
  EXPECT_EQ(created->action, Action::kCreated);
  EXPECT_EQ(created->path, fs::path("AGENTS.md"));
  EXPECT_EQ(read("AGENTS.md"), kInstructionBlock);

  auto unchanged = install_instructions(root_, root_ / "AGENTS.md", false);
  EXPECT_EQ(unchanged->action, Action::kUnchanged);

  write("CLAUDE.md", "# Mine\n");
  auto added = install_instructions(root_, root_ / "CLAUDE.md", false);
  EXPECT_EQ(added->action, Action::kUpdated);
  EXPECT_TRUE(added->appended);
  // The user's text stays in front, with one blank line between it and the block.
  EXPECT_EQ(read("CLAUDE.md"), "# Mine\n\n" + kInstructionBlock);

  // With both markers present, just the part from the begin marker to the end marker is replaced.
  // The lines before and after it survive, and `appended` stays false to tell this from the case
  // above.
  write("CLAUDE.md", "# Mine\n" + std::string(kInstructionsBegin) + "\nold\n" +
                         std::string(kInstructionsEnd) + "\ntail\n");
  auto updated = install_instructions(root_, root_ / "CLAUDE.md", false);
  EXPECT_EQ(updated->action, Action::kUpdated);
  EXPECT_FALSE(updated->appended);
  EXPECT_EQ(read("CLAUDE.md"), "# Mine\n" + kInstructionBlock + "tail\n");
}

// A dry run reports the creation without writing. In a real run a missing parent folder is an
// error and is not created on the way.
TEST_F(SkillsDirTest, InstructionFileInMissingFolderFailsAndDryRunWritesNothing) {
  auto dry = install_instructions(root_, root_ / "AGENTS.md", true);
  EXPECT_EQ(dry->action, Action::kCreated);
  EXPECT_FALSE(fs::exists(root_ / "AGENTS.md"));
  auto failed = install_instructions(root_, root_ / "missing/AGENTS.md", false);
  ASSERT_FALSE(failed.has_value());
  EXPECT_FALSE(failed.error().is_usage());
  EXPECT_FALSE(fs::exists(root_ / "missing"));
}

// Holds one file for each action that the copy tests expect. The first two instruction entries
// differ in `appended`, the last field, so the text form can word an added block differently from
// a replaced one.
Report sample_report(bool dry_run) {
  Report report;
  report.dirs = {".agents/skills", ".claude/skills"};
  report.files = {
      {".agents/skills/vell-requirements/SKILL.md", Action::kCreated, std::nullopt, false},
      {".agents/skills/vell-requirements/agents/openai.yaml", Action::kUpdated, std::nullopt,
       false},
      {".agents/skills/vell-verification/SKILL.md", Action::kUnchanged, std::nullopt, false},
      {".agents/skills/vell-verification/agents/openai.yaml", Action::kSkippedModified,
       std::nullopt, false},
      {".claude/skills/vell-requirements", Action::kLinked,
       fs::path("../../.agents/skills/vell-requirements"), false}};
  report.instructions = {{"AGENTS.md", Action::kUpdated, std::nullopt, true},
                         {"CLAUDE.md", Action::kUpdated, std::nullopt, false},
                         {"docs/AGENTS.md", Action::kCreated, std::nullopt, false},
                         {"docs/CLAUDE.md", Action::kUnchanged, std::nullopt, false}};
  report.dry_run = dry_run;
  return report;
}

TEST(SkillsReport, TextFormsMatchGolden) {
  EXPECT_EQ(format_report(sample_report(false), false),
            testing::golden("../authoring/skills_report.txt"));
  EXPECT_EQ(format_report(sample_report(true), false),
            testing::golden("../authoring/skills_report_dry_run.txt"));
  // A report with no instruction files still prints the hint on how to name one.
  Report empty;
  EXPECT_EQ(format_report(empty, false),
            "\n  No AGENTS.md or CLAUDE.md found. Point your agents at the skills with `vell "
            "skills install --instructions AGENTS.md`.\n");
}

// Sorting applies to the keys at both depths, so `dry_run` moves up behind `dirs` and `action`
// comes before `path`, while the entries of the arrays keep their order. `link_target` is written
// just where it is set, and `appended` does not appear in the JSON.
TEST(SkillsReport, JsonFormsInDeclaredAndSortedOrder) {
  Report report;
  report.dirs = {".agents/skills"};
  report.files = {{"a", Action::kSkippedModified, std::nullopt, false},
                  {"b", Action::kLinked, fs::path("../x"), false}};
  report.instructions = {{"AGENTS.md", Action::kUpdated, std::nullopt, true}};
  util::JsonWriter declared(util::JsonStyle::kCompact);
  write_json(declared, report);
  EXPECT_EQ(*declared.finish(),
            R"({"dirs":[".agents/skills"],"files":[{"path":"a","action":"skipped_modified"},)"
            R"({"path":"b","action":"linked","link_target":"../x"}],)"
            R"("instructions":[{"path":"AGENTS.md","action":"updated"}],"dry_run":false})");
  util::JsonWriter sorted(util::JsonStyle::kCompact);
  write_json(sorted, report, KeyOrder::kSorted);
  EXPECT_EQ(*sorted.finish(),
            R"({"dirs":[".agents/skills"],"dry_run":false,"files":[{"action":"skipped_modified",)"
            R"("path":"a"},{"action":"linked","link_target":"../x","path":"b"}],)"
            R"("instructions":[{"action":"updated","path":"AGENTS.md"}]})");
}

}  // namespace
}  // namespace vell::cli::skills

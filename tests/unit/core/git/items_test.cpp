/*
 * Checks how item files are read out of a commit or the index, and how two revisions are compared.
 * The tests commit small TOML files, mostly made by `requirement`, then read them back through a
 * context as parsed items, as raw text or as a list of files that can be read later. `ids_at` and
 * `diff` turn the results into lines, so that order and duplicates are compared exactly. Files
 * that can't be read as items are skipped or leave an empty slot, while an unknown revision is an
 * error.
 */
#include <gtest/gtest.h>

#include "core/git/git_context.hpp"
#include "test_repo.hpp"

namespace vell::git {
namespace {

namespace fs = std::filesystem;

// A requirement file; `extra` goes after the top-level keys.
std::string requirement(const std::string& id, const std::string& title = "Start",
                        const std::string& statement = "The system shall start.",
                        const std::string& extra = "") {
  // `extra` has to come before the `[verification]` header, because in TOML a key after a table
  // header belongs to that table.
  return "id = \"" + id + "\"\ntitle = \"" + title +
         "\"\ncategory = \"SYS\"\ntype = \"functional\"\nstate = \"draft\"\n"
         "priority = \"must\"\nstatement = \"" +
         statement + "\"\n" + extra +
         "\n[verification]\nmethod = \"Test\"\nlevel = \"System\"\nphase = \"Development\"\n";
}

// Takes every file as its text.
std::optional<std::string> read_text(std::string_view text) { return std::string(text); }

class ItemsTest : public testing::RepoTest {
 protected:
  fs::path requirements_dir() const { return repo_.dir() / ".vell" / "requirements"; }

  std::vector<std::string> ids_at(std::string_view revision) {
    auto items = context().requirements_at_ref(revision, requirements_dir());
    // A failure is recorded here, since the empty list returned after it would otherwise pass for
    // a revision without items.
    EXPECT_TRUE(items.has_value()) << (items ? "" : items.error().message());
    std::vector<std::string> ids;
    if (items) {
      for (const auto& item : *items) ids.push_back(item.id.str());
    }
    return ids;
  }

  // The diff as one line per entry, for exact comparison.
  std::vector<std::string> diff(std::string_view from, std::string_view to) {
    auto result = context().diff_refs(from, to, requirements_dir());
    if (!result) return {"error: " + result.error().message()};
    // The result carries the revisions as they were passed in, not the hashes they resolve to.
    EXPECT_EQ(result->from, from);
    EXPECT_EQ(result->to, to);
    std::vector<std::string> lines;
    // Added lines come first, then removed, then modified, so an expected list has to be written
    // in that order and not by identifier.
    for (const auto& id : result->added) lines.push_back("+ " + id.str());
    for (const auto& id : result->removed) lines.push_back("- " + id.str());
    for (const auto& m : result->modified) {
      lines.push_back("~ " + m.id.str() + (m.cosmetic ? " cosmetic" : " semantic"));
    }
    return lines;
  }
};

TEST_F(ItemsTest, ARevisionBeforeTheDirectoryExistedHasNoItems) {
  repo_.write("README", "x\n");
  repo_.commit("before");
  repo_.write(".vell/requirements/REQ-1.toml", requirement("REQ-1"));
  repo_.write(".vell/requirements/REQ-2.toml", requirement("REQ-2"));
  repo_.commit("after");
  // A directory missing from the revision gives an empty list, not an error.
  EXPECT_EQ(ids_at("HEAD~1"), std::vector<std::string>{});
  EXPECT_EQ(ids_at("HEAD"), (std::vector<std::string>{"REQ-1", "REQ-2"}));
  EXPECT_EQ(diff("HEAD~1", "HEAD"), (std::vector<std::string>{"+ REQ-1", "+ REQ-2"}));
  EXPECT_EQ(diff("HEAD", "HEAD~1"), (std::vector<std::string>{"- REQ-1", "- REQ-2"}));
  // Both names lead to the same commit, so there is nothing to report.
  EXPECT_EQ(diff("HEAD", "main"), std::vector<std::string>{});
}

TEST_F(ItemsTest, CosmeticSemanticAndPureReformatting) {
  repo_.write(".vell/requirements/REQ-1.toml", requirement("REQ-1"));
  repo_.write(".vell/requirements/REQ-2.toml", requirement("REQ-2"));
  repo_.write(".vell/requirements/REQ-3.toml", requirement("REQ-3"));
  repo_.write(".vell/requirements/REQ-4.toml", requirement("REQ-4"));
  repo_.commit("base");
  // A new title alone is a cosmetic change, while the new statement of REQ-2 below is a semantic
  // one.
  repo_.write(".vell/requirements/REQ-1.toml", requirement("REQ-1", "Renamed"));
  repo_.write(".vell/requirements/REQ-2.toml",
              requirement("REQ-2", "Start", "The system shall stop."));
  // The same values with comments, blank lines and another key order.
  repo_.write(".vell/requirements/REQ-3.toml",
              "# a comment\n\ntitle = \"Start\"\nid = \"REQ-3\"\ncategory = \"SYS\"\n"
              "type = \"functional\"\n\nstate = \"draft\"\npriority = \"must\"\n"
              "statement = \"The system shall start.\"  # trailing\n"
              "verification = { method = \"Test\", level = \"System\", phase = "
              "\"Development\" }\n");
  // A stored hash is outside the hashed fields.
  repo_.write(
      ".vell/requirements/REQ-4.toml",
      requirement("REQ-4", "Start", "The system shall start.", "content_hash = \"v1:stale\"\n"));
  repo_.commit("edits");
  // REQ-3 has no line because its parsed values are equal, though its bytes are not. REQ-4 has one
  // because the stored hash is a value that changed, but it stays cosmetic.
  EXPECT_EQ(diff("HEAD~1", "HEAD"),
            (std::vector<std::string>{"~ REQ-1 cosmetic", "~ REQ-2 semantic", "~ REQ-4 cosmetic"}));
}

TEST_F(ItemsTest, AFileThatDoesNotParseOrIsNotUtf8IsSkipped) {
  repo_.write(".vell/requirements/REQ-1.toml", requirement("REQ-1"));
  repo_.write(".vell/requirements/REQ-2.toml", requirement("REQ-2"));
  repo_.commit("good");
  // The text ends inside the `[verification]` table, so the added key lands there; one unknown key
  // is enough to reject the file.
  repo_.write(".vell/requirements/REQ-1.toml", requirement("REQ-1") + "unknown_key = 1\n");
  // The byte 0xff never occurs in valid UTF-8.
  repo_.write(".vell/requirements/REQ-2.toml", requirement("REQ-2", "Bad \xff byte"));
  repo_.commit("broken");
  EXPECT_EQ(ids_at("HEAD"), std::vector<std::string>{});
  // To the diff, a file that can no longer be read looks the same as one that was removed.
  EXPECT_EQ(diff("HEAD~1", "HEAD"), (std::vector<std::string>{"- REQ-1", "- REQ-2"}));
}

TEST_F(ItemsTest, TheTreeIsReadBreadthFirstAndOnlyTomlFilesCount) {
  repo_.write(".vell/requirements/b.toml", "b");
  repo_.write(".vell/requirements/sub/deeper/d.toml", "d");
  repo_.write(".vell/requirements/a/c.toml", "c");
  repo_.write(".vell/requirements/z.toml", "z");
  repo_.write(".vell/requirements/.toml", "dot");
  repo_.write(".vell/requirements/notes.txt", "txt");
  repo_.write(".vell/requirements/sub/e.toml", "e");
  repo_.commit("files");
  auto texts = context().items_at_ref<std::string>("HEAD", requirements_dir(), read_text);
  ASSERT_TRUE(texts.has_value()) << texts.error().message();
  // Level by level, and by name within a directory: `.toml`, `b.toml` and `z.toml` at the top,
  // then `a/c.toml` and `sub/e.toml`, then `sub/deeper/d.toml`. A file named just `.toml` counts;
  // `notes.txt` does not.
  EXPECT_EQ(*texts, (std::vector<std::string>{"dot", "b", "z", "c", "e", "d"}));
}

TEST_F(ItemsTest, ARelativeDirectoryMissingFromTheWorkingTreeIsStillFoundInHistory) {
  repo_.write(".vell/needs/N-1.toml", "n");
  repo_.commit("needs");
  // With the directory gone from disk, its place in the repository has to be worked out from the
  // path alone.
  repo_.remove(".vell/needs");
  auto texts =
      context().items_at_ref<std::string>("HEAD", repo_.dir() / ".vell" / "needs", read_text);
  ASSERT_TRUE(texts.has_value());
  EXPECT_EQ(*texts, std::vector<std::string>{"n"});
}

TEST_F(ItemsTest, AFileWhereTheDirectoryShouldBeHoldsNoItems) {
  // The path leads to a file in the commit's tree where a directory is expected, which again means
  // no items and no error.
  repo_.write(".vell/requirements", "not a directory");
  repo_.commit("odd");
  EXPECT_EQ(ids_at("HEAD"), std::vector<std::string>{});
}

TEST_F(ItemsTest, DuplicateIdentifiersStayInTheListAndTheLaterFileWins) {
  repo_.write(".vell/requirements/REQ-1.toml", requirement("REQ-1"));
  repo_.write(".vell/requirements/REQ-2.toml", requirement("REQ-2"));
  repo_.commit("base");
  // Same identifier in two files: sub/ is read after the top-level files.
  repo_.write(".vell/requirements/sub/copy.toml", requirement("REQ-1", "Copy title"));
  repo_.write(".vell/requirements/zz.toml",
              requirement("REQ-2", "Start", "The system shall stop."));
  repo_.commit("duplicates");
  // `REQ-2.toml` is read before `zz.toml`, and `sub/copy.toml` comes last, so REQ-1 stands at both
  // ends.
  EXPECT_EQ(ids_at("HEAD"), (std::vector<std::string>{"REQ-1", "REQ-2", "REQ-2", "REQ-1"}));
  // The copy read last is the one compared: for REQ-1 it differs only in the title, for REQ-2 in
  // the statement.
  EXPECT_EQ(diff("HEAD~1", "HEAD"),
            (std::vector<std::string>{"~ REQ-1 cosmetic", "~ REQ-2 semantic"}));

  auto items = context().requirements_at_ref("HEAD", requirements_dir());
  ASSERT_TRUE(items.has_value());
  auto indexed = index_by_id<model::RequirementId>(
      std::move(*items), [](const model::Requirement& r) { return r.id; });
  EXPECT_EQ(indexed.items.size(), 2u);
  EXPECT_EQ(indexed.items.at(model::RequirementId("REQ-1")).title, "Copy title");
  // Duplicates are listed in the order the second copies are met: that of REQ-2 is third in the
  // list, that of REQ-1 fourth.
  EXPECT_EQ(indexed.duplicates, (std::vector<model::RequirementId>{model::RequirementId("REQ-2"),
                                                                   model::RequirementId("REQ-1")}));
}

// Item files listed without being read, each compared byte for byte with the working tree; a
// file read from the list gives what the full read gives.
TEST_F(ItemsTest, ItemFilesAreListedInReadOrderAndComparedWithTheWorkingTree) {
  const std::vector<std::pair<std::string, std::string>> committed = {
      {"same.toml", requirement("REQ-1")},
      {"edited.toml", requirement("REQ-2")},
      {"touched.toml", requirement("REQ-3")},
      {"gone.toml", requirement("REQ-4")},
      {"sub/deeper.toml", requirement("REQ-5")},
      {"sub/now-a-dir.toml", requirement("REQ-6")},
      {"sub/\xc3\xa9t\xc3\xa9.toml", requirement("REQ-7")},
      {"broken.toml", "id = ["},
      {"not-utf8.toml", requirement("REQ-8", "Bad \xff byte")},
  };
  for (const auto& [name, text] : committed) repo_.write(".vell/requirements/" + name, text);
  // A link whose target holds the bytes of a blob is still no plain file.
  fs::create_symlink("same.toml", requirements_dir() / "link.toml");
  // An executable file is still a regular file, so this one has to be listed as `same` and be
  // readable.
  repo_.write(".vell/requirements/run.toml", requirement("REQ-9"));
  fs::permissions(requirements_dir() / "run.toml", fs::perms::owner_exec, fs::perm_options::add);
  repo_.commit("base");

  repo_.write(".vell/requirements/edited.toml", requirement("REQ-2", "Edited"));
  // Written again with the same bytes: only the file's times change.
  repo_.write(".vell/requirements/touched.toml", requirement("REQ-3"));
  repo_.remove(".vell/requirements/gone.toml");
  repo_.remove(".vell/requirements/sub/now-a-dir.toml");
  // A directory now stands at the committed file's path, so the file counts as different.
  // `inner.toml` is not in the commit and is not listed.
  repo_.write(".vell/requirements/sub/now-a-dir.toml/inner.toml", requirement("REQ-6"));
  repo_.remove(".vell/requirements/link.toml");
  // Git stores a link as a blob that holds the target's name. The plain file written here has that
  // same text, yet the entry must come out as `differs`.
  repo_.write(".vell/requirements/link.toml", "same.toml");
  // The list is made from the commit, so a file that exists only on disk does not appear in it.
  repo_.write(".vell/requirements/untracked.toml", requirement("REQ-10"));

  const GitContext git = context();
  const auto head = git.resolve_commit("HEAD");
  ASSERT_TRUE(head.has_value());
  auto files = git.item_files_at_commit(*head, requirements_dir());
  ASSERT_TRUE(files.has_value()) << files.error().message();
  std::vector<std::string> listed;
  for (const ItemFileAtRevision& file : *files) {
    listed.push_back(file.path + (file.same_in_working_tree ? " same" : " differs"));
  }
  // `broken.toml` and `not-utf8.toml` are `same` because the comparison looks at bytes and parses
  // nothing. `touched.toml` is `same` because its new times don't matter.
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "broken.toml same", "edited.toml differs", "gone.toml differs",
                        "link.toml differs", "not-utf8.toml same", "run.toml same",
                        "same.toml same", "touched.toml same", "sub/deeper.toml same",
                        "sub/now-a-dir.toml differs", "sub/\xc3\xa9t\xc3\xa9.toml same"}));

  // The read takes pointers to the chosen entries, so `files` has to outlive `every`.
  std::vector<const ItemFileAtRevision*> every;
  for (const ItemFileAtRevision& file : *files) every.push_back(&file);
  auto read = git.read_item_files(std::span<const ItemFileAtRevision* const>(every),
                                  ItemReader<model::Requirement>(read_requirement_item), "HEAD",
                                  requirements_dir());
  ASSERT_TRUE(read.has_value()) << read.error().message();
  std::vector<std::string> read_ids;
  for (const auto& item : *read) read_ids.push_back(item ? item->id.str() : "-");
  // There is one slot for each file asked for, in the same order, and a file that gives no item
  // leaves its slot empty: here `broken.toml`, `link.toml` and `not-utf8.toml`. `gone.toml` still
  // gives REQ-4 because the text comes from the commit, not from disk.
  EXPECT_EQ(read_ids, (std::vector<std::string>{"-", "REQ-2", "REQ-4", "-", "-", "REQ-9", "REQ-1",
                                                "REQ-3", "REQ-5", "REQ-6", "REQ-7"}));
  auto full = git.requirements_at_ref("HEAD", requirements_dir());
  ASSERT_TRUE(full.has_value());
  std::vector<std::string> full_ids;
  for (const auto& item : *full) full_ids.push_back(item.id.str());
  // The full read leaves out unreadable files instead of keeping a slot for them, so the gaps are
  // dropped before the two lists are compared.
  std::erase(read_ids, "-");
  EXPECT_EQ(read_ids, full_ids);
}

TEST_F(ItemsTest, AllKindsOfOneRevisionAreReadWithTheirOwnReaders) {
  const std::string need =
      "id = \"NEED-0001\"\ntitle = \"Need\"\nstate = \"Draft\"\n"
      "stakeholders = [\"STK-0001\"]\nstatement = \"Needed.\"\n";
  const std::string stakeholder =
      "id = \"STK-0001\"\nname = \"Someone\"\nrole = \"Engineer\"\n"
      "organization = \"Org\"\n\n[concerns]\nprimary = [\"Safety\"]\n\n"
      "[authority]\nsign_off_required = false\n";
  repo_.write(".vell/requirements/REQ-1.toml", requirement("REQ-1"));
  repo_.write(".vell/needs/NEED-0001.toml", need);
  // The second file with the same identifier has to end up in `duplicates`, with one need kept in
  // the map.
  repo_.write(".vell/needs/copy/NEED-0001.toml", need);
  // The identifier is a number where a string is needed, so this file is skipped without failing
  // the whole read.
  repo_.write(".vell/needs/broken.toml", "id = 1\n");
  repo_.write(".vell/stakeholders/STK-0001.toml", stakeholder);
  repo_.commit("all kinds");
  // With the folder gone from disk, the items can only come from the commit.
  repo_.remove(".vell");

  const fs::path vell = repo_.dir() / ".vell";
  auto items = context().all_items_at_ref(
      "HEAD", ItemDirectories{vell / "requirements", vell / "needs", vell / "stakeholders"});
  ASSERT_TRUE(items.has_value()) << items.error().message();
  EXPECT_EQ(items->requirements.items.size(), 1u);
  ASSERT_EQ(items->needs.items.size(), 1u);
  EXPECT_EQ(items->needs.items.begin()->second.title, "Need");
  EXPECT_EQ(items->needs.duplicates, std::vector<model::NeedId>{model::NeedId("NEED-0001")});
  ASSERT_EQ(items->stakeholders.items.size(), 1u);
  EXPECT_EQ(items->stakeholders.items.begin()->first.str(), "STK-0001");

  auto needs = context().needs_at_ref("HEAD", vell / "needs");
  ASSERT_TRUE(needs.has_value());
  // The plain list keeps both copies, where the indexed result above has one item and one
  // duplicate.
  EXPECT_EQ(needs->size(), 2u);
  // No directories are given here, and the unknown revision is still reported.
  EXPECT_EQ(context().all_items_at_ref("nope", {}).error().message(),
            "git error: could not resolve 'nope' as a git ref or vell baseline");
}

TEST_F(ItemsTest, TheIndexListsTheStagedRegularFilesOfTheFolderItNames) {
  // `*` in the folder's name means itself: the sibling it would match as a pattern is no part.
  const fs::path dir = repo_.dir() / ".vell" / "re*q";
  repo_.write(".vell/re*q/staged.toml", requirement("REQ-1", "Committed"));
  repo_.write(".vell/re*q/run.toml", requirement("REQ-2"));
  fs::permissions(dir / "run.toml", fs::perms::owner_exec, fs::perm_options::add);
  repo_.write(".vell/re*q/sub/deeper.toml", requirement("REQ-3"));
  repo_.write(".vell/re*q/notes.md", "notes\n");
  repo_.write(".vell/rexq/other.toml", requirement("REQ-4"));
  // The listing of the index leaves a link out altogether, while the listing of a commit shows it
  // as `differs`.
  fs::create_symlink("staged.toml", dir / "link.toml");
  repo_.commit("base");

  repo_.write(".vell/re*q/staged.toml", requirement("REQ-1", "Staged"));
  repo_.git({"add", "--", ".vell/re*q/staged.toml"});
  // The three versions now have different titles: `Committed` in HEAD, `Staged` in the index and
  // `Unstaged` on disk. The title that is read back tells which one was used.
  repo_.write(".vell/re*q/staged.toml", requirement("REQ-1", "Unstaged"));
  repo_.write(".vell/re*q/untracked.toml", requirement("REQ-5"));
  // A path in conflict has no version a commit could record.
  const std::string blob = repo_.git({"hash-object", "-w", ".vell/re*q/run.toml"});
  // Each line gives a mode, a blob and a stage, then a tab and the path. Stages 1 and 2 without a
  // stage 0 are how the index marks a path in conflict.
  const std::string stages = "100644 " + blob + " 1\t.vell/re*q/conflict.toml\n100644 " + blob +
                             " 2\t.vell/re*q/conflict.toml\n";
  const auto conflicted =
      util::run_process("git", {"update-index", "--index-info"}, repo_.dir(), stages);
  ASSERT_TRUE(conflicted.has_value() && conflicted->success());

  // Gives one line for each file in the index: its path, whether the working tree has the same
  // bytes, and the title read from the listed version, or `-` if it gives no item.
  const auto listing = [&](const GitContext& git) {
    std::vector<std::string> listed;
    auto files = git.item_files_in_index(dir);
    EXPECT_TRUE(files.has_value()) << files.error().message();
    if (!files) return listed;
    std::vector<const ItemFileAtRevision*> every;
    for (const ItemFileAtRevision& file : *files) every.push_back(&file);
    auto read = git.read_item_files(std::span<const ItemFileAtRevision* const>(every),
                                    ItemReader<model::Requirement>(read_requirement_item),
                                    "the index", dir);
    EXPECT_TRUE(read.has_value());
    // A failed read ends the loop before its first pass. Otherwise slot `i` of `*read` belongs to
    // file `i`.
    for (std::size_t i = 0; read && i < files->size(); ++i) {
      listed.push_back((*files)[i].path +
                       ((*files)[i].same_in_working_tree ? " same " : " differs ") +
                       ((*read)[i] ? (*read)[i]->title : "-"));
    }
    return listed;
  };
  // The conflicted path, the link, the untracked file, the notes and the sibling folder `rexq` are
  // all absent. `staged.toml` shows the staged title and differs from the one on disk.
  EXPECT_EQ(listing(context()),
            (std::vector<std::string>{"run.toml same Start", "staged.toml differs Staged",
                                      "sub/deeper.toml same Start"}));

  // The index git hands a hook for a commit of named paths is another file.
  struct IndexFile {
    // The variable stays set until `other` goes out of scope at the end of the test. Clearing it
    // in the destructor keeps it from later tests, even when a check returns early.
    explicit IndexFile(const fs::path& path) { ::setenv("GIT_INDEX_FILE", path.c_str(), 1); }
    ~IndexFile() { ::unsetenv("GIT_INDEX_FILE"); }
  } other(repo_.dir() / ".git" / "next-index");
  // This fills `next-index` from HEAD. The usual index keeps its staged edit, so reading the wrong
  // file would show `Staged` below instead of `Committed`.
  repo_.git({"read-tree", "HEAD"});
  EXPECT_EQ(listing(context()),
            (std::vector<std::string>{"run.toml same Start", "staged.toml differs Committed",
                                      "sub/deeper.toml same Start"}));
}

TEST_F(ItemsTest, AnUnknownRevisionFailsBeforeAnythingIsRead) {
  repo_.commit("empty");
  EXPECT_EQ(diff("nope", "HEAD"),
            std::vector<std::string>{
                "error: git error: could not resolve 'nope' as a git ref or vell baseline"});
  // A range names two ends and not one commit, so it is refused like an unknown name. Here the
  // first revision is good and the second one fails.
  EXPECT_EQ(diff("HEAD", "A..B"),
            std::vector<std::string>{
                "error: git error: could not resolve 'A..B' as a git ref or vell baseline"});
}

}  // namespace
}  // namespace vell::git

// Whether a path followed through its links stays inside a folder: links inside the folder
// that lead out are named, whatever part of the path they are and whether or not they dangle;
// links of the machine and paths written to lead out are not the folder's doing.

#include "util/folder_boundary.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.hpp"

namespace vell::util {
namespace {

namespace fs = std::filesystem;
using test_support::ScratchDir;

// A folder `repo` with a few files, and a folder `outside` beside it standing for the rest of
// the machine, with the given links (each at a path below `dir`, to a target as written).
void make_tree(const ScratchDir& dir,
               const std::vector<std::pair<const char*, const char*>>& links) {
  // These files come before the links, so a link can sit in a folder they create, but not at a
  // path they already occupy, because create_symlink throws when the name exists.
  dir.write("repo/.vell/config.toml", "schema_version = 1\n");
  dir.write("repo/.vell/requirements/SYS/REQ-SYS-0001.toml", "id = 1\n");
  dir.write("outside/profile", "export SECRET=1\n");
  fs::create_directories(dir / "outside/folder");
  for (const auto& [at, target] : links) {
    // create_symlink does not make parent folders; a link at `repo/c/d`, for example, needs
    // `repo/c` first.
    fs::create_directories((dir / at).parent_path());
    // The target goes into the link unresolved and may be missing. A relative one counts from the
    // folder holding the link, so `../../outside/profile` placed in `repo/.vell` means
    // `outside/profile` of the scratch folder.
    fs::create_symlink(target, dir / at);
  }
}

// Filled by position in the tables below. When `link` is null the check ends before `target` is
// read, so both are null in those rows.
struct BoundaryCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> links;  // below the scratch folder
  const char* path;                                        // below the scratch folder
  const char* link;    // the link named, relative to repo; null: none
  const char* target;  // where it leads, below the scratch folder
};

// The link `boundary` names on the way to the case's path, and where it leads, are the case's.
void expect_case(const FolderBoundary& boundary, const ScratchDir& dir, const BoundaryCase& c) {
  // The result has two layers: the outer one fails when the path could not be followed, the inner
  // one is empty when no link leads out. A failed ASSERT here leaves only this helper, so the
  // caller's loop goes on with its next case.
  auto out = boundary.link_out(dir / c.path);
  ASSERT_TRUE(out) << out.error().message;
  if (c.link == nullptr) {
    // The message after << is evaluated only when the expectation fails, that is, when there is a
    // link to print.
    EXPECT_FALSE(out->has_value()) << out->value().link;
    return;
  }
  // Has to stop here when no link was named, since the next two lines dereference the inner
  // optional.
  ASSERT_TRUE(out->has_value());
  EXPECT_EQ((*out)->link, fs::path(c.link));
  // An empty target stands for the scratch folder itself. In std::filesystem, appending an empty
  // path leaves a trailing separator, and such a path does not compare equal to the one without
  // it.
  EXPECT_EQ((*out)->target, std::string(c.target).empty() ? dir.path() : dir / c.target);
}

TEST(FolderBoundary, NamesTheLinkInsideThatLeadsOut) {
  // Two rows depend on `..` being taken after a link is followed. `repo/docs` leads to
  // `.vell/requirements/SYS`, so `docs/..` is `.vell/requirements` and the path stays inside.
  // `here` leads two folders up from `repo/.vell/requirements`, to `repo`, so `here/..` is the
  // scratch folder and `here` is named. In the chain a, b, c/d the first two links still end
  // inside, so only `c/d` is the one that leaves.
  const std::vector<BoundaryCase> cases = {
      {"plain file", {}, "repo/.vell/config.toml", nullptr, nullptr},
      {"missing file", {}, "repo/.vell/evidence.toml", nullptr, nullptr},
      {"link to a file inside",
       {{"repo/.vell/evidence.toml", "config.toml"}},
       "repo/.vell/evidence.toml",
       nullptr,
       nullptr},
      {"link to a folder inside, then up and back",
       {{"repo/docs", ".vell/requirements/SYS"}},
       "repo/docs/../SYS/REQ-SYS-0001.toml",
       nullptr,
       nullptr},
      {"out and straight back in",
       {{"repo/.vell/x.toml", "../../repo/.vell/config.toml"}},
       "repo/.vell/x.toml",
       nullptr,
       nullptr},
      {"link to a file outside",
       {{"repo/.vell/config.toml.link", "../../outside/profile"}},
       "repo/.vell/config.toml.link",
       ".vell/config.toml.link",
       "outside/profile"},
      {"dangling link to where a file outside would be created",
       {{"repo/.vell/evidence.toml", "../../outside/.bashrc"}},
       "repo/.vell/evidence.toml",
       ".vell/evidence.toml",
       "outside/.bashrc"},
      {"dangling link into a folder outside that does not exist either",
       {{"repo/AGENTS.md", "../outside/none/deeper/AGENTS.md"}},
       "repo/AGENTS.md",
       "AGENTS.md",
       "outside/none/deeper/AGENTS.md"},
      {"a folder of the path leads out",
       {{"repo/.vell/requirements/OUT", "../../../outside/folder"}},
       "repo/.vell/requirements/OUT/REQ-SYS-0002.toml",
       ".vell/requirements/OUT",
       "outside/folder"},
      {"the folder holding everything leads out",
       {{"repo/.agents", "../outside"}},
       "repo/.agents/skills/.vell-skills.json",
       ".agents",
       "outside"},
      {"a chain inside ending outside names its last link",
       {{"repo/a", "b"}, {"repo/b", "c/d"}, {"repo/c/d", "../../outside/profile"}},
       "repo/a",
       "c/d",
       "outside/profile"},
      {"a link to the top moves where .. goes",
       {{"repo/.vell/requirements/here", "../.."}},
       "repo/.vell/requirements/here/..",
       ".vell/requirements/here",
       ""},
      {"written to lead out, without a link", {}, "repo/../outside/profile", nullptr, nullptr},
      {"reached through a link of the machine",
       {{"alias", "repo"}, {"outside/to-profile", "profile"}},
       "alias/.vell/config.toml",
       nullptr,
       nullptr},
      {"outside, through links outside only",
       {{"outside/to-profile", "profile"}},
       "outside/to-profile",
       nullptr,
       nullptr},
  };
  for (const BoundaryCase& c : cases) {
    // Failures inside expect_case point at the helper's own lines; the trace adds which row was
    // running.
    SCOPED_TRACE(c.name);
    // Each row gets a fresh scratch folder, because several rows put a link at the same path and
    // the second create_symlink would throw.
    ScratchDir dir;
    make_tree(dir, c.links);
    auto boundary = FolderBoundary::of(dir / "repo");
    ASSERT_TRUE(boundary) << boundary.error().message;
    expect_case(*boundary, dir, c);
  }
}

// git's folders lie in the work tree but are not the repository's: kept out, by the folder
// git names and by the name `.git` wherever it stands, they count as outside, and so do the
// links in them.
TEST(FolderBoundary, PartsKeptOutCountAsOutside) {
  // In the row where `.git` is itself a link, the path goes evidence.toml, `.git`,
  // `outside/folder`. The named link is evidence.toml, since `.git` already counts as outside, yet
  // the target is given after following both: `outside/folder/config`.
  const std::vector<BoundaryCase> cases = {
      {"link into the .git folder",
       {{"repo/.vell/evidence.toml", "../.git/hooks/pre-commit"}},
       "repo/.vell/evidence.toml",
       ".vell/evidence.toml",
       "repo/.git/hooks/pre-commit"},
      {"dangling link to where a hook would be created",
       {{"repo/AGENTS.md", ".git/hooks/post-checkout"}},
       "repo/AGENTS.md",
       "AGENTS.md",
       "repo/.git/hooks/post-checkout"},
      {"link to the .git folder itself, then into it",
       {{"repo/.vell/g", "../.git"}},
       "repo/.vell/g/config",
       ".vell/g",
       "repo/.git"},
      {"link into a folder kept out by its path",
       {{"repo/.vell/evidence.toml", "../.store/config"}},
       "repo/.vell/evidence.toml",
       ".vell/evidence.toml",
       "repo/.store/config"},
      {"link into a nested repository's .git folder",
       {{"repo/AGENTS.md", "vendor/lib/.git/config"}},
       "repo/AGENTS.md",
       "AGENTS.md",
       "repo/vendor/lib/.git/config"},
      {".git itself a link elsewhere: the link into it is named",
       {{"repo/.git", "../outside/folder"}, {"repo/.vell/evidence.toml", "../.git/config"}},
       "repo/.vell/evidence.toml",
       ".vell/evidence.toml",
       "outside/folder/config"},
      {"a name that only begins like it",
       {{"repo/.vell/evidence.toml", "../.gitignore"}},
       "repo/.vell/evidence.toml",
       nullptr,
       nullptr},
      {"written into it, without a link", {}, "repo/.git/hooks/pre-commit", nullptr, nullptr},
      {"a link in it is git's own",
       {{"repo/.git/alias", "../.vell"}},
       "repo/.git/alias/config.toml",
       nullptr,
       nullptr},
  };
  for (const BoundaryCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.write("repo/.git/config", "[core]\n");
    dir.write("repo/.git/hooks/pre-commit", "#!/bin/sh\n");
    dir.write("repo/.store/config", "[core]\n");
    dir.write("repo/vendor/lib/.git/config", "[core]\n");
    dir.write("repo/.gitignore", "/build\n");
    // Only the first link of a row is looked at, so a row that replaces `.git` must list that link
    // first. The empty check guards front() for rows without links.
    if (!c.links.empty() && std::string(c.links.front().first) == "repo/.git") {
      // The files just written occupy `repo/.git`; the whole folder has to go before a link can
      // take its name.
      fs::remove_all(dir / "repo/.git");
    }
    make_tree(dir, c.links);
    // The two ways of keeping out are told apart by the tree: `.store` is covered by its path
    // alone, `vendor/lib/.git` by its name alone.
    auto boundary = FolderBoundary::of(dir / "repo", KeptOut{{dir / "repo/.store"}, ".git"});
    ASSERT_TRUE(boundary) << boundary.error().message;
    expect_case(*boundary, dir, c);
  }
}

// The paths asked about are never created, so kept_out has to answer from the path itself. The
// last two expectations rule out plain prefix matching: `.gitignore` begins with `.git` and
// `common.gitx` with `common.git`, but neither is the same path component.
TEST(FolderBoundary, TellsWhereverAPartKeptOutLies) {
  ScratchDir dir;
  make_tree(dir, {});
  auto boundary =
      FolderBoundary::of(dir / "repo", KeptOut{{dir / "outside/common.git"}, ".git"});
  ASSERT_TRUE(boundary) << boundary.error().message;
  EXPECT_TRUE(boundary->kept_out(dir / "outside/common.git/hooks"));
  EXPECT_TRUE(boundary->kept_out(dir / "outside/main/.git/config"));
  EXPECT_TRUE(boundary->kept_out(dir / "repo/.git"));
  EXPECT_FALSE(boundary->kept_out(dir / "outside/main/.gitignore"));
  EXPECT_FALSE(boundary->kept_out(dir / "outside/common.gitx"));
}

TEST(FolderBoundary, APartKeptOutThatHoldsTheFolderIsNoPartOfIt) {
  ScratchDir dir;
  make_tree(dir, {{"repo/.vell/evidence.toml", "../../outside/profile"}});
  auto boundary = FolderBoundary::of(dir / "repo", KeptOut{{dir.path()}, ""});
  ASSERT_TRUE(boundary) << boundary.error().message;
  auto out = boundary->link_out(dir / "repo/.vell/evidence.toml");
  // Tests both layers at once; the && keeps the inner one from being read when the outer one holds
  // an error.
  ASSERT_TRUE(out && out->has_value());
  EXPECT_EQ((*out)->link, ".vell/evidence.toml");
}

// `alias` leads to `repo`, so top() is the real folder. A path spelled through `alias` still gets
// its link named relative to that real folder.
TEST(FolderBoundary, TheFolderIsTakenThroughItsOwnLinks) {
  ScratchDir dir;
  make_tree(dir, {{"alias", "repo"}, {"repo/.vell/evidence.toml", "../../outside/profile"}});
  auto boundary = FolderBoundary::of(dir / "alias");
  ASSERT_TRUE(boundary) << boundary.error().message;
  EXPECT_EQ(boundary->top(), (dir / "repo").native());
  auto out = boundary->link_out(dir / "alias/.vell/evidence.toml");
  ASSERT_TRUE(out && out->has_value());
  EXPECT_EQ((*out)->link, ".vell/evidence.toml");
  EXPECT_EQ((*out)->target, dir / "outside/profile");
}

TEST(FolderBoundary, RelativePathsStartAtTheCurrentDirectory) {
  const fs::path here = fs::current_path();
  auto boundary = FolderBoundary::of(".");
  ASSERT_TRUE(boundary) << boundary.error().message;
  EXPECT_EQ(boundary->top(), here.native());
  // Neither `a` nor `b` is set up by this test; components that do not exist must not turn into an
  // error.
  auto out = boundary->link_out("a/../b");
  ASSERT_TRUE(out) << out.error().message;
  EXPECT_FALSE(out->has_value());
}

// `a` leads to `b` and `b` back to `a`, so following never ends. The error carries the path as it
// was asked for, with the trailing `x`, and not the link where following stopped.
TEST(FolderBoundary, ALoopOfLinksIsAnError) {
  ScratchDir dir;
  make_tree(dir, {{"repo/a", "b"}, {"repo/b", "a"}});
  auto boundary = FolderBoundary::of(dir / "repo");
  ASSERT_TRUE(boundary);
  auto out = boundary->link_out(dir / "repo/a/x");
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().code, ELOOP);
  EXPECT_EQ(out.error().path, dir / "repo/a/x");
}

}  // namespace
}  // namespace vell::util

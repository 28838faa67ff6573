// Git itself decides what the ignore rules must say: random trees with nested .gitignore
// files, an info/exclude file and a global excludes file are handed to both, with and without
// core.ignorecase, and the files left over must be the same.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "util/ignore_rules.hpp"
#include "util/ignore_walk.hpp"
#include "util/process.hpp"

namespace vell::util {
namespace {

namespace fs = std::filesystem;

// Names and patterns chosen to reach git's corner cases: escapes, brackets, negation,
// anchoring, "**", directory-only patterns and trailing spaces.
const std::vector<std::string> kDirNames = {"a",    "b",    "src", "build", "x[1]",
                                            "deep", "a b",  "SRC", "Build"};
// Some names, such as `a`, `b` and `x[1]`, are also in kDirNames, so one pattern can meet a file
// in one place and a directory in another, which is where directory-only patterns differ. Pairs
// such as `b.txt` and `B.txt` differ in case alone and count as two files.
const std::vector<std::string> kFileNames = {"a",    "b",   "a.log", "keep.log", "b.txt",
                                             "c.rs", "#x",  "!y",    "x[1]",     "d1",
                                             "d22",  "foo", "A.LOG", "t ",       "b.rs",
                                             "B.txt", "C.RS", "Keep.Log"};
// Entries are picked by rng() modulo the list size. Adding, removing or reordering entries, here
// or in the name lists, therefore changes the trees that the seeds produce.
const std::vector<std::string> kPatterns = {
    "*.log",      "!keep.log",    "/a",         "a/",          "**/b",         "b/**",
    "a/**/c.rs",  "[ab]",         "[!a]*.rs",   "[^b].txt",    "\\#x",         "\\!y",
    "x\\[1\\]",   "x[1]",         "d?",         "d[0-9]*",     "foo/",         "src/*.rs",
    "*/b.txt",    "t\\ ",         "t ",         "deep/**/a",   "!deep",        "!/b",
    "build",      "!build/c.rs",  "**/x*/b",    "a b/",        "[[:digit:]]*", "*",
    "!*.rs",      "[]a]",         "d[!]x]",     "!a",          "#comment",     "/src/",
    "src",        "**",           "a/**",       "\\",          "b/*/",         "*.LOG",
    "**/**/**/b", "**/*/**/c.rs", "a/**/**/**", "**/**/a/**/b",
    // Letters in either case, in classes, ranges and escapes, for core.ignorecase.
    "B.TXT",      "[A-C].rs",     "[a-c].RS",   "\\A.log",    "\\a.LOG",     "[B]*",
    "[!A]*.log",  "[[:upper:]]*", "BUILD/",     "!Keep.Log",   "*.Rs"};

// One description feeds both sides: git_answer writes it to disk, rules_answer reads it from
// memory. Keys are directory paths relative to the root, while the values in `dirs` and `files`
// are bare names.
struct Tree {
  std::map<std::string, std::vector<std::string>> dirs;  // "" is the root
  // random_tree gives every directory at least one file, so writing the files is enough to create
  // the directories on disk.
  std::map<std::string, std::vector<std::string>> files;
  std::map<std::string, std::string> gitignores;  // directory -> text
  std::string exclude;
  std::string global;
};

// The root adds no leading slash, which gives the same spelling as git's listing, such as
// `src/a.log`.
std::string joined_path(const std::string& dir, const std::string& name) {
  return dir.empty() ? name : dir + "/" + name;
}

std::string random_rules(std::mt19937& rng, int count) {
  std::string text;
  // Each rule ends in a newline, so texts can be appended to one another without joining two
  // patterns into one. The same pattern may be drawn twice.
  for (int i = 0; i < count; ++i) text += kPatterns[rng() % kPatterns.size()] + "\n";
  return text;
}

Tree random_tree(std::mt19937& rng) {
  Tree tree;
  std::vector<std::string> dirs = {""};
  // A std::function held by reference lets the lambda call itself.
  std::function<void(const std::string&, int)> fill = [&](const std::string& dir, int depth) {
    std::set<std::string> used;
    // The count, one to five, is drawn once in the initialiser. It counts tries: a repeated name
    // is dropped, so fewer files may result.
    for (int i = 0, n = static_cast<int>(rng() % 5) + 1; i < n; ++i) {
      const std::string& name = kFileNames[rng() % kFileNames.size()];
      if (used.insert(name).second) tree.files[dir].push_back(name);
    }
    // The root has depth 0, so directories go at most three levels below it.
    if (depth == 3) return;
    for (int i = 0, n = static_cast<int>(rng() % 3); i < n; ++i) {
      const std::string& name = kDirNames[rng() % kDirNames.size()];
      // `used` already holds the file names, so a directory cannot take the name of a file beside
      // it.
      if (!used.insert(name).second) continue;
      tree.dirs[dir].push_back(name);
      dirs.push_back(joined_path(dir, name));
      // Passes a new string instead of an element of `dirs`, because the recursion grows that
      // vector and would invalidate a reference into it.
      fill(joined_path(dir, name), depth + 1);
    }
  };
  fill("", 0);
  tree.gitignores[""] = random_rules(rng, 3);
  for (int i = 0; i < 2; ++i) {
    // Appends, since both draws may hit the same directory or the root; the root can thus end up
    // with 3 + 2 + 2 = 7 rules.
    tree.gitignores[dirs[rng() % dirs.size()]] += random_rules(rng, 2);
  }
  tree.exclude = random_rules(rng, 2);
  tree.global = random_rules(rng, 2);
  return tree;
}

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class IgnoreOracleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vell-ignore-XXXXXX";
    // mkdtemp replaces the X characters in place, so `pattern` has to be a writable array.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Git run with a home and configuration of its own, so the user's settings play no part.
  ProcessOutput git(const fs::path& work, std::vector<std::string> args) {
    // The `env` command takes assignments first, then the program to run and its arguments, so the
    // order of this list matters.
    std::vector<std::string> full = {"HOME=" + (dir_ / "home").string(),
                                     "XDG_CONFIG_HOME=" + (dir_ / "xdg").string(),
                                     "GIT_CONFIG_NOSYSTEM=1", "git"};
    full.insert(full.end(), args.begin(), args.end());
    auto out = run_process("env", full, work);
    EXPECT_TRUE(out && out->success()) << (out ? out->err : out.error().message);
    // A git that could not be started has already been reported above; empty output lets the
    // caller go on without reading a missing result.
    return out ? *out : ProcessOutput{};
  }

  std::set<std::string> git_answer(const Tree& tree, const fs::path& work, bool ignore_case) {
    fs::create_directories(work);
    // Has to precede the exclude file: git's template may put its own info/exclude there, which
    // write_file then overwrites.
    git(work, {"init", "-q"});
    for (const auto& [dir, names] : tree.files) {
      for (const std::string& name : names) write_file(work / joined_path(dir, name), "x\n");
    }
    for (const auto& [dir, text] : tree.gitignores) write_file(work / dir / ".gitignore", text);
    write_file(work / ".git/info/exclude", tree.exclude);
    // This file is shared by all the trees and replaced on each call, so walk_answer must run
    // before git_answer is called for the next tree.
    write_file(dir_ / "xdg/git/ignore", tree.global);
    // Nothing is ever added to the index, so --others lists each file that is not ignored. With -z
    // the names come unquoted, each ended by a NUL byte.
    const ProcessOutput listed =
        git(work, {"-c", ignore_case ? "core.ignorecase=true" : "core.ignorecase=false",
                   "ls-files", "-z", "--others", "--exclude-standard"});
    std::set<std::string> files;
    std::size_t start = 0;
    for (std::size_t end; (end = listed.out.find('\0', start)) != std::string::npos;
         start = end + 1) {
      const std::string path = listed.out.substr(start, end - start);
      // Hidden entries (the .gitignore files) are the walker's to skip, not git's.
      if (path.find(".gitignore") == std::string::npos) files.insert(path);
    }
    return files;
  }

  // The files the walker yields below the work tree written by git_answer.
  std::set<std::string> walk_answer(const fs::path& work, bool ignore_case) {
    IgnoreWalkOptions options;
    options.work_tree = [this, ignore_case](const fs::path& dir) {
      WorkTreeRules rules;
      rules.repository = true;
      rules.exclude_file = dir / ".git/info/exclude";
      rules.global_excludes_file = dir_ / "xdg/git/ignore";
      rules.ignore_case = ignore_case;
      return rules;
    };
    std::set<std::string> files;
    walk_ignoring(work, options, [&](const WalkEntry& entry) {
      if (entry.type == EntryType::File) {
        // Cuts the work tree's path and the slash after it, leaving names comparable with git's.
        files.insert(entry.path.native().substr(work.native().size() + 1));
      }
    });
    return files;
  }

  fs::path dir_;
};

// Asks IgnoreRules directly, without the disk, under a made-up root `/r`. It does the descent
// itself: an ignored directory is not entered, so no deeper rule can bring back a file inside it,
// as in git.
std::set<std::string> rules_answer(const Tree& tree, bool ignore_case) {
  IgnoreRules rules;
  std::set<std::string> kept;
  std::function<void(const std::string&)> walk = [&](const std::string& dir) {
    const std::string abs = dir.empty() ? "/r" : "/r/" + dir;
    auto gitignore = tree.gitignores.find(dir);
    std::optional<IgnoreRepository> repository;
    if (dir.empty()) {
      // Only the root carries the repository, and with it the exclude and global rules.
      repository =
          IgnoreRepository{abs, IgnoreFile::parse(tree.exclude, ignore_case),
                           IgnoreFile::parse(tree.global, ignore_case), ignore_case};
    }
    rules.push_directory(
        abs, IgnoreFile(),
        gitignore == tree.gitignores.end() ? IgnoreFile()
                                           : IgnoreFile::parse(gitignore->second, ignore_case),
        std::move(repository));
    if (auto files = tree.files.find(dir); files != tree.files.end()) {
      for (const std::string& name : files->second) {
        if (rules.match(joined_path(abs, name), false) != IgnoreMatch::kIgnore) {
          kept.insert(joined_path(dir, name));
        }
      }
    }
    if (auto dirs = tree.dirs.find(dir); dirs != tree.dirs.end()) {
      for (const std::string& name : dirs->second) {
        if (rules.match(joined_path(abs, name), true) != IgnoreMatch::kIgnore) walk(joined_path(dir, name));
      }
    }
    // Popped once the children are done, so that this directory's rules do not reach its siblings.
    rules.pop_directory();
  };
  walk("");
  return kept;
}

std::string describe(const Tree& tree) {
  std::string text;
  for (const auto& [dir, rules] : tree.gitignores) text += "[" + dir + "/.gitignore]\n" + rules;
  text += "[info/exclude]\n" + tree.exclude + "[global]\n" + tree.global;
  return text;
}

TEST_F(IgnoreOracleTest, AgreesWithGitOnRandomTrees) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    // The output of mt19937 is fixed by the standard and the draws use plain modulo, so a reported
    // seed rebuilds the same tree.
    std::mt19937 rng(seed);
    const Tree tree = random_tree(rng);
    for (const bool ignore_case : {false, true}) {
      const fs::path work = dir_ / (std::to_string(seed) + (ignore_case ? "-folded" : ""));
      // Runs first because walk_answer reads the files this call writes. The two case settings use
      // separate folders, such as `7` and `7-folded`.
      const std::set<std::string> expected = git_answer(tree, work, ignore_case);
      EXPECT_EQ(rules_answer(tree, ignore_case), expected)
          << "seed " << seed << (ignore_case ? ", case folded" : "") << "\n" << describe(tree);
      EXPECT_EQ(walk_answer(work, ignore_case), expected) << "seed " << seed;
    }
  }
}

}  // namespace
}  // namespace vell::util

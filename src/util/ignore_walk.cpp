#include "util/ignore_walk.hpp"

#include <sys/stat.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "util/ignore_rules.hpp"
#include "util/read_file.hpp"

namespace vell::util {

namespace {

namespace fs = std::filesystem;

bool entry_exists(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool names_directory(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The rules of a file that is missing or cannot be read are no rules.
IgnoreFile read_ignore_file(const fs::path& path, LastLink last_link, bool ignore_case) {
  auto text = read_file(path, last_link);
  return text ? IgnoreFile::parse(*text, ignore_case) : IgnoreFile();
}

// The path without "." components and with each ".." taking away the component before it:
// where a start such as root/../elsewhere lies, so that only the ignore files of the trees it
// is in count for it.
fs::path lexically_resolved(const fs::path& path) {
  fs::path resolved = path.lexically_normal();
  // lexically_normal keeps a trailing separator as an empty last component.
  if (!resolved.has_filename() && resolved.has_parent_path() && resolved != resolved.root_path()) {
    resolved = resolved.parent_path();
  }
  return resolved;
}

// The rules in force inside one directory.
class IgnoreScope final : public WalkScope {
 public:
  explicit IgnoreScope(IgnoreRules in_force) : rules(std::move(in_force)) {}
  const IgnoreRules rules;
};

// Judges entries from the rules of their directory alone, so directories may be listed on
// several threads at once; each one's ignore files are read once, when it is entered, and
// pushed onto a copy of its parent's rules.
class IgnoreWalk final : public SplitWalkVisitor {
 public:
  IgnoreWalk(const fs::path& start, const IgnoreWalkOptions& options,
             const std::function<void(const WalkEntry&)>& visit)
      : start_(start), at_(lexically_resolved(start)), options_(options), visit_(visit) {
    // The directories above the start, outermost first, so that their files count too.
    std::vector<fs::path> ancestors;
    for (fs::path dir = at_.parent_path(); !dir.empty(); dir = dir.parent_path()) {
      ancestors.push_back(dir);
      if (dir == dir.root_path()) break;
    }
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
      enter_rules(above_start_, *it, *it);
    }
  }

  std::shared_ptr<const WalkScope> enter_directory(const WalkScope* parent,
                                                   const fs::path& dir) override {
    IgnoreRules rules =
        parent == nullptr ? above_start_ : static_cast<const IgnoreScope*>(parent)->rules;
    std::string mapped;
    enter_rules(rules, dir, fs::path(std::string(rule_path(dir, mapped))));
    return std::make_shared<const IgnoreScope>(std::move(rules));
  }

  // Keeps or skips one entry, before anything below it is listed.
  WalkStep judge(const WalkScope* scope, const WalkEntry& entry) override {
    const bool is_dir = entry.type == EntryType::Directory && !entry.is_link;
    std::string mapped;
    const std::string_view path = rule_path(entry.path, mapped);
    // A path outside the globs' base is matched whole: a glob without a "/" still finds its
    // name, an anchored one cannot match.
    std::string_view relative = path;
    if (auto below = path_below(path, options_.override_base.native())) {
      relative = *below;
    } else {
      while (relative.starts_with('/')) relative.remove_prefix(1);
    }
    if (!relative.empty()) {
      const IgnoreMatch forced = options_.overrides.match(relative, is_dir);
      if (forced == IgnoreMatch::kWhitelist) return WalkStep::Prune;
      if (forced == IgnoreMatch::kIgnore) return WalkStep::Continue;
    }
    const IgnoreMatch ruled = static_cast<const IgnoreScope*>(scope)->rules.match(path, is_dir);
    if (ruled == IgnoreMatch::kIgnore) return WalkStep::Prune;
    if (entry.name.starts_with('.') && ruled != IgnoreMatch::kWhitelist) return WalkStep::Prune;
    return WalkStep::Continue;
  }

  void take(const WalkEntry& entry) override { visit_(entry); }

  WalkStep failed(const WalkError& /*error*/) override { return WalkStep::Continue; }

 private:
  // Where the rules see a walked path: below the start's resolved place. Views `path` or
  // `mapped`, which it fills when the two differ.
  std::string_view rule_path(const fs::path& path, std::string& mapped) const {
    if (start_ == at_) return path.native();
    auto rest = path_below(path.native(), start_.native());
    if (!rest) return at_.native();  // the start itself
    mapped = at_.native();
    if (!mapped.ends_with('/')) mapped += '/';
    mapped += *rest;
    return mapped;
  }

  // Pushes onto `rules` those of the directory read at `dir`, which the rules see at
  // `seen_as`.
  void enter_rules(IgnoreRules& rules, const fs::path& dir, const fs::path& seen_as) const {
    std::optional<IgnoreRepository> repository;
    const bool dot_git = entry_exists(dir / ".git");
    const bool jj = entry_exists(dir / ".jj");
    if (dot_git || jj) {
      WorkTreeRules tree;
      if (options_.work_tree) {
        tree = options_.work_tree(dir);
      } else {
        tree.repository = dot_git;
      }
      if (tree.repository || jj) {
        repository =
            IgnoreRepository{seen_as.native(), IgnoreFile(), IgnoreFile(), tree.ignore_case};
        if (tree.exclude_file) {
          repository->exclude =
              read_ignore_file(*tree.exclude_file, LastLink::kFollow, tree.ignore_case);
        }
        if (tree.global_excludes_file) {
          repository->global =
              read_ignore_file(*tree.global_excludes_file, LastLink::kFollow, tree.ignore_case);
        }
      }
    }
    const bool git_rules = repository || rules.in_repository();
    const bool ignore_case = repository ? repository->ignore_case : rules.ignore_case();
    // The files of the tree itself are never read through a link, which could lead out of it.
    rules.push_directory(
        seen_as.native(), read_ignore_file(dir / ".ignore", LastLink::kRefuse, false),
        git_rules ? read_ignore_file(dir / ".gitignore", LastLink::kRefuse, ignore_case)
                  : IgnoreFile(),
        std::move(repository));
  }

  const fs::path start_;
  const fs::path at_;  // the start, resolved
  const IgnoreWalkOptions& options_;
  const std::function<void(const WalkEntry&)>& visit_;
  IgnoreRules above_start_;  // the rules of the directories above the start
};

}  // namespace

void walk_ignoring(const fs::path& start, const IgnoreWalkOptions& options,
                   const std::function<void(const WalkEntry&)>& visit) {
  struct stat info {};
  if (::lstat(start.c_str(), &info) != 0) return;
  if (!S_ISDIR(info.st_mode) && !(S_ISLNK(info.st_mode) && names_directory(start))) {
    const std::string name = start.filename().native();
    const EntryType type = S_ISREG(info.st_mode)   ? EntryType::File
                           : S_ISLNK(info.st_mode) ? EntryType::Symlink
                                                   : EntryType::Other;
    visit(WalkEntry{start, name, type, S_ISLNK(info.st_mode)});
    return;
  }
  IgnoreWalk walk(start, options, visit);
  (void)walk_directory(start, walk, WalkOptions{.follow_links = false, .threads = options.threads});
}

}  // namespace vell::util

#include "util/ignore_walk.hpp"

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "util/ignore_rules.hpp"
#include "util/read_file.hpp"
#include "util/utf8.hpp"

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
IgnoreFile read_ignore_file(const fs::path& path) {
  auto text = read_file(path);
  return text ? IgnoreFile::parse(*text) : IgnoreFile();
}

// The directory holding the repository's own files: ".git" itself, or for a linked work
// tree the common directory its "gitdir:" file leads to.
std::optional<fs::path> common_git_dir(const fs::path& dot_git) {
  if (names_directory(dot_git)) return dot_git;
  auto link = read_file(dot_git);
  if (!link) return std::nullopt;
  std::string_view text = trim_whitespace(*link);
  constexpr std::string_view kPrefix = "gitdir:";
  if (!text.starts_with(kPrefix)) return std::nullopt;
  fs::path git_dir(std::string(trim_whitespace(text.substr(kPrefix.size()))));
  if (git_dir.is_relative()) git_dir = dot_git.parent_path() / git_dir;
  if (auto common = read_file(git_dir / "commondir")) {
    fs::path common_dir(std::string(trim_whitespace(*common)));
    return common_dir.is_relative() ? git_dir / common_dir : common_dir;
  }
  return git_dir;
}

class IgnoreWalk final : public WalkVisitor {
 public:
  IgnoreWalk(const IgnoreWalkOptions& options, const std::function<void(const WalkEntry&)>& visit)
      : options_(options), visit_(visit) {}

  // The directories above the start, outermost first, so that their files count too.
  void enter_ancestors(const fs::path& start) {
    std::vector<fs::path> ancestors;
    for (fs::path dir = start.parent_path(); !dir.empty(); dir = dir.parent_path()) {
      ancestors.push_back(dir);
      if (dir == dir.root_path()) break;
    }
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) enter_directory(*it);
  }

  // Keeps or skips one entry, before anything below it is listed.
  WalkStep visit(const WalkEntry& entry) override {
    const bool is_dir = entry.type == EntryType::Directory && !entry.is_link;
    if (auto relative = path_below(entry.path.native(), options_.override_base.native())) {
      const IgnoreMatch forced = options_.overrides.match(*relative, is_dir);
      if (forced == IgnoreMatch::kWhitelist) return WalkStep::Prune;
      if (forced == IgnoreMatch::kIgnore) return keep(entry);
    }
    const IgnoreMatch ruled = rules_.match(entry.path.native(), is_dir);
    if (ruled == IgnoreMatch::kIgnore) return WalkStep::Prune;
    if (entry.name.starts_with('.') && ruled != IgnoreMatch::kWhitelist) return WalkStep::Prune;
    return keep(entry);
  }

  void enter_directory(const fs::path& dir) override {
    std::optional<IgnoreRepository> repository;
    const fs::path dot_git = dir / ".git";
    if (entry_exists(dot_git) || entry_exists(dir / ".jj")) {
      repository = IgnoreRepository{dir.native(), IgnoreFile(), IgnoreFile()};
      if (auto git_dir = common_git_dir(dot_git)) {
        repository->exclude = read_ignore_file(*git_dir / "info" / "exclude");
      }
      if (options_.global_excludes_file) {
        if (auto global = options_.global_excludes_file(dir)) {
          repository->global = read_ignore_file(*global);
        }
      }
    }
    const bool git_rules = repository || rules_.in_repository();
    rules_.push_directory(dir.native(), read_ignore_file(dir / ".ignore"),
                          git_rules ? read_ignore_file(dir / ".gitignore") : IgnoreFile(),
                          std::move(repository));
  }

  void leave_directory(const fs::path& /*dir*/) override { rules_.pop_directory(); }

  WalkStep failed(const WalkError& /*error*/) override { return WalkStep::Continue; }

 private:
  WalkStep keep(const WalkEntry& entry) {
    visit_(entry);
    return WalkStep::Continue;
  }

  const IgnoreWalkOptions& options_;
  const std::function<void(const WalkEntry&)>& visit_;
  IgnoreRules rules_;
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
  IgnoreWalk walk(options, visit);
  walk.enter_ancestors(start);
  (void)walk_directory(start, walk, WalkOptions{.follow_links = false});
}

}  // namespace vell::util

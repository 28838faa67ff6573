#include "core/git/work_tree_rules.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/git/discover.hpp"
#include "core/git/git_program.hpp"
#include "util/utf8.hpp"

namespace vell::git {

namespace {

namespace fs = std::filesystem;

// A value of git's configuration; nothing for a key given without "=", which git reads as true
// for a switch and refuses for a path.
using Value = std::optional<std::string>;

// The last value of each key, as git applies them.
struct Configured {
  std::optional<Value> excludes_file;
  std::optional<Value> ignore_case;
};

// One run of git for both keys. It exits 1 when neither is set; anything but success leaves
// git's defaults.
Configured configured(const fs::path& dir) {
  auto run = detail::run_git_status_at(
      dir, dir / ".git", {"config", "-z", "--get-regexp", R"(^core\.(excludesfile|ignorecase)$)"});
  Configured found;
  if (!run || !run->success()) return found;
  // Each entry is the key (as git spells it, in lower case), then "\n" and the value unless it
  // has none, then a NUL.
  for (std::string_view entry : util::split(run->out, '\0')) {
    const std::size_t newline = entry.find('\n');
    const std::string_view key = entry.substr(0, newline);
    const Value value =
        newline == std::string_view::npos ? Value() : Value(std::string(entry.substr(newline + 1)));
    if (key == "core.excludesfile") found.excludes_file = value;
    if (key == "core.ignorecase") found.ignore_case = value;
  }
  return found;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// A switch as git reads it: true, yes, on, or no value; false, no, off or empty; else a whole
// number (with k, m or g after it), true unless zero. Nothing for anything else, which git
// refuses.
std::optional<bool> git_switch(const Value& value) {
  if (!value) return true;
  if (value->empty()) return false;
  for (std::string_view word : {"true", "yes", "on"}) {
    if (equals_ignoring_case(*value, word)) return true;
  }
  for (std::string_view word : {"false", "no", "off"}) {
    if (equals_ignoring_case(*value, word)) return false;
  }
  const char* text = value->c_str();
  char* end = nullptr;
  errno = 0;
  const long long number = std::strtoll(text, &end, 0);
  if (end == text || errno != 0) return std::nullopt;
  const std::string_view unit(end);
  if (!unit.empty() &&
      !(unit.size() == 1 && std::string_view("kKmMgG").find(unit[0]) != std::string_view::npos)) {
    return std::nullopt;
  }
  return number != 0;
}

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// core.excludesFile's value as a path, as git interpolates it; nothing where git names no file
// (an empty value) or refuses the value (none at all, a home it cannot find).
std::optional<fs::path> excludes_path(const Value& value, const fs::path& dir) {
  if (!value || value->empty()) return std::nullopt;
  std::string path;
  if (*value == "~" || value->starts_with("~/")) {
    // git takes HOME as it is, even an empty one.
    const char* home = std::getenv("HOME");
    if (home == nullptr) return std::nullopt;
    path = home + value->substr(1);
  } else if (value->starts_with('~') || value->starts_with("%(prefix)/")) {
    // Another user's home, or where git is installed: git knows best.
    auto run = detail::run_git_status_at(
        dir, dir / ".git", {"config", "-z", "--type=path", "--get", "core.excludesFile"});
    if (!run || !run->success() || !run->out.ends_with('\0')) return std::nullopt;
    path = run->out.substr(0, run->out.size() - 1);
    if (path.empty()) return std::nullopt;
  } else {
    path = *value;
  }
  // git reads a relative one from the top of the work tree, where it runs.
  fs::path file(path);
  return file.is_absolute() ? file : dir / file;
}

// Where git looks when core.excludesFile is not set at all.
std::optional<fs::path> default_excludes_file() {
  if (auto xdg = environment("XDG_CONFIG_HOME")) return fs::path(*xdg) / "git" / "ignore";
  if (const char* home = std::getenv("HOME")) return fs::path(home) / ".config" / "git" / "ignore";
  return std::nullopt;
}

}  // namespace

util::WorkTreeRules work_tree_rules(const fs::path& dir) {
  util::WorkTreeRules rules;
  if (auto git_dir = detail::nested_repository(dir / ".git")) {
    rules.repository = true;
    rules.exclude_file = detail::common_dir(*git_dir) / "info" / "exclude";
  } else {
    // An ordinary folder to git: nothing more matters unless ".jj" makes it a work tree.
    struct stat info {};
    if (::lstat((dir / ".jj").c_str(), &info) != 0) return rules;
  }
  const Configured configured_here = configured(dir);
  rules.global_excludes_file = configured_here.excludes_file
                                   ? excludes_path(*configured_here.excludes_file, dir)
                                   : default_excludes_file();
  if (configured_here.ignore_case) {
    rules.ignore_case = git_switch(*configured_here.ignore_case).value_or(false);
  }
  return rules;
}

}  // namespace vell::git

// The committer of a baseline: the one the git program records on the stamp commit, so that
// the stamp, the commit and the tag name one person. `git var` applies git's own order
// (GIT_COMMITTER_NAME and GIT_COMMITTER_EMAIL, then the committer and user settings of every
// configuration git reads, then what it may guess) and its date (GIT_COMMITTER_DATE).

#include <charconv>
#include <string>
#include <string_view>

#include "core/git/git_context.hpp"
#include "core/git/libgit2.hpp"
#include "util/utf8.hpp"

namespace vell::git {
namespace {

// git ends its long advice on setting an identity with the reason, on a line of its own.
std::string last_line(std::string_view text) {
  std::string_view last;
  for (const std::string_view line : util::split_lines(text)) {
    if (!util::trim_whitespace(line).empty()) last = util::trim_whitespace(line);
  }
  constexpr std::string_view kFatal = "fatal: ";
  if (last.substr(0, kFatal.size()) == kFatal) last.remove_prefix(kFatal.size());
  return std::string(last);
}

template <class Number>
bool read_number(std::string_view text, Number& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

model::Result<GitContext::Committer> GitContext::committer() const {
  auto run = run_git({"var", "GIT_COMMITTER_IDENT"}, work_dir_);
  if (!run) return util::unexpected(detail::git_failure("cannot run git: " + run.error().message));
  if (!run->success()) {
    const std::string reason = last_line(util::utf8_lossy(run->err));
    return util::unexpected(detail::git_failure("no committer identity configured" +
                                                (reason.empty() ? "" : ": " + reason)));
  }
  // "Name <email> seconds +hhmm"
  std::string_view line = run->out;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  const auto unreadable = [&] {
    return util::unexpected(detail::git_failure("cannot read the committer identity git gives: " +
                                                util::utf8_lossy(line)));
  };
  const std::size_t close = line.rfind('>');
  const std::size_t open = close == std::string_view::npos ? close : line.rfind('<', close);
  if (open == std::string_view::npos || open == 0) return unreadable();
  Committer committer;
  committer.name = std::string(line.substr(0, open - (line[open - 1] == ' ' ? 1 : 0)));
  committer.email = std::string(line.substr(open + 1, close - open - 1));
  const std::string_view when = util::trim_whitespace(line.substr(close + 1));
  const std::size_t space = when.find(' ');
  if (space == std::string_view::npos) return unreadable();
  const std::string_view zone = when.substr(space + 1);
  int hours = 0;
  int minutes = 0;
  if (!read_number(when.substr(0, space), committer.time) || zone.size() != 5 ||
      (zone[0] != '+' && zone[0] != '-') || !read_number(zone.substr(1, 2), hours) ||
      !read_number(zone.substr(3, 2), minutes)) {
    return unreadable();
  }
  committer.offset_minutes = (zone[0] == '-' ? -1 : 1) * (hours * 60 + minutes);
  return committer;
}

}  // namespace vell::git

#include "util/ignore_pattern.hpp"

#include <array>
#include <cctype>
#include <optional>

namespace vell::util {

namespace {

enum class Wild { kMatch, kNoMatch, kAbortAll, kAbortToStarStar };

constexpr char kEnd = '\0';

// Bounds-checked reads keep the matcher free of sentinel characters: the glob and the text
// are views and a NUL byte inside either is an ordinary character.
struct Cursor {
  std::string_view s;
  char at(std::size_t i) const { return i < s.size() ? s[i] : kEnd; }
  bool done(std::size_t i) const { return i >= s.size(); }
};

bool posix_class(std::string_view name, unsigned char c, bool& known) {
  known = true;
  if (name == "alnum") return std::isalnum(c) != 0;
  if (name == "alpha") return std::isalpha(c) != 0;
  if (name == "blank") return c == ' ' || c == '\t';
  if (name == "cntrl") return std::iscntrl(c) != 0;
  if (name == "digit") return std::isdigit(c) != 0;
  if (name == "graph") return std::isgraph(c) != 0;
  if (name == "lower") return std::islower(c) != 0;
  if (name == "print") return std::isprint(c) != 0;
  if (name == "punct") return std::ispunct(c) != 0;
  if (name == "space") return std::isspace(c) != 0;
  if (name == "upper") return std::isupper(c) != 0;
  if (name == "xdigit") return std::isxdigit(c) != 0;
  known = false;
  return false;
}

// The bracket class starting after "[" at `p`: whether `t` is in it (negation applied), with
// `p` left on the closing "]"; an unclosed or unknown class aborts the whole match.
std::optional<bool> bracket(const Cursor& glob, std::size_t& p, unsigned char t) {
  char pc = glob.at(p);
  if (pc == '^') pc = '!';
  const bool negated = pc == '!';
  if (negated) pc = glob.at(++p);
  unsigned char prev = 0;
  bool matched = false;
  do {
    if (glob.done(p)) return std::nullopt;
    if (pc == '\\') {
      if (glob.done(++p)) return std::nullopt;
      pc = glob.at(p);
      if (t == static_cast<unsigned char>(pc)) matched = true;
    } else if (pc == '-' && prev != 0 && !glob.done(p + 1) && glob.at(p + 1) != ']') {
      pc = glob.at(++p);
      if (pc == '\\') {
        if (glob.done(++p)) return std::nullopt;
        pc = glob.at(p);
      }
      if (t <= static_cast<unsigned char>(pc) && t >= prev) matched = true;
      pc = kEnd;  // a range's end does not start another range
    } else if (pc == '[' && glob.at(p + 1) == ':') {
      const std::size_t start = p + 2;
      std::size_t q = start;
      while (!glob.done(q) && glob.at(q) != ']') ++q;
      if (glob.done(q)) return std::nullopt;
      if (q == start || glob.at(q - 1) != ':') {
        // No ":]": an ordinary "[" in the class.
        if (t == '[') matched = true;
      } else {
        bool known = false;
        if (posix_class(glob.s.substr(start, q - 1 - start), t, known)) matched = true;
        if (!known) return std::nullopt;
        p = q;
        pc = kEnd;
      }
    } else if (t == static_cast<unsigned char>(pc)) {
      matched = true;
    }
    prev = static_cast<unsigned char>(pc);
    pc = glob.at(++p);
  } while (glob.done(p) || pc != ']');
  return matched != negated;
}

Wild match_from(const Cursor& glob, std::size_t p, const Cursor& text, std::size_t t) {
  for (; !glob.done(p); ++p, ++t) {
    const char pc = glob.at(p);
    const char tc = text.at(t);
    if (text.done(t) && pc != '*') return Wild::kAbortAll;
    switch (pc) {
      case '\\': {
        if (glob.done(p + 1)) return Wild::kNoMatch;  // a trailing backslash matches nothing
        if (tc != glob.at(++p)) return Wild::kNoMatch;
        continue;
      }
      case '?':
        if (tc == '/') return Wild::kNoMatch;
        continue;
      case '[': {
        ++p;
        auto in_class = bracket(glob, p, static_cast<unsigned char>(tc));
        if (!in_class) return Wild::kAbortAll;
        if (!*in_class || tc == '/') return Wild::kNoMatch;
        continue;
      }
      case '*': {
        bool match_slash = false;
        if (glob.at(++p) == '*') {
          const bool after_separator = p < 2 || glob.at(p - 2) == '/';
          while (glob.at(++p) == '*') {
          }
          if (after_separator && (glob.done(p) || glob.at(p) == '/' ||
                                  (glob.at(p) == '\\' && glob.at(p + 1) == '/'))) {
            if (glob.at(p) == '/' && match_from(glob, p + 1, text, t) == Wild::kMatch) {
              return Wild::kMatch;
            }
            match_slash = true;
          }
        }
        if (glob.done(p)) {
          // A trailing "**" takes everything, a trailing "*" the rest of one component.
          if (!match_slash && text.s.find('/', t) != std::string_view::npos) {
            return Wild::kNoMatch;
          }
          return Wild::kMatch;
        }
        if (!match_slash && glob.at(p) == '/') {
          const std::size_t slash = text.s.find('/', t);
          if (slash == std::string_view::npos) return Wild::kNoMatch;
          t = slash;
          continue;  // the loop steps past the "/" in both
        }
        for (; !text.done(t); ++t) {
          const Wild matched = match_from(glob, p, text, t);
          if (matched != Wild::kNoMatch) {
            if (!match_slash || matched != Wild::kAbortToStarStar) return matched;
          } else if (!match_slash && text.at(t) == '/') {
            return Wild::kAbortToStarStar;
          }
        }
        return Wild::kAbortAll;
      }
      default:
        if (tc != pc) return Wild::kNoMatch;
        continue;
    }
  }
  return text.done(t) ? Wild::kMatch : Wild::kNoMatch;
}

// Whether the glob has a bracket class that never closes or names no known class.
std::optional<std::string> bracket_fault(std::string_view glob) {
  const Cursor cursor{glob};
  for (std::size_t p = 0; p < glob.size(); ++p) {
    if (glob[p] == '\\') {
      ++p;
      continue;
    }
    if (glob[p] != '[') continue;
    std::size_t q = p + 1;
    // Any character tests the class's syntax: only its shape decides.
    if (!bracket(cursor, q, 0)) return std::string("unclosed or invalid character class");
    p = q;
  }
  return std::nullopt;
}

}  // namespace

bool wildmatch(std::string_view glob, std::string_view text) {
  return match_from(Cursor{glob}, 0, Cursor{text}, 0) == Wild::kMatch;
}

Expected<IgnorePattern, std::string> IgnorePattern::parse(std::string_view line) {
  IgnorePattern pattern;
  if (line.starts_with('!')) {
    pattern.negated_ = true;
    line.remove_prefix(1);
  }
  if (line.ends_with('/')) {
    pattern.dir_only_ = true;
    line.remove_suffix(1);
  }
  pattern.basename_only_ = line.find('/') == std::string_view::npos;
  if (line.starts_with('/')) line.remove_prefix(1);
  if (auto fault = bracket_fault(line)) return unexpected(std::move(*fault));
  pattern.glob_ = std::string(line);
  return pattern;
}

bool IgnorePattern::matches(std::string_view path, bool is_dir) const {
  if (dir_only_ && !is_dir) return false;
  if (basename_only_) {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  }
  return wildmatch(glob_, path);
}

std::optional<std::string_view> ignore_line_pattern(std::string_view line) {
  if (line.empty() || line.starts_with('#')) return std::nullopt;
  // Trailing spaces go unless the first of them is escaped.
  std::optional<std::size_t> space_run;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ') {
      if (!space_run) space_run = i;
      continue;
    }
    // A backslash at the very end escapes nothing, and git then trims nothing either.
    if (line[i] == '\\' && ++i >= line.size()) return line;
    space_run.reset();
  }
  if (space_run) line = line.substr(0, *space_run);
  if (line.empty()) return std::nullopt;
  return line;
}

}  // namespace vell::util

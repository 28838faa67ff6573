#pragma once
// Regular expressions over UTF-8 text. Patterns are Unicode-aware: \w is a word character
// (Alphabetic, a mark, a decimal digit, connector punctuation or a join control), \d a
// decimal digit, \s White_Space, and \b and \B are boundaries of that \w. `$` matches only at
// the very end of the subject, and every match runs under a backtracking budget: running out
// of it is an error, never a silent "no match". A compiled Regex is immutable and may be
// shared across threads; copies share the code.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/expected.hpp"

namespace vell::util {

// A failure to compile a pattern or to finish a match, with the engine's own message.
struct RegexError {
  enum class Kind {
    kPattern,  // the pattern does not compile
    kBudget,   // a match ran out of its backtracking, depth or heap budget: no verdict either way
    kFailure,  // the engine failed otherwise (out of memory, say)
  };

  std::string message;
  // Byte offset: into the pattern for a compile error, into the subject (where the failing
  // attempt started) for a match error.
  std::size_t offset = 0;
  Kind kind = Kind::kFailure;

  bool budget_exhausted() const { return kind == Kind::kBudget; }

  bool operator==(const RegexError&) const = default;
};

struct RegexOptions {
  bool case_insensitive = false;  // Unicode simple case folding
};

// A half-open byte range [begin, end) of a subject.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;

  bool operator==(const Span&) const = default;
};

namespace detail {
struct RegexCode;
}

// The groups of one match. Texts are views into the matched subject, which must outlive them.
class Captures {
 public:
  // Returns the number of groups, the whole match (group 0) included.
  std::size_t size() const { return spans_.size(); }
  // Returns the whole match.
  std::string_view text() const;
  // Returns the byte range of the whole match.
  Span span() const;
  // Returns the text of group `index`, or nothing when it did not take part or does not exist.
  std::optional<std::string_view> group(std::size_t index) const;
  // Returns the byte range of group `index`, or nothing as for group().
  std::optional<Span> group_span(std::size_t index) const;
  // Returns the text of the named group; with duplicate names the first that took part.
  std::optional<std::string_view> named(std::string_view name) const;

 private:
  friend class Regex;
  Captures(std::shared_ptr<const detail::RegexCode> code, std::string_view subject,
           std::vector<std::optional<Span>> spans);

  std::shared_ptr<const detail::RegexCode> code_;
  std::string_view subject_;
  std::vector<std::optional<Span>> spans_;
};

class Regex {
 public:
  // Compiles `pattern`; a rejected pattern gives the engine's message and the offending offset.
  static Expected<Regex, RegexError> compile(std::string_view pattern, RegexOptions options = {});

  // Returns the pattern text exactly as given to compile().
  const std::string& pattern() const;
  // Returns the number of capture groups, group 0 not counted.
  std::size_t group_count() const;
  // Returns the index of the named group (the first, when the name is used more than once).
  std::optional<std::size_t> group_index(std::string_view name) const;

  // Returns whether the pattern matches anywhere in `subject`.
  Expected<bool, RegexError> is_match(std::string_view subject) const;
  // Returns whether the pattern matches the whole of `subject`.
  Expected<bool, RegexError> is_full_match(std::string_view subject) const;
  // Returns the first match starting at or after byte `start`, or nothing.
  Expected<std::optional<Captures>, RegexError> search(std::string_view subject,
                                                       std::size_t start = 0) const;
  // Returns the match that covers the whole of `subject`, or nothing.
  Expected<std::optional<Captures>, RegexError> full_match(std::string_view subject) const;
  // Returns every non-overlapping match, left to right; an empty match never repeats a position.
  Expected<std::vector<Captures>, RegexError> find_all(std::string_view subject) const;

 private:
  explicit Regex(std::shared_ptr<const detail::RegexCode> code) : code_(std::move(code)) {}

  std::shared_ptr<const detail::RegexCode> code_;
};

// Returns `text` with every pattern metacharacter escaped, so that it matches itself literally.
std::string regex_escape(std::string_view text);

}  // namespace vell::util

#pragma once
// Whether a test result answers a source link by name. A link names its test as the source
// declares it (function, title, template title, suite, display names, a case, a group); a
// runner reports it qualified, decorated with parameters, prefixed with DISABLED_ or with
// the template filled in.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/evidence/test_result.hpp"
#include "util/regex.hpp"

namespace vell::evidence {

/// The seven characters that may stand right before a matched name (and after a group name).
/// Inline: it runs on every byte of every reported name.
inline bool is_name_separator(char32_t c) {
  return c == ' ' || c == '#' || c == '$' || c == '.' || c == '/' || c == ':' || c == '>';
}

/// The name of a link's test: `test_name`, behind "<suite>." when there is a suite, with
/// every "DISABLED_" removed from both.
std::string link_test_name(std::string_view test_name, const std::optional<std::string>& suite);

/// The expression of a title template (printf directives, ${expr}, $word, {word} each stand
/// for at least one character), anchored at the end and after a separator or the start;
/// nothing for a text without placeholders or one that does not compile.
std::optional<util::Regex> template_regex(std::string_view text);

/// A reported name without surrounding white space, one trailing "()", and then an argument
/// list, a bracketed parameter id and a "/<digits>" instance suffix.
std::string_view base_name(std::string_view text);

/// The names under which a result is compared, in order of preference: its name, then
/// "<classname>.<name>" unless the name already starts with the class name; "DISABLED_"
/// removed.
std::vector<std::string> candidate_names(const TestResult& result);
/// The same into `names`, whose strings keep their storage from one result to the next.
void candidate_names(const TestResult& result, std::vector<std::string>& names);

/// The names a link answers to, built once per link.
class NamePattern {
 public:
  struct Entry {
    std::string text;
    std::optional<util::Regex> regex;  // present for a title template
  };

  /// `name` is the link's test name (link_test_name); aliases are taken as written.
  NamePattern(std::string name, const std::vector<std::string>& aliases,
              std::optional<std::string> case_name, bool group);

  const std::vector<Entry>& patterns() const { return patterns_; }
  const std::optional<std::string>& case_name() const { return case_name_; }
  bool group() const { return group_; }

  /// Whether any entry accepts `text`: a template anywhere in it, a plain name as the whole
  /// text or as its ending right after a separator.
  bool matches_name(std::string_view text) const;

  /// Whether the result answers the link by one of its candidate names (as candidate_names
  /// gives them for this result).
  bool matches(const TestResult& result, const std::vector<std::string>& candidates) const;

 private:
  bool matches_candidate(const TestResult& result, std::string_view candidate) const;
  bool matches_case(std::string_view candidate, std::string_view case_name) const;

  std::vector<Entry> patterns_;
  std::optional<std::string> case_name_;
  bool group_ = false;
};

}  // namespace vell::evidence

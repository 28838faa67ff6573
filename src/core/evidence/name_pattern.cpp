#include "core/evidence/name_pattern.hpp"

#include <algorithm>

#include "core/evidence/id_escapes.hpp"
#include "util/utf8.hpp"

namespace vell::evidence {
namespace {

constexpr std::string_view kDisabled = "DISABLED_";

void assign_without_disabled(std::string& out, std::string_view text) {
  out.clear();
  std::size_t start = 0;
  for (std::size_t at = text.find(kDisabled); at != std::string_view::npos;
       at = text.find(kDisabled, start)) {
    out.append(text.substr(start, at - start));
    start = at + kDisabled.size();
  }
  out.append(text.substr(start));
}

std::string without_disabled(std::string_view text) {
  std::string out;
  assign_without_disabled(out, text);
  return out;
}

const util::Regex& placeholder() {
  static const util::Regex regex =
      util::Regex::compile(R"(%[sdifjoc#]|\$\{[^}]*\}|\$\w+|\{\w+\})").value();
  return regex;
}

const util::Regex& params() {
  static const util::Regex regex =
      util::Regex::compile(R"(^(.*?[\w$])(?:\(.*\))?(?:\[[^\]]*\])?(?:/\d+)?$)").value();
  return regex;
}

bool separator_byte(std::string_view text, std::size_t index) {
  // Separators are ASCII, so a byte that continues or starts a longer sequence is none.
  return is_name_separator(static_cast<unsigned char>(text[index]));
}

// `name` equals `text` or ends it right after a separator.
bool ends_with_name(std::string_view text, std::string_view name) {
  if (text == name) return true;
  if (text.size() <= name.size() || !text.ends_with(name)) return false;
  return separator_byte(text, text.size() - name.size() - 1);
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// `name` occurs in `text` between separators (or the ends).
bool contains_bounded(std::string_view text, std::string_view name) {
  for (std::size_t at = text.find(name); at != std::string_view::npos;
       at = text.find(name, at + 1)) {
    const std::size_t after = at + name.size();
    const bool starts = at == 0 || separator_byte(text, at - 1);
    const bool ends = after == text.size() || separator_byte(text, after);
    if (starts && ends) return true;
  }
  return false;
}

// A reported name split at its parameter id, which runs from the first '[' to the end, a
// final ']' dropped: ids hold any text, brackets too (test_index[a[0]]).
struct ParameterId {
  std::string_view name;
  std::string_view id;
  bool closed = false;  // the name ended with the ']' that closes the id
};

std::optional<ParameterId> parameter_id(std::string_view candidate) {
  const std::size_t open = candidate.find('[');
  if (open == std::string_view::npos) return std::nullopt;
  ParameterId split{candidate.substr(0, open), candidate.substr(open + 1)};
  if (!split.id.empty() && split.id.ends_with(']')) {
    split.id.remove_suffix(1);
    split.closed = true;
  }
  return split;
}

// The id is the case, or one of its '-'-separated pieces.
bool id_names_case(std::string_view id, std::string_view case_name) {
  if (id == case_name) return true;
  for (std::string_view piece : util::split(id, '-')) {
    if (piece == case_name) return true;
  }
  return false;
}

}  // namespace

std::string link_test_name(std::string_view test_name, const std::optional<std::string>& suite) {
  if (!suite) return without_disabled(test_name);
  return without_disabled(*suite) + "." + without_disabled(test_name);
}

std::optional<util::Regex> template_regex(std::string_view text) {
  // Every placeholder holds a '%', '$' or '{': most names hold none and are spared the
  // expression.
  if (std::none_of(text.begin(), text.end(), [](char c) { return c == '%' || c == '$' || c == '{'; })) {
    return std::nullopt;
  }
  auto found = placeholder().find_all(text);
  if (!found || found->empty()) return std::nullopt;
  std::string pattern = "(?:^|[.:/> #$])";
  std::size_t previous = 0;
  for (const util::Captures& match : *found) {
    const util::Span span = match.span();
    pattern += util::regex_escape(text.substr(previous, span.begin - previous));
    pattern += ".+?";
    previous = span.end;
  }
  pattern += util::regex_escape(text.substr(previous));
  pattern += "$";
  auto compiled = util::Regex::compile(pattern);
  if (!compiled) return std::nullopt;
  return std::move(*compiled);
}

std::string_view base_name(std::string_view text) {
  auto plain_ascii = [](char c) { return c > ' ' && c < 0x7F; };
  std::string_view rest = text;
  if (rest.empty() || !plain_ascii(rest.front()) || !plain_ascii(rest.back())) {
    rest = util::trim_whitespace(text);
  }
  if (rest.ends_with("()")) rest.remove_suffix(2);
  // Without an argument list, a bracket or a slash nothing can be cut off: a name ending in
  // an ASCII word character or '$' is its own base (the common case, spared the expression).
  auto word_end = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '$';
  };
  // A plain loop: find_first_of would search the three characters for every byte.
  auto cuts = [](char c) { return c == '(' || c == '[' || c == '/'; };
  if (!rest.empty() && word_end(rest.back()) && std::none_of(rest.begin(), rest.end(), cuts)) {
    return rest;
  }
  auto match = params().search(rest);
  if (match && *match) {
    if (auto group = (*match)->group(1)) return *group;
  }
  return rest;
}

std::vector<std::string> candidate_names(const TestResult& result) {
  std::vector<std::string> names;
  candidate_names(result, names);
  return names;
}

void candidate_names(const TestResult& result, std::vector<std::string>& names) {
  const bool qualified = !result.classname.empty() && !result.name.starts_with(result.classname);
  names.resize(qualified ? 2 : 1);
  assign_without_disabled(names[0], result.name);
  if (!qualified) return;
  std::string& joined = names[1];
  joined.assign(result.classname);
  joined += '.';
  joined += result.name;
  if (joined.find(kDisabled) != std::string::npos) joined = without_disabled(joined);
}

NamePattern::NamePattern(std::string name, const std::vector<std::string>& aliases,
                         std::optional<std::string> case_name, bool group)
    : case_name_(std::move(case_name)), group_(group) {
  patterns_.reserve(aliases.size() + 1);
  auto regex = template_regex(name);
  patterns_.push_back({std::move(name), std::move(regex)});
  for (const std::string& alias : aliases) patterns_.push_back({alias, template_regex(alias)});
}

bool NamePattern::matches_name(std::string_view text) const {
  for (const Entry& entry : patterns_) {
    if (entry.regex) {
      // A match that runs out of its budget counts as no match.
      if (entry.regex->is_match(text).value_or(false)) return true;
    } else if (ends_with_name(text, entry.text)) {
      return true;
    }
  }
  return false;
}

bool NamePattern::matches(const TestResult& result,
                          const std::vector<std::string>& candidates) const {
  for (const std::string& candidate : candidates) {
    if (matches_candidate(result, candidate)) return true;
  }
  return false;
}

bool NamePattern::matches_candidate(const TestResult& result, std::string_view candidate) const {
  if (group_) {
    return contains_bounded(result.classname + " " + std::string(candidate), patterns_[0].text);
  }
  if (!case_name_) {
    if (matches_name(base_name(candidate))) return true;
    // An id holding ']' is past base_name's reading; every case of the test, failed ones
    // above all, must still reach the link.
    const auto split = parameter_id(candidate);
    return split && split->closed && matches_name(split->name);
  }
  if (matches_case(candidate, *case_name_)) return true;
  return result.value_param == *case_name_ && matches_name(base_name(candidate));
}

bool NamePattern::matches_case(std::string_view candidate, std::string_view case_name) const {
  if (patterns_[0].regex) return matches_name(candidate) && contains(candidate, case_name);
  if (const auto split = parameter_id(candidate)) {
    if (!matches_name(split->name)) return false;
    if (id_names_case(split->id, case_name)) return true;
    // The source writes the case as it is; pytest escapes what is not ASCII in the id.
    const auto undone = undo_non_ascii_escapes(split->id);
    return undone && id_names_case(*undone, case_name);
  }
  if (const std::size_t slash = candidate.rfind('/'); slash != std::string_view::npos) {
    const std::string_view suffix = candidate.substr(slash + 1);
    if (!matches_name(candidate.substr(0, slash))) return false;
    std::string underscored(case_name);
    for (char& c : underscored) {
      if (c == ' ') c = '_';
    }
    return suffix == case_name || suffix == underscored;
  }
  return false;
}

}  // namespace vell::evidence

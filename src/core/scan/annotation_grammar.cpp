#include "core/scan/annotation_grammar.hpp"

#include <algorithm>
#include <cstring>

#include "core/scan/pattern.hpp"
#include "util/utf8.hpp"

namespace vell::scan {

namespace {

struct Grammar {
  // Group 1 the activity, group 2 the case.
  Pattern annotation{
      R"re(^\s*(?:#\[|@)\s*(?:[\w:.]+(?:::|\.))?verifies\(\s*"([^"]+)"\s*(?:,\s*case\s*=\s*"([^"]*)"\s*)?,?\s*\))re"};
  // The first line of the decorator form split over several lines.
  Pattern split_open{R"re(^\s*(?:#\[|@)\s*(?:[\w:.]+(?:::|\.))?verifies\(\s*$)re"};
  // Group 1 the activity, group 2 the case.
  Pattern comment_tag{
      R"re(^\s*(?://+|#|/\*+|\*|--)\s*vell:\s*verifies\s+([\w.:-]+)(?:\s+case\s+"([^"]*)")?)re"};
  // Group 1 the display name, escapes undecoded.
  Pattern display{
      R"re((?:@DisplayName\s*\(\s*|\bname\s*=\s*|\bDisplayName\s*=\s*)"((?:[^"\\]|\\.)*)")re"};
  Pattern each_open{R"re(^\s*(?:it|test|specify)\b[\w.\s]*\.\s*each\s*\(\s*[\[`])re"};
  // Groups 1 to 3: the title in double quotes, single quotes or backticks.
  Pattern each_title{R"re(^\s*[\]`)]*\s*\)\s*\(\s*(?:"([^"]*)"|'([^']*)'|`([^`]*)`))re"};
};

// Built on first use; the initialisation of a function-local static is synchronised, and
// the patterns are only read afterwards.
const Grammar& grammar() {
  static const Grammar compiled;
  return compiled;
}

// The activity and the case each take a line of their own, or share one.
constexpr std::size_t kSplitArgumentLines = 2;

std::optional<Annotation> annotation_from(const util::Captures& captures) {
  Annotation found{std::string(captures.group(1).value_or("")), std::nullopt};
  if (auto case_name = captures.group(2)) found.case_name = std::string(*case_name);
  return found;
}

}  // namespace

bool may_hold_annotation(std::string_view text) {
  return find_annotation_word(text, 0) != std::string_view::npos;
}

std::size_t find_annotation_word(std::string_view text, std::size_t from) {
  // memmem's set-up outweighs its speed on a line; on a whole file it pays.
  constexpr std::size_t kShortText = 512;
  if (from >= text.size()) return std::string_view::npos;
  if (text.size() - from < kShortText) return text.find(kAnnotationWord, from);
  const void* found = ::memmem(text.data() + from, text.size() - from, kAnnotationWord.data(),
                               kAnnotationWord.size());
  if (found == nullptr) return std::string_view::npos;
  return static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

std::optional<Annotation> recognize_annotation(std::string_view line) {
  if (!may_hold_annotation(line)) return std::nullopt;
  // The decorator form opens with "@" or "#["; a comment marker, the common case, has neither
  // and is spared that pattern.
  const bool decorator_mark =
      line.find('@') != std::string_view::npos || line.find("#[") != std::string_view::npos;
  if (decorator_mark) {
    if (auto captures = grammar().annotation.search(line)) return annotation_from(*captures);
  }
  if (auto captures = grammar().comment_tag.search(line)) return annotation_from(*captures);
  return std::nullopt;
}

std::optional<SplitAnnotation> recognize_split_annotation(
    const std::vector<std::string_view>& lines, std::size_t at) {
  const std::string_view first = util::trim_whitespace(lines[at]);
  if (!first.ends_with('(') || !grammar().split_open.matches(first)) return std::nullopt;
  // The lines joined by spaces read as the one-line form would.
  std::string joined(first);
  const std::size_t last = std::min(at + kSplitArgumentLines + 1, lines.size() - 1);
  for (std::size_t idx = at + 1; idx <= last; ++idx) {
    const std::string_view trimmed = util::trim_whitespace(lines[idx]);
    if (trimmed.empty()) return std::nullopt;
    joined += ' ';
    joined += trimmed;
    if (!trimmed.starts_with(')')) continue;
    auto captures = grammar().annotation.search(joined);
    if (!captures) return std::nullopt;
    return SplitAnnotation{*annotation_from(*captures), idx};
  }
  return std::nullopt;
}

bool is_comment_annotation(std::string_view line) {
  return may_hold_annotation(line) && grammar().comment_tag.matches(line);
}

std::optional<std::string> display_name(std::string_view line) {
  auto captures = grammar().display.search(line);
  if (!captures) return std::nullopt;
  const std::string_view raw = captures->group(1).value_or("");
  std::string name;
  name.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '"') ++i;
    name.push_back(raw[i]);
  }
  return name;
}

bool opens_each_table(std::string_view line) { return grammar().each_open.matches(line); }

std::optional<std::string> each_title(std::string_view line) {
  auto captures = grammar().each_title.search(line);
  if (!captures) return std::nullopt;
  auto title = first_group(*captures, 1, 3);
  if (!title) return std::nullopt;
  return std::string(*title);
}

}  // namespace vell::scan

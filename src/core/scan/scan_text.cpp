#include "core/scan/scan_text.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "core/scan/annotation_grammar.hpp"
#include "core/scan/declarations.hpp"
#include "core/scan/source_hash.hpp"
#include "core/scan/source_lines.hpp"
#include "util/utf8.hpp"

namespace vell::scan {

namespace {

constexpr std::size_t kSearchDown = 40;
constexpr std::size_t kTitleSearch = 2000;

using Lines = std::vector<std::string_view>;

// `syntax` is the file's: the test's body ends where its brackets, counted as in the attribute
// lines, say it does.
void attach(SourceLink& link, const Lines& lines, Declaration found, std::size_t declaration_line,
            std::size_t hash_start, Syntax syntax, util::Sha256& digest) {
  link.test_name = std::move(found.name);
  link.suite = std::move(found.suite);
  link.aliases = std::move(found.aliases);
  link.group = found.group;
  link.test_line = declaration_line + 1;
  link.source_hash = source_hash(lines, declaration_line, hash_start, syntax, digest);
}

// The declaration below the annotation that ends on line `at`, with the display names
// collected from the attribute lines in between; the search ends at the first line that is
// neither blank, comment, attribute nor declaration. Brackets count by the file's `syntax`, so
// that one in a string or a comment keeps no attribute open.
bool attach_below(SourceLink& link, const Lines& lines, std::size_t at, Syntax syntax,
                  util::Sha256& digest) {
  long depth = 0;
  BracketCounter brackets(syntax, Brackets::kAll);
  std::vector<std::string> names;
  const std::size_t last = std::min(at + kSearchDown, lines.size() - 1);
  for (std::size_t idx = at + 1; idx <= last; ++idx) {
    const std::string_view trimmed = util::trim_whitespace(lines[idx]);
    if (depth >= 1) {
      // Inside an attribute spread over several lines, whatever the line looks like.
      depth += brackets.count(trimmed).balance;
      if (auto name = display_name(trimmed)) names.push_back(std::move(*name));
      continue;
    }
    // Inside a comment or string that an earlier line opened, or a comment of its own.
    if (brackets.continues() || is_comment_line(trimmed)) {
      brackets.count(trimmed);
      continue;
    }
    if (trimmed.empty()) continue;
    if (is_attribute_line(trimmed)) {
      depth = std::max(brackets.count(trimmed).balance, 0L);
      if (auto name = display_name(trimmed)) names.push_back(std::move(*name));
      continue;
    }
    auto found = declaration(trimmed);
    if (!found) return false;
    found->aliases = std::move(names);
    attach(link, lines, std::move(*found), idx, at + 1, syntax, digest);
    return true;
  }
  return false;
}

// The title of a table-driven test whose table opens on line `open`.
std::optional<std::string> table_title(const Lines& lines, std::size_t open) {
  const std::size_t last = std::min(open + kTitleSearch, lines.size() - 1);
  for (std::size_t idx = open + 1; idx <= last; ++idx) {
    if (auto title = each_title(lines[idx])) return title;
  }
  return std::nullopt;
}

// Walks up from the annotation on line `at` through ever shallower lines to the declaration
// or table-driven test that encloses it.
void attach_above(SourceLink& link, const Lines& lines, std::size_t at, Syntax syntax,
                  util::Sha256& digest) {
  std::size_t threshold = indentation(lines[at]);
  for (std::size_t idx = at; idx-- > 0;) {
    const std::string_view line = lines[idx];
    if (util::is_blank(line)) continue;
    const std::size_t indent = indentation(line);
    if (indent >= threshold) continue;
    if (auto found = declaration(line)) {
      attach(link, lines, std::move(*found), idx, idx, syntax, digest);
      return;
    }
    if (opens_each_table(line)) {
      if (auto title = table_title(lines, idx)) {
        attach(link, lines, Declaration{std::move(*title), {}, std::nullopt, false}, idx, idx,
               syntax, digest);
        return;
      }
    }
    if (indent == 0) return;
    threshold = indent;
  }
}

}  // namespace

std::vector<SourceLink> scan_text(const std::filesystem::path& path, std::string_view text) {
  std::vector<SourceLink> links;
  // Every annotation holds the word, so only the lines it is found on are looked at: most
  // files, and most lines of the rest, are passed over by one search through the text.
  std::size_t hit = find_annotation_word(text, 0);
  if (hit == std::string_view::npos) return links;
  const Lines lines = util::split_lines(text);
  const Syntax syntax = syntax_of(path);
  util::Sha256 digest;  // one for all the file's test bodies
  std::size_t i = 0;
  while (hit != std::string_view::npos) {
    // Lines are views into the text: skip those ending before the word does.
    const char* word_end = text.data() + hit + kAnnotationWord.size();
    while (lines[i].data() + lines[i].size() < word_end) ++i;
    hit = find_annotation_word(
        text, static_cast<std::size_t>(lines[i].data() + lines[i].size() - text.data()));
    auto annotation = recognize_annotation(lines[i]);
    std::size_t annotation_end = i;  // the test is looked for below this line
    if (!annotation) {
      auto split = recognize_split_annotation(lines, i);
      if (!split) continue;
      annotation = std::move(split->annotation);
      annotation_end = split->last_line;
    }
    SourceLink link;
    link.activity = std::move(annotation->activity);
    link.path = path;
    link.line = i + 1;
    link.case_name = std::move(annotation->case_name);
    if (!attach_below(link, lines, annotation_end, syntax, digest) && link.case_name) {
      attach_above(link, lines, i, syntax, digest);
    }
    links.push_back(std::move(link));
  }
  return links;
}

}  // namespace vell::scan

#include "core/evidence/match_results.hpp"

#include <algorithm>
#include <variant>

#include "core/evidence/name_pattern.hpp"
#include "core/evidence/result_index.hpp"
#include "util/path.hpp"
#include "util/utf8.hpp"

namespace vell::evidence {
namespace {

using scan::SourceLink;

bool is_word_character(char32_t c) { return c == '_' || util::is_alphabetic(c) || util::is_numeric(c); }

// The character that ends right before byte `end` of `text`.
char32_t character_before(std::string_view text, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return util::decode_code_point(text, start).value;
}

std::string display_path(const std::filesystem::path& path) {
  std::string text = util::utf8_lossy(path.native());
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// The file name, stem and extension as std::filesystem::path gives them, read off the
// native text instead of built as paths: matching asks for them once per link and result.
std::string_view file_name_of(const std::filesystem::path& path) {
  const std::string_view text = path.native();
  if (text.empty() || text.back() == '/') return {};
  const std::size_t slash = text.rfind('/');
  return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

// Where the extension of a file name starts (its size when it has none).
std::size_t extension_start(std::string_view name) {
  if (name == "." || name == "..") return name.size();
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name.size() : dot;
}

std::string_view stem_of(const std::filesystem::path& path) {
  const std::string_view name = file_name_of(path);
  return name.substr(0, extension_start(name));
}

std::string_view extension_of(const std::filesystem::path& path) {
  const std::string_view name = file_name_of(path);
  return name.substr(extension_start(name));
}

// The file stem when it is UTF-8, else nothing.
std::optional<std::string_view> utf8_stem(const std::filesystem::path& path) {
  const std::string_view stem = stem_of(path);
  if (stem.empty() || !util::is_valid_utf8(stem)) return std::nullopt;
  return stem;
}

// `display` is the link's display_path.
bool is_plausible(const TestResult& result, const SourceLink& link, std::string_view display,
                  const std::set<std::string, std::less<>>& integration_stems) {
  std::string haystack;
  haystack.reserve(result.classname.size() + 1 + result.name.size());
  haystack += result.classname;
  haystack += ' ';
  haystack += result.name;
  std::string_view stem_part = utf8_stem(link.path).value_or("");
  stem_part = stem_part.substr(0, stem_part.find('.'));
  if (extension_of(link.path) == ".rs") {
    if (is_rs_integration_test(link.path)) {
      return contains_word(haystack, stem_part) || result.classname == "integration";
    }
    if (result.classname == "integration") return false;
    return std::none_of(integration_stems.begin(), integration_stems.end(),
                        [&](const std::string& stem) {
                          return result.classname.ends_with("::" + stem);
                        });
  }
  return contains_word(haystack, stem_part) ||
         haystack.find(display) != std::string::npos;
}

std::string candidate_text(const TestResult& result) {
  return result.classname.empty() ? result.name : result.classname + "::" + result.name;
}

// The results that answer one link, or the ambiguity that keeps them from counting.
// `answering` holds the positions of the results that answer the link by name; `display`
// is the link's display_path.
std::variant<std::vector<const TestResult*>, Ambiguity> results_for(
    const SourceLink& link, std::string_view display, const std::vector<std::size_t>& answering,
    const std::vector<TestResult>& results,
    const std::set<std::string, std::less<>>& integration_stems) {
  std::vector<const TestResult*> matched;
  for (std::size_t i : answering) matched.push_back(&results[i]);

  const bool any_file = std::any_of(matched.begin(), matched.end(),
                                    [](const TestResult* r) { return r->file.has_value(); });
  if (any_file) {
    std::erase_if(matched, [&](const TestResult* r) {
      return r->file && !same_file(*r->file, link.path);
    });
  }

  // pytest and unittest runners name a test's module in its class name (or report its file),
  // so a result for a link in a Python file that names neither is another file's test of the
  // same name, even where it is the only one: a shard of the suite, a `-k` selection or a
  // module that failed to import ran only the other. Runners of other languages often report
  // no file at all, so there the plausible results are only preferred.
  const bool python = extension_of(link.path) == ".py";
  std::vector<const TestResult*> plausible;
  for (const TestResult* r : matched) {
    // A reported file left here is the link's own.
    if ((python && r->file) || is_plausible(*r, link, display, integration_stems)) {
      plausible.push_back(r);
    }
  }
  if (!plausible.empty() || python) matched = std::move(plausible);

  if (!link.group) {
    // Whether the results come from at least two sources: one differing from the first
    // tells, no set needed.
    std::optional<std::string_view> first_source;
    bool several_sources = false;
    for (const TestResult* r : matched) {
      const std::string_view source = r->file ? std::string_view(*r->file) : base_name(r->classname);
      if (!first_source) {
        first_source = source;
      } else if (source != *first_source) {
        several_sources = true;
        break;
      }
    }
    if (several_sources) {
      std::set<std::string> candidates;
      for (const TestResult* r : matched) candidates.insert(candidate_text(*r));
      if (candidates.size() >= 2) {
        // The path as written: unlike the test entries, a backslash stays a backslash.
        return Ambiguity{util::utf8_lossy(link.path.native()) + ":" + std::to_string(link.line) +
                             " " + *link.test_name,
                         {candidates.begin(), candidates.end()}};
      }
    }
  }
  return matched;
}

// `display` is the link's display_path.
std::string test_entry(const TestResult& result, const SourceLink& link, std::string_view display) {
  std::string text = result.name;
  if (const std::size_t chain = text.rfind(" > "); chain != std::string::npos) {
    text = text.substr(chain + 3);
  }
  if (link.suite) {
    const std::string qualifier = *link.suite + ".";
    if (const std::size_t at = text.find(qualifier); at != std::string::npos) {
      text = text.substr(at + qualifier.size());
    }
  }
  if (const std::size_t slash = text.rfind('/'); slash != std::string::npos && result.value_param) {
    const std::string_view instance = std::string_view(text).substr(slash + 1);
    if (std::all_of(instance.begin(), instance.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      text = text.substr(0, slash) + "/" + *result.value_param;
    }
  }
  std::string entry;
  entry.reserve(display.size() + 2 + text.size());
  entry += display;
  entry += "::";
  entry += text;
  return entry;
}

}  // namespace

bool contains_word(std::string_view text, std::string_view word) {
  if (word.empty()) return false;
  for (std::size_t at = text.find(word); at != std::string_view::npos;
       at = text.find(word, at + word.size())) {
    const std::size_t end = at + word.size();
    const bool free_before = at == 0 || !is_word_character(character_before(text, at));
    const bool free_after =
        end == text.size() || !is_word_character(util::decode_code_point(text, end).value);
    if (free_before && free_after) return true;
  }
  return false;
}

bool is_rs_integration_test(const std::filesystem::path& path) {
  if (extension_of(path) != ".rs") return false;
  return std::any_of(path.begin(), path.end(),
                     [](const std::filesystem::path& part) { return part.native() == "tests"; });
}

bool same_file(std::string_view reported, const std::filesystem::path& link_path) {
  // Both component lists are walked from their ends, pairwise, without being collected.
  // Reported components split at '/' and '\\'; empty ones and "." count for neither. A
  // runner joins an include directory ending in ".." with the file's name, so each ".." of
  // the reported name takes away the component before it; walking backwards, a ".." is
  // owed until a component pays it, and the ones nothing pays stay as ".." at the front.
  std::size_t reported_end = reported.size();
  std::size_t owed = 0;
  auto previous_reported = [&]() -> std::optional<std::string_view> {
    while (reported_end != std::string_view::npos) {
      std::size_t separator = std::string_view::npos;
      for (std::size_t i = reported_end; i-- > 0;) {
        if (reported[i] == '/' || reported[i] == '\\') {
          separator = i;
          break;
        }
      }
      const std::size_t start = separator == std::string_view::npos ? 0 : separator + 1;
      const std::string_view part = reported.substr(start, reported_end - start);
      reported_end = separator;
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        ++owed;
      } else if (owed > 0) {
        --owed;
      } else {
        return part;
      }
    }
    if (owed == 0) return std::nullopt;
    --owed;
    return std::string_view("..");
  };
  auto link_part = link_path.end();
  auto previous_link = [&]() -> std::optional<std::string_view> {
    while (link_part != link_path.begin()) {
      const std::string_view text = (--link_part)->native();
      if (!text.empty() && text != "." && util::is_valid_utf8(text)) return text;
    }
    return std::nullopt;
  };
  std::optional<std::string_view> ours = previous_reported();
  std::optional<std::string_view> theirs = previous_link();
  if (!ours || !theirs) return false;
  while (ours && theirs) {
    if (*ours != *theirs) return false;
    ours = previous_reported();
    theirs = previous_link();
  }
  return true;
}

std::optional<std::string> combined_hash(const std::vector<const SourceLink*>& links) {
  std::vector<std::string_view> hashes;
  hashes.reserve(links.size());
  for (const SourceLink* link : links) {
    if (!link->source_hash) return std::nullopt;
    hashes.push_back(*link->source_hash);
  }
  std::sort(hashes.begin(), hashes.end());
  hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
  std::string joined;
  for (std::string_view hash : hashes) {
    if (!joined.empty()) joined += '+';
    joined += hash;
  }
  return joined;
}

ResultMatching::ResultMatching(const std::vector<SourceLink>& links)
    : links_(links), pattern_of_(links.size(), 0) {
  // Each link's name pattern is built once and indexed, so every result is offered only to
  // the links whose names it can answer to.
  patterns_.reserve(links.size());
  for (std::size_t i = 0; i < links.size(); ++i) {
    const SourceLink& link = links[i];
    if (!link.test_name) continue;
    pattern_of_[i] = patterns_.size();
    patterns_.emplace_back(link_test_name(*link.test_name, link.suite), link.aliases,
                           link.case_name, link.group);
  }
  std::vector<const NamePattern*> pointers;
  pointers.reserve(patterns_.size());
  for (const NamePattern& pattern : patterns_) pointers.push_back(&pattern);
  index_ = std::make_unique<ResultIndex>(pointers);
  answering_.resize(patterns_.size());
}

ResultMatching::~ResultMatching() = default;

bool ResultMatching::note_answers(const TestResult& result) {
  ++seen_;
  const std::vector<std::uint32_t> links = index_->links_answered_by(result);
  for (std::uint32_t link : links) answering_[link].push_back(kept_.size());
  return !links.empty();  // a result that answers no link is not needed again
}

void ResultMatching::add(const TestResult& result) {
  if (note_answers(result)) kept_.push_back(result);
}

void ResultMatching::add(TestResult&& result) {
  if (note_answers(result)) kept_.push_back(std::move(result));
}

std::map<std::string, ActivityRun> ResultMatching::runs() const {
  // The links grouped by activity, bytewise, each group in the links' order: sorted once
  // instead of looked up in a map link by link.
  std::vector<const SourceLink*> ordered;
  ordered.reserve(links_.size());
  std::set<std::string, std::less<>> integration_stems;
  for (const SourceLink& link : links_) {
    ordered.push_back(&link);
    if (is_rs_integration_test(link.path)) {
      if (auto stem = utf8_stem(link.path)) integration_stems.emplace(*stem);
    }
  }
  std::stable_sort(ordered.begin(), ordered.end(), [](const SourceLink* a, const SourceLink* b) {
    return a->activity < b->activity;
  });

  std::map<std::string, ActivityRun> runs;
  std::vector<const SourceLink*> activity_links;
  for (auto group = ordered.begin(); group != ordered.end();) {
    const std::string& activity = (*group)->activity;
    const auto group_end = std::find_if(
        group, ordered.end(), [&](const SourceLink* link) { return link->activity != activity; });
    activity_links.assign(group, group_end);
    group = group_end;
    ActivityRun run;
    std::set<std::string> tests;
    bool matched_any = false;
    for (const SourceLink* link : activity_links) {
      if (!link->test_name) continue;
      const std::size_t position = static_cast<std::size_t>(link - links_.data());
      const std::vector<std::size_t>& answering = answering_[pattern_of_[position]];
      // Only a link that some result answers shows its path.
      const std::string display = answering.empty() ? std::string() : display_path(link->path);
      auto answer = results_for(*link, display, answering, kept_, integration_stems);
      if (auto* ambiguity = std::get_if<Ambiguity>(&answer)) {
        matched_any = true;
        run.ambiguous.push_back(std::move(*ambiguity));
        continue;
      }
      auto& matched = std::get<std::vector<const TestResult*>>(answer);
      if (!matched.empty()) matched_any = true;
      std::erase_if(matched, [](const TestResult* r) { return r->state == TestState::kSkipped; });
      if (matched.empty()) {
        run.missing.push_back(*link->test_name);
        continue;
      }
      for (const TestResult* r : matched) {
        if (r->state == TestState::kFailed) run.any_failed = true;
        tests.insert(test_entry(*r, *link, display));
      }
    }
    if (!matched_any) continue;
    run.tests.assign(tests.begin(), tests.end());
    run.tests_hash = combined_hash(activity_links);
    runs.emplace_hint(runs.end(), activity, std::move(run));
  }
  return runs;
}

std::map<std::string, ActivityRun> match_results(const std::vector<SourceLink>& links,
                                                 const std::vector<TestResult>& results) {
  ResultMatching matching(links);
  for (const TestResult& result : results) matching.add(result);
  return matching.runs();
}

}  // namespace vell::evidence

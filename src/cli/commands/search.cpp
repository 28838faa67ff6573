/*
 * Looks for one literal pattern in the text fields of every requirement, need and stakeholder in
 * the loaded set. Each item is flattened into label and text pairs, the pairs that pass the field
 * filter are matched, and an item with at least one match becomes a hit. Hits are gathered before
 * any of them is printed, so a matcher error leaves no partial result, and then go out as coloured
 * text or as one JSON document. The pairs and matches hold views, not copies, so the loaded set
 * must outlive the hits.
 */
#include "cli/commands/search.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/load_set.hpp"
#include "cli/output/shown_path.hpp"
#include "cli/output/style.hpp"
#include "core/repository/requirement_set.hpp"
#include "util/control_characters.hpp"
#include "util/json_value.hpp"
#include "util/regex.hpp"
#include "util/utf8.hpp"

namespace vell::cli::commands::search {
namespace {

// One field of an item with its matches. `value` is a view of text owned elsewhere, and `ranges`
// are half-open byte offsets into it: begin 4 and end 8 cover bytes 4 to 7.
struct FieldMatch {
  std::string field;
  std::string_view value;
  std::vector<util::Span> ranges;
};

struct Hit {
  model::EntityRef subject;
  std::filesystem::path path;
  std::vector<FieldMatch> matches;
};

using Pairs = std::vector<std::pair<std::string, std::string_view>>;

// Folds only A to Z, so the result does not depend on the locale; other bytes must be equal as
// they are.
bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The parser has already cut comma-separated values into single names.
bool selected(std::string_view label, const std::optional<std::vector<std::string>>& fields) {
  // No filter selects all fields; a filter that holds an empty list selects none.
  if (!fields) return true;
  for (const std::string& name : *fields) {
    if (ascii_iequal(name, label)) return true;
  }
  return false;
}

util::Expected<std::vector<FieldMatch>, util::RegexError> search_fields(
    const Pairs& pairs, const util::Regex& matcher,
    const std::optional<std::vector<std::string>>& fields) {
  std::vector<FieldMatch> found;
  for (const auto& [label, text] : pairs) {
    if (!selected(label, fields)) continue;
    auto matches = matcher.find_all(text);
    if (!matches) return util::unexpected(std::move(matches).error());
    // A field without a match is dropped, so an empty result means that the item has no hit.
    if (matches->empty()) continue;
    FieldMatch match{label, text, {}};
    for (const util::Captures& captures : *matches) match.ranges.push_back(captures.span());
    found.push_back(std::move(match));
  }
  return found;
}

// Optional fields add a pair only when set, and each keyword gets its own pair under the same
// label, so an item with two matching keywords gives two `keywords` matches.
Pairs requirement_pairs(const model::Requirement& r) {
  Pairs pairs = {{"id", r.id.str()}, {"title", r.title}, {"statement", r.statement}};
  if (r.rationale) pairs.emplace_back("rationale", *r.rationale);
  if (r.notes) pairs.emplace_back("notes", *r.notes);
  for (const auto& keyword : r.keywords) pairs.emplace_back("keywords", keyword);
  return pairs;
}

Pairs need_pairs(const model::Need& n) {
  Pairs pairs = {{"id", n.id.str()}, {"title", n.title}, {"statement", n.statement}};
  if (n.rationale) pairs.emplace_back("rationale", *n.rationale);
  for (const std::string& keyword : n.keywords) pairs.emplace_back("keywords", keyword);
  return pairs;
}

Pairs stakeholder_pairs(const model::Stakeholder& s) {
  Pairs pairs = {{"id", s.id.str()}, {"name", s.name}};
  if (s.role) pairs.emplace_back("role", *s.role);
  if (s.organization) pairs.emplace_back("organization", *s.organization);
  return pairs;
}

// The pattern as a quoted literal: quote, backslash, tab, CR, LF and NUL escaped, other
// control characters as \u{hex}.
std::string quoted(std::string_view pattern) {
  std::string out = "\"";
  for (std::size_t i = 0; i < pattern.size();) {
    const util::CodePoint point = util::decode_code_point(pattern, i);
    // A decoded length of 0 still advances by one byte; otherwise the loop would never get past
    // it.
    const std::size_t length = point.length == 0 ? 1 : point.length;
    const char32_t c = point.value;
    // Tested before the value is looked at: bytes that do not decode are shown as the replacement
    // character's escape, not copied to the output.
    if (!point.valid) {
      out += "\\u{fffd}";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == 0) {
      out += "\\0";
    } else if (util::is_control_character(c)) {
      util::append_escaped_character(out, c);
    } else {
      out.append(pattern.substr(i, length));
    }
    i += length;
  }
  return out + "\"";
}

// Cuts the value into dim text and red matches. The ranges must be in ascending order and must not
// overlap, because `range.begin - at` is the length of the gap since the last match. For `the
// pump` with the range 4 to 8, it paints `the ` dim, `pump` red and an empty rest dim.
std::string marked(const FieldMatch& match, bool styled) {
  const Style dim{Colour::kNone, false, true};
  const Style hit{Colour::kRed, true, false};
  std::string out;
  std::size_t at = 0;
  for (const util::Span& range : match.ranges) {
    out += paint(match.value.substr(at, range.begin - at), dim, styled);
    out += paint(match.value.substr(range.begin, range.end - range.begin), hit, styled);
    at = range.end;
  }
  out += paint(match.value.substr(at), dim, styled);
  return out;
}

void print_text(const Context& ctx, const std::vector<Hit>& hits, std::string_view pattern) {
  const bool styled = ctx.out.styled();
  if (hits.empty()) {
    const bool err_styled = ctx.out.styled();
    ctx.out.error_text(fmt::format("  {} no matches for {}\n",
                                   paint("·", Style{Colour::kNone, false, true}, err_styled),
                                   quoted(pattern)));
    return;
  }
  std::string text;
  std::size_t total = 0;
  for (const Hit& hit : hits) {
    text += "\n" +
            paint(util::utf8_lossy(hit.path.native()), Style{Colour::kNone, true, false, true},
                  styled) +
            "\n";
    for (const FieldMatch& match : hit.matches) {
      text += fmt::format("  {} {}\n",
                          paint(fmt::format("{:<12}", match.field), Style{Colour::kCyan}, styled),
                          marked(match, styled));
      // Counts matching fields, not ranges: a title that contains the pattern three times adds 1.
      ++total;
    }
  }
  text += fmt::format("\n  {} {} match{} for {}\n",
                      paint("·", Style{Colour::kNone, false, true}, styled),
                      paint(std::to_string(total), Style{Colour::kNone, true, false}, styled),
                      total == 1 ? "" : "es", quoted(pattern));
  ctx.out.text(text);
}

CommandResult print_json(const Context& ctx, const std::vector<Hit>& hits) {
  util::JsonValue list = util::JsonValue::array();
  for (const Hit& hit : hits) {
    const std::string& path = hit.path.native();
    // A name that is not UTF-8 cannot be written as a JSON string without changing it.
    if (!util::is_valid_utf8(path)) {
      // One such path fails the whole command, before any of the JSON has been written.
      return util::unexpected(CommandError::error(
          "cannot write the path `" + util::utf8_lossy(path) + "` as JSON: it is not valid UTF-8"));
    }
    util::JsonValue subject = util::JsonValue::object();
    subject.set("id", hit.subject.id());
    subject.set("kind", model::kind_name(hit.subject.kind()));
    util::JsonValue matches = util::JsonValue::array();
    for (const FieldMatch& match : hit.matches) {
      util::JsonValue ranges = util::JsonValue::array();
      for (const util::Span& range : match.ranges) {
        ranges.push_back(util::JsonValue::Array{range.begin, range.end});
      }
      util::JsonValue entry = util::JsonValue::object();
      entry.set("field", match.field);
      entry.set("ranges", std::move(ranges));
      entry.set("value", match.value);
      matches.push_back(std::move(entry));
    }
    util::JsonValue item = util::JsonValue::object();
    item.set("matches", std::move(matches));
    item.set("path", path);
    item.set("subject", std::move(subject));
    list.push_back(std::move(item));
  }
  util::JsonValue document = util::JsonValue::object();
  document.set("hits", std::move(list));
  return exit_zero_after(ctx.out.json(document));
}

}  // namespace

CommandResult run(const Context& ctx, const Args& args) {
  auto loaded = load_set(ctx);
  if (!loaded) return util::unexpected(std::move(loaded).error());
  const repository::RequirementSetData& set = *loaded;

  // Escaping makes the pattern a literal substring, so the dot in `a.b` matches only a dot.
  auto matcher = util::Regex::compile(util::regex_escape(args.pattern),
                                      util::RegexOptions{.case_insensitive = args.ignore_case});
  if (!matcher) return util::unexpected(CommandError::error(matcher.error().message));

  std::vector<Hit> hits;
  // Shared by the three loops below: searches one item and records a hit if a field matched. An
  // item without a known path gets an empty one put through `shown_path`.
  auto visit = [&](model::EntityRef subject, const std::optional<std::filesystem::path>& path,
                   const Pairs& pairs) -> util::Expected<void, util::RegexError> {
    auto found = search_fields(pairs, *matcher, args.field);
    if (!found) return util::unexpected(std::move(found).error());
    if (found->empty()) return {};
    hits.push_back(
        {std::move(subject),
         shown_path(path.value_or(std::filesystem::path()), ctx.options.repo_root),
         std::move(*found)});
    return {};
  };
  auto fail = [](const util::RegexError& error) {
    return util::unexpected(CommandError::error(error.message));
  };
  // Hits keep this order: requirements, then needs, then stakeholders, each in the order of its
  // container.
  for (const auto& [id, item] : set.requirements) {
    if (auto done = visit(id, set.path_of(id), requirement_pairs(item)); !done)
      return fail(done.error());
  }
  for (const auto& [id, item] : set.needs) {
    if (auto done = visit(id, set.path_of(id), need_pairs(item)); !done) return fail(done.error());
  }
  for (const auto& [id, item] : set.stakeholders) {
    if (auto done = visit(id, set.path_of(id), stakeholder_pairs(item)); !done)
      return fail(done.error());
  }

  if (ctx.options.json) return print_json(ctx, hits);
  print_text(ctx, hits, args.pattern);
  // Finding nothing is not a failure: the exit code is 0 with or without hits.
  return ExitCode{0};
}

}  // namespace vell::cli::commands::search

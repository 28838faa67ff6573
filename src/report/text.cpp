/*
 * Turns free text into something that fits one Markdown line or table cell, and supplies the
 * orders and labels the sections share. Whitespace folding happens in one place, append_inline;
 * the cell functions add pipe escaping on top, and the returning forms wrap the appending ones.
 */
#include "report/text.hpp"

#include <algorithm>
#include <array>

#include "util/utf8.hpp"

namespace vell::report {

// A space is only noted when seen and written before the next visible character, so trailing
// whitespace vanishes; leading whitespace is dropped because nothing was written yet. " a \t b "
// becomes "a b".
void append_inline(std::string& out, std::string_view text) {
  bool pending_space = false;
  bool any = false;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    bool space = false;
    if (byte < 0x80) {
      space = byte == ' ' || (byte >= 0x09 && byte <= 0x0d);
    } else {
      const util::CodePoint point = util::decode_code_point(text, at);
      length = point.length;
      // Bytes that do not decode are not whitespace and are copied unchanged.
      space = point.valid && util::is_unicode_whitespace(point.value);
    }
    if (space) {
      pending_space = any;
    } else {
      if (pending_space) out += ' ';
      pending_space = false;
      any = true;
      out.append(text, at, length);
    }
    at += length;
  }
}

std::string inline_text(std::string_view text) {
  std::string out;
  append_inline(out, text);
  return out;
}

void append_cell(std::string& out, std::string_view text) {
  // Only the text appended from here on is escaped; the row's own column separators before it must
  // stay bare.
  const std::size_t start = out.size();
  append_inline(out, text);
  if (out.find('|', start) == std::string::npos) return;
  std::string escaped;
  for (std::size_t at = start; at < out.size(); ++at) {
    if (out[at] == '|') escaped += '\\';
    escaped += out[at];
  }
  out.replace(start, std::string::npos, escaped);
}

std::string cell(std::string_view text) {
  std::string out;
  append_cell(out, text);
  return out;
}

namespace {

template <class Id>
std::string joined_ids(std::span<const Id> ids) {
  std::string out;
  for (const Id& id : ids) {
    if (!out.empty()) out += ", ";
    out += '`';
    out += id.str();
    out += '`';
  }
  return out;
}

}  // namespace

std::string id_list(std::span<const model::RequirementId> ids) { return joined_ids(ids); }
std::string id_list(std::span<const model::NeedId> ids) { return joined_ids(ids); }

// The pointers refer into `config`, which must outlive the result. Keys break ties: b at level 1
// precedes a and c at level 2.
std::vector<std::pair<std::string, const config::Category*>> sorted_categories(
    const config::Config& config) {
  std::vector<std::pair<std::string, const config::Category*>> out;
  for (const auto& [key, category] : config.categories) out.emplace_back(key, &category);
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    if (a.second->level != b.second->level) return a.second->level < b.second->level;
    return a.first < b.first;
  });
  return out;
}

std::uint8_t category_level(const config::Config& config, std::string_view key) {
  const auto found = config.categories.find(std::string(key));
  return found == config.categories.end() ? std::uint8_t{255} : found->second.level;
}

// Indexed by the enum's value, so the labels must keep its order.
std::string_view status_label(analysis::ClosureStatus status) {
  static constexpr std::array<std::string_view, 6> kLabels{
      "Verified", "**Suspect**", "**Failed**", "In progress", "Planned", "**Gap**"};
  return kLabels[static_cast<std::size_t>(status)];
}

}  // namespace vell::report

/*
 * Packs the line and column of chosen keys into 32 bits each and keeps them per file as rows of
 * one flat vector. key_places_in builds a row from a parsed file, KeyPlaces::add appends it, and
 * find reads one entry back from the row's start plus the path's index in paths_. Rows must
 * therefore follow the order of paths_.
 */
#include "core/repository/key_places.hpp"

#include <algorithm>
#include <utility>

namespace vell::repository {

KeyPlace KeyPlace::of(model::LineCol at) {
  constexpr std::size_t kLines = std::size_t{1} << (32 - kColumnBits);
  constexpr std::size_t kColumns = std::size_t{1} << kColumnBits;
  // The last line is left out so that no place packs into kNotKept.
  if (at.line == 0 || at.line >= kLines - 1 || at.column >= kColumns) return KeyPlace(kNotKept);
  return KeyPlace(static_cast<std::uint32_t>(at.line << kColumnBits | at.column));
}

std::optional<model::LineCol> KeyPlace::at() const {
  // Both markers give nothing here, so a caller that must tell them apart asks kept() first.
  if (bits_ == 0 || bits_ == kNotKept) return std::nullopt;
  constexpr std::uint32_t kColumnMask = (std::uint32_t{1} << kColumnBits) - 1;
  return model::LineCol{bits_ >> kColumnBits, bits_ & kColumnMask};
}

KeyPlaceRow key_places_in(const std::vector<std::string>& paths, const toml::Table& root,
                          std::string_view text) {
  KeyPlaceRow row(paths.size(), KeyPlace::none());
  struct Found {
    std::size_t offset;
    std::size_t index;  // into paths and the row
  };
  std::vector<Found> found;
  found.reserve(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (const auto span = toml::deepest_key_span(root, paths[i])) {
      found.push_back({std::min(span->begin, text.size()), i});
    }
  }
  // In text order, each key is counted from the start of the line of the one before, so the
  // text is walked about once however many keys there are.
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return a.offset < b.offset; });
  std::size_t base = 0;  // the start of a line
  std::size_t base_line = 1;
  for (const Found& key : found) {
    const std::string_view before = text.substr(base, key.offset - base);
    const model::LineCol at = model::diagnostic::line_col(text.substr(base), before.size());
    const std::size_t line = base_line + at.line - 1;
    row[key.index] = KeyPlace::of({line, at.column});
    // Without a line feed base stays put, so a later key on the same line still gets its column
    // from the line's start.
    if (const std::size_t feed = before.rfind('\n'); feed != std::string_view::npos) {
      base += feed + 1;
    }
    base_line = line;
  }
  return row;
}

KeyPlaces::KeyPlaces(std::vector<std::string> paths) : paths_(std::move(paths)) {}

void KeyPlaces::reserve(std::size_t items) {
  row_of_file_.reserve(row_of_file_.size() + items);
  places_.reserve(places_.size() + items * paths_.size());
}

void KeyPlaces::add(const std::string* file, const KeyPlaceRow& row) {
  // A row of another length would make find read into a neighbouring row.
  if (paths_.empty() || row.size() != paths_.size()) return;
  if (!row_of_file_.try_emplace(file, places_.size()).second) return;
  places_.insert(places_.end(), row.begin(), row.end());
}

KeyLookup KeyPlaces::find(const std::string* file, std::string_view path) const {
  // Matches the pointer, not the text: an equal path stored elsewhere is not found.
  const auto row = row_of_file_.find(file);
  if (row == row_of_file_.end()) return {};
  const auto column = std::find(paths_.begin(), paths_.end(), path);
  if (column == paths_.end()) return {};
  const KeyPlace place = places_[row->second + static_cast<std::size_t>(column - paths_.begin())];
  if (!place.kept()) return {};
  return {.kept = true, .at = place.at()};
}

}  // namespace vell::repository

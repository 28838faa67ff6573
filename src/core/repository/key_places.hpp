#pragma once
// Where chosen keys were written in each loaded item file, so that findings about an item can
// point at a line without the file being read and parsed a second time. Kept only when the
// load is asked for it, as one row of four-byte places per item, never the texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/model/diagnostic.hpp"
#include "toml/value.hpp"

namespace vell::repository {

/// The place of one key path in one file, packed: a line below 2^20 and a column below 2^12,
/// which every sensible item file keeps to; a place beyond them is marked as not kept, and the
/// file is read again for it.
class KeyPlace {
 public:
  /// The file holds none of the path's keys.
  static KeyPlace none() { return KeyPlace(0); }
  /// A key at `at`, or a place marked as not kept when it does not fit.
  static KeyPlace of(model::LineCol at);

  bool kept() const { return bits_ != kNotKept; }
  /// The line and column; nothing for none().
  std::optional<model::LineCol> at() const;

 private:
  static constexpr unsigned kColumnBits = 12;
  static constexpr std::uint32_t kNotKept = UINT32_MAX;
  explicit KeyPlace(std::uint32_t bits) : bits_(bits) {}
  std::uint32_t bits_;
};

/// One file's places, in the order of the key paths asked for.
using KeyPlaceRow = std::vector<KeyPlace>;

/// The places of `paths` in one parsed file, in that order: each the line and column of the
/// deepest key along the path that the file holds. `root` is the tree parsed from `text`.
KeyPlaceRow key_places_in(const std::vector<std::string>& paths, const toml::Table& root,
                          std::string_view text);

/// What a lookup found: `kept` false when the item, the path or the place was not kept (the
/// caller must read the file); otherwise `at` is the place, or nothing when the file holds
/// none of the path's keys.
struct KeyLookup {
  bool kept = false;
  std::optional<model::LineCol> at;
};

/// The rows of every loaded item, looked up by the item's stored file path (an entry of the
/// set's path maps, which never move and are never erased).
class KeyPlaces {
 public:
  KeyPlaces() = default;
  /// Keeps the places of `paths` (dotted key paths such as "trace.parents").
  explicit KeyPlaces(std::vector<std::string> paths);

  /// The key paths kept; none means nothing is kept.
  const std::vector<std::string>& paths() const { return paths_; }

  /// Makes room for the rows of `items` more items.
  void reserve(std::size_t items);
  /// Keeps the row of the file stored at `file`; a second row for one file is dropped.
  void add(const std::string* file, const KeyPlaceRow& row);

  /// Where `path` was written in the file stored at `file`.
  KeyLookup find(const std::string* file, std::string_view path) const;

 private:
  std::vector<std::string> paths_;
  std::unordered_map<const std::string*, std::size_t> row_of_file_;
  std::vector<KeyPlace> places_;  // row after row, paths_.size() places each
};

}  // namespace vell::repository

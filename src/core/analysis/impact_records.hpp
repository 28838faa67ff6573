#pragma once
// What a change since a revision touches: changed items, the requirements downstream of them
// and the activities to run again, with their JSON forms.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "util/json_writer.hpp"
#include "util/name_table.hpp"

namespace vell::analysis {

enum class ChangeKind { kAdded, kRemoved, kSemantic, kCosmetic };

inline constexpr util::NameEntry<ChangeKind> kChangeKindNames[] = {
    {"added", ChangeKind::kAdded},
    {"removed", ChangeKind::kRemoved},
    {"semantic", ChangeKind::kSemantic},
    {"cosmetic", ChangeKind::kCosmetic}};
static_assert(util::names_every_member(kChangeKindNames, 4));

/// The kind's name in kChangeKindNames.
std::string_view change_kind_name(ChangeKind kind);

struct ItemChange {
  std::string id;
  ChangeKind change = ChangeKind::kAdded;

  bool operator==(const ItemChange&) const = default;
};

struct Downstream {
  std::string id;
  std::vector<std::string> via;  // changed items it was reached from, ascending

  bool operator==(const Downstream&) const = default;
};

struct ReverifyReason {
  enum class Kind { kRequirementChanged, kTestChanged };
  Kind kind = Kind::kRequirementChanged;
  std::filesystem::path path;  // only for kTestChanged: the changed test file

  bool operator==(const ReverifyReason&) const = default;
};

struct Reverify {
  std::string activity;
  std::string requirement;
  std::vector<ReverifyReason> reasons;  // never empty
  std::vector<std::string> tests;       // "path:line name" per link of the activity
  bool done = false;                    // the evidence already covers wording and tests

  bool operator==(const Reverify&) const = default;
};

struct Impact {
  std::string base;  // as the caller gave it
  std::vector<ItemChange> requirements;
  std::vector<ItemChange> needs;
  std::vector<Downstream> downstream;
  std::vector<Reverify> reverify;

  bool operator==(const Impact&) const = default;
};

void write_json(util::JsonWriter& out, const ItemChange& change);
void write_json(util::JsonWriter& out, const Downstream& downstream);
/// {"reason": "requirement_changed"} or {"reason": "test_changed", "path": …}; a path that is
/// not UTF-8 fails the document.
void write_json(util::JsonWriter& out, const ReverifyReason& reason);
void write_json(util::JsonWriter& out, const Reverify& reverify);
void write_json(util::JsonWriter& out, const Impact& impact);

}  // namespace vell::analysis

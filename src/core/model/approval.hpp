#pragma once
// The approval group of a requirement: when and by whom it was baselined, who approved it and
// the change requests behind it. Carried, never interpreted, and outside the content hash.

#include <optional>
#include <string>

#include "toml/compact_list.hpp"
#include "toml/compact_text.hpp"
#include "toml/record.hpp"
#include "util/date.hpp"

namespace vell::model {

struct Approval {
  std::optional<util::Date> baselined_at;
  toml::OptionalCompactText baselined_by;
  toml::CompactList<toml::CompactText> approved_by;
  toml::CompactList<toml::CompactText> ecr_ids;

  bool operator==(const Approval&) const = default;
};

/// The record description of `Approval`, for the record codec.
const toml::RecordDescription<Approval>& describe(toml::Tag<Approval>);

}  // namespace vell::model

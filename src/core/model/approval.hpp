#pragma once
// The approval group of a requirement: when and by whom it was baselined, who approved it and
// the change requests behind it. Carried, never interpreted, and outside the content hash.

#include <optional>
#include <string>
#include <vector>

#include "toml/record.hpp"
#include "util/date.hpp"

namespace vell::model {

struct Approval {
  std::optional<util::Date> baselined_at;
  std::optional<std::string> baselined_by;
  std::vector<std::string> approved_by;
  std::vector<std::string> ecr_ids;

  bool operator==(const Approval&) const = default;
};

/// The record description of `Approval`, for the record codec.
const toml::RecordDescription<Approval>& describe(toml::Tag<Approval>);

}  // namespace vell::model

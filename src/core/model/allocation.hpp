#pragma once
// The allocation group of a requirement: where in the system it is implemented. Carried, never
// interpreted, and outside the content hash.

#include <string>
#include <vector>

#include "toml/record.hpp"

namespace vell::model {

struct Allocation {
  std::vector<std::string> subsystems;
  std::vector<std::string> components;
  std::vector<std::string> software_modules;
  std::vector<std::string> source_files;

  bool operator==(const Allocation&) const = default;
};

/// The record description of `Allocation`, for the record codec.
const toml::RecordDescription<Allocation>& describe(toml::Tag<Allocation>);

}  // namespace vell::model

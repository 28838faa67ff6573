#pragma once
// The longer words of a new repository's vocabularies (types, states, priorities, criticality
// and verification levels, methods and phases). Nearly every record holds some of them, so the
// record descriptions read them as references to one shared constant each rather than as an
// allocation per record.

#include <span>

#include "toml/compact_text.hpp"

namespace vell::model {

std::span<const toml::CompactText> common_types();
std::span<const toml::CompactText> common_states();
std::span<const toml::CompactText> common_priorities();
std::span<const toml::CompactText> common_criticalities();
std::span<const toml::CompactText> common_methods();
std::span<const toml::CompactText> common_levels();
std::span<const toml::CompactText> common_phases();

}  // namespace vell::model

#pragma once
// The whole trace graph of a validated set as Graphviz DOT text: a node per stakeholder, need
// and requirement and an edge per linking list entry. Graphviz itself is never run here.

#include <string>

#include "core/repository/requirement_set.hpp"

namespace vell::analysis {

/// The DOT text, every line ending in a line feed; edges are written for every listed id,
/// whether or not an item has it.
std::string to_dot(const repository::RequirementSet<repository::Validated>& set);

}  // namespace vell::analysis

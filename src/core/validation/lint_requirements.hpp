#pragma once
// The rules every requirement is checked against on its own: vocabularies, policy switches,
// statement wording, stored hash, references and verification activities.

#include <vector>

#include "core/model/diagnostic.hpp"
#include "core/model/vell_error.hpp"
#include "core/repository/requirement_set.hpp"

namespace vell::validation {

/// The findings of every requirement, in identifier order and, within a requirement, in rule
/// order. Each carries the requirement as subject, its file as location (no line yet) and the
/// dotted key path of the offending value as field. The rules run on `threads` threads (0: as
/// many as the number of requirements and the cores warrant); the findings do not depend on
/// the number. Fails only when the identifier pattern cannot decide on an identifier (its
/// match runs out of the engine's budget): `InvalidIdPattern` naming the pattern and the
/// identifier, the first such identifier in identifier order.
model::Result<std::vector<model::Diagnostic>> lint_requirements(
    const repository::RequirementSetData& set, std::size_t threads = 0);

}  // namespace vell::validation

#pragma once
// How the checks build their findings: every code they raise is in the rule table, so making
// the finding cannot fail.

#include <string>
#include <string_view>
#include <vector>

#include "core/model/diagnostic.hpp"
#include "core/model/entity_ref.hpp"
#include "core/repository/requirement_set.hpp"

namespace vell::validation {

/// A finding with the severity the rule table gives `code`; no subject, location or field.
model::Diagnostic finding(std::string_view code, std::string message);

/// `diagnostic` made about one item: the item as subject, its file as location (line and
/// column still absent) and `field` as the key path inside that file. Loading records a file
/// for every item; should one be missing, the finding goes without a location rather than
/// fail.
model::Diagnostic about_item(const repository::RequirementSetData& set,
                             model::Diagnostic diagnostic, model::EntityRef item,
                             std::string_view field);

/// A new finding about one item, as about_item() places it.
model::Diagnostic item_finding(const repository::RequirementSetData& set, model::EntityRef item,
                               std::string_view code, std::string message, std::string_view field);

/// Every field a finding about an item names, load findings included. A field missing here
/// still gets its line, from the file read again.
std::vector<std::string> item_fields();

}  // namespace vell::validation

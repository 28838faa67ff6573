#pragma once
// How the checks build their findings: every code they raise is in the rule table, so making
// the finding cannot fail.

#include <string>
#include <string_view>

#include "core/model/diagnostic.hpp"

namespace vell::validation {

/// A finding with the severity the rule table gives `code`; no subject, location or field.
model::Diagnostic finding(std::string_view code, std::string message);

}  // namespace vell::validation

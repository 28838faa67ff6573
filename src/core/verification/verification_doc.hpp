#pragma once
// The Markdown docstring the `verifies` decorator puts on a test.

#include <string>
#include <string_view>

#include "core/verification/activity_info.hpp"

namespace vell::verification {

// Quotes the requirement and the activity; values are used as they are, never escaped.
std::string build_verification_doc(std::string_view activity_id, const ActivityInfo& info);

}  // namespace vell::verification

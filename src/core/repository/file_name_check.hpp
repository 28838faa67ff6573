#pragma once
// An identifier a user types becomes a file name (`<id>.toml`); it must stay one component
// inside its directory, so that no id can write outside it or onto the directory itself.

#include <string>
#include <string_view>

#include "util/expected.hpp"

namespace vell::repository {

/// Accepts an id usable as one file name: not empty, ".", "..", and without "/", "\" or NUL.
util::Expected<void, std::string> check_id_file_name(std::string_view id);

}  // namespace vell::repository

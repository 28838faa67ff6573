#pragma once
// Finding the program a name stands for, as the user's shell would in the folder vell was
// started from, but never through a relative entry of PATH (an empty one, ".", or any other
// that does not start with "/"): a child that runs in a repository must not find a program
// committed there. The lookup happens in the parent, before any change of folder, and the
// child is started with the absolute path found.

#include <optional>
#include <string>
#include <string_view>

#include "util/expected.hpp"

namespace vell::util {

/// `program` itself when it holds a "/"; otherwise the first executable regular file named
/// `program` in an absolute entry of `search_path` (the value of PATH; the system's default
/// search path when there is none). Not found is ENOENT, or EACCES when a file of that name
/// was there but could not be executed, as the system's own lookup reports them; the value is
/// the errno.
Expected<std::string, int> find_program(const std::string& program,
                                        std::optional<std::string_view> search_path);

}  // namespace vell::util

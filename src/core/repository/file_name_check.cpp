#include "core/repository/file_name_check.hpp"

namespace vell::repository {
namespace {

// The id for a message, with NUL bytes shown as "\0" so the message stays printable.
std::string shown(std::string_view id) {
  std::string out;
  for (const char c : id) {
    if (c == '\0') {
      out += "\\0";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

util::Expected<void, std::string> check_id_file_name(std::string_view id) {
  const bool unsafe = id.empty() || id == "." || id == ".." ||
                      id.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos;
  if (!unsafe) return {};
  return util::unexpected("identifier `" + shown(id) +
                          "` cannot name a file: it must be one path component, not empty, "
                          "`.` or `..`, and without `/`, `\\` or NUL");
}

}  // namespace vell::repository

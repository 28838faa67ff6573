/*
 * Thin wrappers over the file system calls that turn their failures into a CommandError holding
 * the message.
 */
#include "cli/file_write.hpp"

#include <system_error>

#include "util/atomic_file.hpp"

namespace vell::cli {
namespace fs = std::filesystem;

CommandError os_error(const std::error_code& ec) {
  return CommandError::error(util::os_error_text(ec.value()));
}

util::Expected<void, CommandError> write_text_file(const fs::path& path, std::string_view text) {
  auto written = util::write_whole_file(path, text);
  if (!written) return util::unexpected(CommandError::error(written.error().message));
  return {};
}

util::Expected<void, CommandError> make_folders(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  // An existing folder leaves the code clear although create_directories returns false, so the
  // code decides, not the result.
  if (ec) return util::unexpected(os_error(ec));
  return {};
}

}  // namespace vell::cli

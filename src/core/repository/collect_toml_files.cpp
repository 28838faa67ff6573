#include "core/repository/collect_toml_files.hpp"

#include "util/directory_walk.hpp"
#include "util/path.hpp"

namespace vell::repository {

model::Result<std::vector<std::filesystem::path>> collect_toml_files(
    const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  // The walk's order is already component by component, the order the list must have.
  auto walked = util::walk_directory(dir, [&](const util::WalkEntry& entry) {
    if (entry.type != util::EntryType::Directory && util::has_extension(entry.name, "toml")) {
      files.push_back(entry.path);
    }
    return util::WalkStep::Continue;
  });
  if (!walked) {
    const util::FileError& failure = walked.error().error;
    return util::unexpected(model::io_error(failure.path, failure));
  }
  return files;
}

}  // namespace vell::repository

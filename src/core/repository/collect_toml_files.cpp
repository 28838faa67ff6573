#include "core/repository/collect_toml_files.hpp"

#include <utility>

#include "util/directory_walk.hpp"
#include "util/path.hpp"

namespace vell::repository {

model::Result<std::vector<std::filesystem::path>> collect_toml_files(
    const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  auto walked = for_each_toml_file(dir, [&](std::filesystem::path&& path) {
    files.push_back(std::move(path));
    return true;
  });
  if (!walked) return util::unexpected(std::move(walked).error());
  return files;
}

model::Result<void> for_each_toml_file(const std::filesystem::path& dir,
                                       const std::function<bool(std::filesystem::path&&)>& found) {
  // The walk's order is already component by component, the order the list must have.
  auto walked = util::walk_directory(dir, [&](const util::WalkEntry& entry) {
    if (entry.type != util::EntryType::Directory && util::has_extension(entry.name, "toml")) {
      if (!found(std::filesystem::path(entry.path))) return util::WalkStep::Stop;
    }
    return util::WalkStep::Continue;
  });
  if (!walked) {
    const util::FileError& failure = walked.error().error;
    return util::unexpected(model::io_error(failure.path, failure));
  }
  return {};
}

}  // namespace vell::repository

#include "core/repository/collect_toml_files.hpp"

#include <utility>

#include "core/model/outside_links.hpp"
#include "util/directory_walk.hpp"
#include "util/path.hpp"

namespace vell::repository {

model::Result<std::vector<std::filesystem::path>> collect_toml_files(
    const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  auto walked = for_each_toml_file(dir, nullptr, [&](std::filesystem::path&& path) {
    files.push_back(std::move(path));
    return true;
  });
  if (!walked) return util::unexpected(std::move(walked).error());
  return files;
}

model::Result<void> for_each_toml_file(const std::filesystem::path& dir,
                                       const util::FolderBoundary* repository,
                                       const std::function<bool(std::filesystem::path&&)>& found) {
  model::Result<void> refused;
  // The walk's order is already component by component, the order the list must have.
  auto walked = util::walk_directory(dir, [&](const util::WalkEntry& entry) {
    const bool toml = util::has_extension(entry.name, "toml");
    // Only links are looked at (the folder itself was, and a plain entry leads nowhere
    // else), and of them those that are read or entered, or dangle: one could be created.
    if (repository != nullptr && entry.is_link &&
        (toml || entry.type == util::EntryType::Directory ||
         entry.type == util::EntryType::Symlink)) {
      refused = model::refuse_link_out(*repository, entry.path);
      if (!refused) return util::WalkStep::Stop;
    }
    if (entry.type != util::EntryType::Directory && toml) {
      if (!found(std::filesystem::path(entry.path))) return util::WalkStep::Stop;
    }
    return util::WalkStep::Continue;
  });
  if (!refused) return refused;
  if (!walked) {
    const util::FileError& failure = walked.error().error;
    return util::unexpected(model::io_error(failure.path, failure));
  }
  return {};
}

}  // namespace vell::repository

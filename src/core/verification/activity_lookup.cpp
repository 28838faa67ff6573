#include "core/verification/activity_lookup.hpp"

#include <system_error>
#include <utility>

#include "core/config/load_config.hpp"
#include "core/verification/activity_index_cache.hpp"
#include "core/verification/link_refusal.hpp"
#include "core/verification/requirement_activities.hpp"
#include "util/directory_walk.hpp"
#include "util/file_error.hpp"
#include "util/path.hpp"

namespace vell::verification {

namespace fs = std::filesystem;

ActivityLookup find_activity_in_text(const fs::path& path, std::string_view text,
                                     std::string_view activity_id) {
  auto activities = requirement_activities(path, text, activity_id);
  if (!activities) return util::unexpected(std::move(activities.error()));
  return std::move(activities->found);
}

std::optional<fs::path> find_project_from(const fs::path& directory) {
  return util::find_in_ancestors(directory, [](const fs::path& dir) {
    std::error_code error;
    return fs::is_regular_file(dir / ".vell" / "config.toml", error);
  });
}

util::Expected<fs::path, std::string> configured_requirements_dir(const fs::path& project) {
  auto config = config::load_config(project / ".vell" / "config.toml");
  if (!config) return util::unexpected(config.error().message());
  // An absolute configured directory replaces the base, as path joining does.
  return project / config->repository.requirements_dir;
}

util::Expected<std::optional<fs::path>, std::string> find_requirements_dir_from(
    const fs::path& directory) {
  const auto project = find_project_from(directory);
  if (!project) return std::optional<fs::path>{};
  return configured_requirements_dir(*project).transform(
      [](fs::path dir) { return std::optional<fs::path>(std::move(dir)); });
}

ActivityLookup scan_dir_for_activity(const fs::path& directory, std::string_view activity_id,
                                     const util::FolderBoundary* repository) {
  if (repository != nullptr) {
    if (auto refused = folder_link_refusal(*repository, directory)) {
      return util::unexpected(std::move(*refused));
    }
  }
  ActivityLookup result = std::optional<ActivityInfo>{};
  auto walked = util::walk_directory(directory, [&](const util::WalkEntry& entry) {
    if (repository != nullptr && followed_link(entry)) {
      if (auto refused = link_refusal(*repository, entry.path)) {
        result = util::unexpected(std::move(*refused));
        return util::WalkStep::Stop;
      }
    }
    if (entry.type == util::EntryType::Directory || !util::has_extension(entry.name, "toml")) {
      return util::WalkStep::Continue;
    }
    auto text = read_requirement_file(entry.path);
    if (!text) {
      result = util::unexpected(std::move(text.error()));
      return util::WalkStep::Stop;
    }
    result = find_activity_in_text(entry.path, text->text, activity_id);
    return !result || result->has_value() ? util::WalkStep::Stop : util::WalkStep::Continue;
  });
  if (!walked) {
    const util::WalkError& failure = walked.error();
    if (failure.kind == util::WalkError::Kind::ReadEntry) {
      return util::unexpected(failure.error.message);
    }
    return util::unexpected("cannot read directory `" + failure.error.path.string() +
                            "`: " + failure.error.message);
  }
  return result;
}

ActivityLookup find_activity_from_current_dir(std::string_view activity_id) {
  std::error_code error;
  fs::path current = fs::current_path(error);
  if (error) {
    return util::unexpected("cannot read current directory: " + util::os_error_text(error.value()));
  }
  const auto project = find_project_from(current);
  if (!project) {
    return util::unexpected(
        std::string("no `.vell/config.toml` found by walking up from current working directory"));
  }
  return find_activity_in_project(*project, activity_id);
}

}  // namespace vell::verification

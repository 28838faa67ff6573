#include "core/verification/activity_lookup.hpp"

#include <system_error>
#include <utility>

#include "core/config/load_config.hpp"
#include "toml/parser.hpp"
#include "util/directory_walk.hpp"
#include "util/path.hpp"
#include "util/read_file.hpp"

namespace vell::verification {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> string_at(const toml::Table& table, std::string_view key) {
  const toml::Value* value = table.find(key);
  if (value == nullptr || value->as_string() == nullptr) return std::nullopt;
  return value->as_string()->text;
}

}  // namespace

ActivityLookup find_activity_in_text(const fs::path& path, std::string_view text,
                                     std::string_view activity_id) {
  auto document = toml::parse(text);
  if (!document) {
    return util::unexpected("cannot parse `" + path.string() + "`: " + document.error().render());
  }
  const toml::Table& root = document->table();
  const toml::Value* verification = root.find("verification");
  if (verification == nullptr || verification->as_table() == nullptr) {
    return std::optional<ActivityInfo>{};
  }
  const toml::Value* activities = verification->as_table()->find("activities");
  if (activities == nullptr || activities->as_array() == nullptr) {
    return std::optional<ActivityInfo>{};
  }
  for (const toml::Value& element : activities->as_array()->items) {
    const toml::Table* activity = element.as_table();
    std::string id = activity ? string_at(*activity, "id").value_or("") : "";
    if (id != activity_id) continue;
    ActivityInfo info;
    info.requirement_file = path;
    info.requirement_id = string_at(root, "id").value_or("?");
    info.requirement_title = string_at(root, "title").value_or("");
    info.requirement_statement = string_at(root, "statement").value_or("");
    if (activity != nullptr) {
      info.activity_name = string_at(*activity, "name").value_or("");
      info.activity_status = string_at(*activity, "status");
      info.activity_procedure = string_at(*activity, "procedure");
      info.activity_expected_result = string_at(*activity, "expected_result");
    }
    return std::optional<ActivityInfo>(std::move(info));
  }
  return std::optional<ActivityInfo>{};
}

util::Expected<std::optional<fs::path>, std::string> find_requirements_dir_from(
    const fs::path& directory) {
  const auto project = util::find_in_ancestors(directory, [](const fs::path& dir) {
    std::error_code error;
    return fs::is_regular_file(dir / ".vell" / "config.toml", error);
  });
  if (!project) return std::optional<fs::path>{};
  auto config = config::load_config(*project / ".vell" / "config.toml");
  if (!config) return util::unexpected(config.error().message());
  // An absolute configured directory replaces the base, as path joining does.
  return std::optional<fs::path>(*project / config->repository.requirements_dir);
}

ActivityLookup scan_dir_for_activity(const fs::path& directory, std::string_view activity_id) {
  ActivityLookup result = std::optional<ActivityInfo>{};
  auto walked = util::walk_directory(directory, [&](const util::WalkEntry& entry) {
    if (entry.type == util::EntryType::Directory || !util::has_extension(entry.name, "toml")) {
      return util::WalkStep::Continue;
    }
    auto text = util::read_text_file(entry.path);
    if (!text) {
      result =
          util::unexpected("cannot read `" + entry.path.string() + "`: " + text.error().message);
      return util::WalkStep::Stop;
    }
    result = find_activity_in_text(entry.path, *text, activity_id);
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
  auto requirements_dir = find_requirements_dir_from(current);
  if (!requirements_dir) return util::unexpected(std::move(requirements_dir.error()));
  if (!requirements_dir->has_value()) {
    return util::unexpected(
        std::string("no `.vell/config.toml` found by walking up from current working directory"));
  }
  return scan_dir_for_activity(**requirements_dir, activity_id);
}

}  // namespace vell::verification

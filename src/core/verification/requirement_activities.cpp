#include "core/verification/requirement_activities.hpp"

#include <utility>

#include "toml/parser.hpp"

namespace vell::verification {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> string_at(const toml::Table& table, std::string_view key) {
  const toml::Value* value = table.find(key);
  if (value == nullptr || value->as_string() == nullptr) return std::nullopt;
  return value->as_string()->text;
}

const toml::Array* activities_of(const toml::Table& root) {
  const toml::Value* verification = root.find("verification");
  if (verification == nullptr || verification->as_table() == nullptr) return nullptr;
  const toml::Value* activities = verification->as_table()->find("activities");
  return activities == nullptr ? nullptr : activities->as_array();
}

ActivityInfo info_of(const fs::path& path, const toml::Table& root, const toml::Table* activity) {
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
  return info;
}

}  // namespace

util::Expected<RequirementActivities, std::string> requirement_activities(
    const fs::path& path, std::string_view text, std::optional<std::string_view> activity_id) {
  auto document = toml::parse(text);
  if (!document) {
    return util::unexpected("cannot parse `" + path.string() + "`: " + document.error().render());
  }
  const toml::Table& root = document->table();
  RequirementActivities result;
  const toml::Array* activities = activities_of(root);
  if (activities == nullptr) return result;
  result.ids.reserve(activities->items.size());
  for (const toml::Value& element : activities->items) {
    const toml::Table* activity = element.as_table();
    std::string id = activity != nullptr ? string_at(*activity, "id").value_or("") : "";
    if (activity_id && !result.found && id == *activity_id) {
      result.found = info_of(path, root, activity);
    }
    result.ids.push_back(std::move(id));
  }
  return result;
}

util::Expected<util::StampedText, std::string> read_requirement_file(const fs::path& path) {
  auto read = util::read_stamped_text_file(path);
  if (!read)
    return util::unexpected("cannot read `" + path.string() + "`: " + read.error().message);
  return std::move(*read);
}

}  // namespace vell::verification

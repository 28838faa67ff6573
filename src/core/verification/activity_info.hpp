#pragma once
// What the `verifies` decorator learns about the activity it names.

#include <filesystem>
#include <optional>
#include <string>

namespace vell::verification {

struct ActivityInfo {
  std::filesystem::path requirement_file;
  std::string requirement_id;  // "?" when the file has no string `id`
  std::string requirement_title;
  std::string requirement_statement;
  std::string activity_name;
  std::optional<std::string> activity_status;
  std::optional<std::string> activity_procedure;
  std::optional<std::string> activity_expected_result;
};

}  // namespace vell::verification

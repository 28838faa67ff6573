#pragma once
// The `init` command.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"
#include "cli/skills/report.hpp"
#include "util/json_writer.hpp"

namespace vell::cli::commands::init {

struct InitOptions {
  std::optional<std::string> requirements_dir;
  bool force = false;
  bool example = false;
  bool hook = false;
  bool dry_run = false;
};

struct Report {
  std::vector<std::filesystem::path> created;  // relative to the root as passed
  bool dry_run = false;
  std::string project;  // unescaped
  std::vector<std::string> warnings;
  std::optional<std::filesystem::path> hook;
};

inline constexpr std::string_view kConfigPath = ".vell/config.toml";
inline constexpr std::string_view kDefaultRequirementsDir = ".vell/requirements";
inline constexpr std::string_view kExampleStakeholderPath = ".vell/stakeholders/STK-0001.toml";
inline constexpr std::string_view kExampleNeedPath = ".vell/needs/NEED-0001.toml";

// The text of a TOML basic string holding `text` (quotes included), control characters escaped.
std::string toml_basic_string(std::string_view text);

// The configuration file written by `init`.
std::string config_text(std::string_view requirements_dir, std::string_view project_name);

// The example stakeholder and need files of `--example`.
std::string_view example_stakeholder_text();
std::string_view example_need_text();

// The project name from the root's manifests (Cargo.toml, pyproject.toml, package.json,
// go.mod), else the root folder's name, else "Project".
std::string detect_project_name(const std::filesystem::path& root);

// Writes the scaffold (unless a dry run) and returns what was done; prints nothing.
util::Expected<Report, CommandError> execute(const Context& ctx, const InitOptions& args);

// Prints the text form: the success line with its details, then the warnings.
void print(const Context& ctx, const Report& report);

// The JSON object of the report; `hook` is left out when absent.
void write_json(util::JsonWriter& out, const Report& report,
                vell::cli::skills::KeyOrder order = vell::cli::skills::KeyOrder::kDeclared);

// Scaffolds `.vell/` with its configuration and directories.
CommandResult run(const Context& ctx, const InitOptions& args);

// Runs the init step and then the skills installation with the default install options and
// init's `dry_run`, and prints both reports together.
CommandResult run_with_agents(const Context& ctx, const InitOptions& args);

}  // namespace vell::cli::commands::init

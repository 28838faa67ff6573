/*
 * Scaffolds a repository from one plan: `execute` picks the project's name, builds the
 * configuration text, lists the files to write, and refuses an existing configuration or an
 * outward link before its first write. A dry run goes through the same plan and checks and skips
 * only the writing, so its report matches that of a real run. `run` and `run_with_agents` both
 * start with `execute`, which prints nothing, and show its `Report` afterwards. The hook comes
 * last, so a failure there leaves the scaffold on disk.
 */
#include "cli/commands/init.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <system_error>

#include "cli/commands/skills.hpp"
#include "cli/file_write.hpp"
#include "cli/hook/git_dir.hpp"
#include "cli/hook/pre_commit.hpp"
#include "cli/outside_links.hpp"
#include "toml/inline.hpp"
#include "toml/parser.hpp"
#include "util/path.hpp"
#include "util/read_file.hpp"
#include "util/utf8.hpp"

namespace vell::cli::commands::init {
namespace fs = std::filesystem;
namespace {

// Only a warning: the scaffold is written outside git as well.
constexpr std::string_view kNotInGit =
    "not inside a git repository: `impact`, `diff`, `log` and `baseline` need git history, and "
    "`verify` can't record a commit";
constexpr std::string_view kHookWithoutGit =
    "--hook: no git repository to install the pre-commit hook in";

// `config_text` puts the quoted requirements folder before this piece and the quoted project name
// after it. The line break at the start ends the `requirements_dir` line, and the text stops right
// after `name = ` so that the value lands on the same line.
constexpr std::string_view kConfigAfterRequirementsDir = R"(
stakeholders_dir = ".vell/stakeholders"
needs_dir = ".vell/needs"
required_files = []
required_dirs = []

[project]
name = )";

// Starts with the line break that ends the project's `name` line. The `SYS` category declared here
// is the one whose folder `execute` creates, so the two have to be renamed together.
constexpr std::string_view kConfigAfterName = R"(
version = "0.1.0"

[identification]
id_separator = "-"
prefix = "REQ"
zero_padding = 4

[categories.SYS]
name = "System"
level = 1
is_root = true

[types]
allowed = ["Functional", "Performance", "Interface", "Constraint", "Design"]

[verification]
methods = ["Test", "Analysis", "Inspection", "Demonstration"]
levels = ["Unit", "Integration", "System", "Acceptance"]
phases = ["Development", "Pre-release", "Release"]

[lifecycle]
states = ["Draft", "Review", "Approved", "Implemented", "Verified", "Deprecated"]
default_state = "Draft"

[priority]
levels = ["Critical", "High", "Medium", "Low"]

[criticality]
levels = ["Safety-Critical", "Mission-Critical", "Non-Critical"]

[validation]
require_rationale = true
require_verification_method = true
require_parent_for_categories = []
forbid_orphans = false
forbid_circular_traces = true
allow_tbd = false
allow_tbr = false
shall_keywords = ["shall"]
forbidden_keywords = []
)";

constexpr std::string_view kExampleStakeholder = R"(id = "STK-0001"
name = "Example Stakeholder"
role = "System Engineer"
organization = "Example Org"

[concerns]
primary = ["Functionality", "Reliability"]
secondary = []

[authority]
sign_off_required = false
)";

// `stakeholders` refers to the id in `kExampleStakeholder`; changing one id without the other
// would leave the example need pointing at nothing.
constexpr std::string_view kExampleNeed = R"(id = "NEED-0001"
title = "Example Stakeholder Need"
state = "Draft"
stakeholders = ["STK-0001"]
statement = "The system shall fulfil this example stakeholder need."
rationale = "Example rationale."
)";

// The files the project's name may be read from, in the order they are asked.
constexpr std::array<std::string_view, 4> kNameManifests = {"Cargo.toml", "pyproject.toml",
                                                            "package.json", "go.mod"};

// The string at a chain of keys of a TOML document, if the file parses and holds one.
std::optional<std::string> toml_name(const fs::path& file,
                                     std::initializer_list<std::string_view> keys) {
  auto text = util::read_text_file(file);
  if (!text) return std::nullopt;
  auto document = toml::parse(*text);
  if (!document) return std::nullopt;
  const toml::Table* table = &document->table();
  const toml::Value* value = nullptr;
  // Walks down one table per key. For {"package", "name"} the first step finds the `package` table
  // and the second finds `name` in it. A string as the last value leaves `table` null, which
  // matters only if another key follows; a missing key or a value of another type ends in no name.
  for (std::string_view key : keys) {
    if (table == nullptr) return std::nullopt;
    value = table->find(key);
    if (value == nullptr) return std::nullopt;
    table = value->as_table();
  }
  const toml::String* name = value == nullptr ? nullptr : value->as_string();
  if (name == nullptr) return std::nullopt;
  return name->text;
}

std::optional<std::string> package_json_name(const fs::path& file) {
  auto text = util::read_text_file(file);
  if (!text) return std::nullopt;
  // The non-throwing parse: a malformed package.json is skipped, never an error.
  const auto document = nlohmann::json::parse(*text, nullptr, false);
  // With exceptions turned off, a failed parse comes back as a discarded value. A valid document
  // whose top level is not an object, such as `[]`, has no name to offer either.
  if (document.is_discarded() || !document.is_object()) return std::nullopt;
  const auto name = document.find("name");
  if (name == document.end() || !name->is_string()) return std::nullopt;
  return name->get<std::string>();
}

std::optional<std::string> go_module_name(const fs::path& file) {
  auto text = util::read_text_file(file);
  if (!text) return std::nullopt;
  for (const std::string_view line : util::split_lines(*text)) {
    // The first line starting with `module ` decides, and 7 is the length of that prefix. `module
    // a/b/tool` gives `tool`, the part after the last slash; a module path without a slash is
    // taken whole.
    if (!line.starts_with("module ")) continue;
    const std::string_view module = util::trim_whitespace(line.substr(7));
    const std::size_t slash = module.rfind('/');
    return std::string(slash == std::string_view::npos ? module : module.substr(slash + 1));
  }
  return std::nullopt;
}

std::optional<std::string> folder_name(const fs::path& root) {
  std::error_code ec;
  // Resolves the root first, because a root given as `.` has no folder name of its own. The
  // filesystem root has an empty file name and gives nothing, and so does a name that is not valid
  // UTF-8, since the name ends up in the configuration text and the report.
  const fs::path canonical = fs::canonical(root, ec);
  if (ec) return std::nullopt;
  const std::string name = canonical.filename().native();
  if (name.empty() || !util::is_valid_utf8(name)) return std::nullopt;
  return name;
}

// Looks at the entry itself and does not follow a link, so a link whose target is missing still
// counts as existing. Following it would report the path as free, and the overwrite checks would
// then let a write go through the link.
bool entry_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

struct PlannedFile {
  fs::path path;
  // A view, not a copy: the text must outlive the plan. The examples are constants, and `execute`
  // keeps the configuration in a local string declared before the list.
  std::string_view text;
};

}  // namespace

std::string toml_basic_string(std::string_view text) { return toml::basic_string(text); }

std::string config_text(std::string_view requirements_dir, std::string_view project_name) {
  std::string text = "schema_version = 1\n\n[repository]\nrequirements_dir = ";
  // Both inserted values are quoted and escaped, so a quote or a backslash in a folder or project
  // name stays inside its string and cannot break the lines around it.
  text += toml_basic_string(requirements_dir);
  text += kConfigAfterRequirementsDir;
  text += toml_basic_string(project_name);
  text += kConfigAfterName;
  return text;
}

std::string_view example_stakeholder_text() { return kExampleStakeholder; }
std::string_view example_need_text() { return kExampleNeed; }

std::string detect_project_name(const fs::path& root) {
  // The first source that gives a name wins: in a pyproject.toml holding both tables, `[project]`
  // is preferred to `[tool.poetry]`. A manifest that cannot be read or parsed just passes the
  // question on. A file added here also belongs in `kNameManifests`, because `execute` checks that
  // list for outward links before this function reads anything.
  if (auto name = toml_name(root / "Cargo.toml", {"package", "name"})) return *name;
  if (auto name = toml_name(root / "pyproject.toml", {"project", "name"})) return *name;
  if (auto name = toml_name(root / "pyproject.toml", {"tool", "poetry", "name"})) return *name;
  if (auto name = package_json_name(root / "package.json")) return *name;
  if (auto name = go_module_name(root / "go.mod")) return *name;
  if (auto name = folder_name(root)) return *name;
  return "Project";
}

util::Expected<Report, CommandError> execute(const Context& ctx, const InitOptions& args) {
  const fs::path& root = ctx.options.repo_root;
  const std::string requirements_dir =
      args.requirements_dir.value_or(std::string(kDefaultRequirementsDir));
  const fs::path config_path = root / kConfigPath;
  // Applies to a dry run too, so it fails where the real run would.
  if (entry_exists(config_path) && !args.force) {
    return util::unexpected(CommandError::usage("refusing to overwrite " +
                                                util::path_display(config_path) +
                                                "; pass --force to replace it"));
  }

  // The manifests the project's name is read from are the repository's files too: one that a
  // link leads out of the repository could put an outside file's text into the configuration.
  std::vector<fs::path> manifests;
  for (std::string_view name : kNameManifests) manifests.push_back(root / name);
  if (auto inside = refuse_links_out(root, manifests); !inside) {
    return util::unexpected(inside.error());
  }

  Report report;
  report.dry_run = args.dry_run;
  report.project = detect_project_name(root);
  const std::string config = config_text(requirements_dir, report.project);

  // The configuration goes first, which also puts it first in the report's `created` list.
  std::vector<PlannedFile> files{{config_path, config}};
  if (args.example) {
    for (const PlannedFile& example :
         {PlannedFile{root / kExampleStakeholderPath, kExampleStakeholder},
          PlannedFile{root / kExampleNeedPath, kExampleNeed}}) {
      // An existing example may already have been edited into a real item: keep it.
      if (entry_exists(example.path)) {
        report.warnings.push_back("kept the existing " +
                                  util::path_display(util::relative_to_root(example.path, root)) +
                                  "; --example does not overwrite it");
      } else {
        files.push_back(example);
      }
    }
  }

  std::error_code ec;
  const fs::path absolute_root = fs::absolute(root, ec).lexically_normal();
  // A root that cannot be made absolute counts as outside git. That costs a warning and the hook,
  // but does not stop the scaffold.
  const bool in_git = !ec && hook::inside_git(absolute_root);
  if (!in_git) report.warnings.emplace_back(kNotInGit);

  const fs::path category_folder = root / requirements_dir / "SYS";
  // Refused before anything is written, dry run or not.
  std::vector<fs::path> own = {category_folder};
  // Takes in just the files still planned; an example that was kept is not written, so its path is
  // not checked here.
  for (const PlannedFile& file : files) own.push_back(file.path);
  if (auto inside = refuse_links_out(root, own); !inside) {
    return util::unexpected(inside.error());
  }
  if (!args.dry_run) {
    // The category folder needs its own call, since no planned file lies in it to bring it into
    // being.
    if (auto made = make_folders(category_folder); !made) return util::unexpected(made.error());
    // Only the configuration, with --force, replaces an existing file.
    for (const PlannedFile& file : files) {
      auto written = make_folders(file.path.parent_path());
      // Written only if the parent folders could be made, so the one check below returns whichever
      // step failed. Files written before the failure stay.
      if (written) written = write_text_file(file.path, file.text);
      if (!written) return util::unexpected(written.error());
    }
  }
  // Filled from the plan, not from the writes, so a dry run lists the same paths. With the default
  // folder and no `--example` that is `.vell/config.toml`, then `.vell/requirements/SYS`.
  for (const PlannedFile& file : files) {
    report.created.push_back(util::relative_to_root(file.path, root));
  }
  report.created.push_back(util::relative_to_root(category_folder, root));

  if (args.hook) {
    // Asking for a hook without a repository is a warning, not an error, and it joins the general
    // one already added above.
    if (!in_git) {
      report.warnings.emplace_back(kHookWithoutGit);
    } else {
      auto installed = hook::install(root, args.dry_run);
      if (!installed) return util::unexpected(installed.error());
      report.hook = util::relative_to_root(installed->hook, root);
      for (std::string& warning : hook::hook_place_warnings(*installed)) {
        report.warnings.push_back(std::move(warning));
      }
    }
  }
  return report;
}

void print(const Context& ctx, const Report& report) {
  std::vector<SuccessDetail> details{{"project", report.project}};
  for (const auto& path : report.created) details.push_back({"create", util::path_display(path)});
  if (report.hook) details.push_back({"hook", util::path_display(*report.hook)});
  ctx.out.success(report.dry_run ? "Would initialize repository" : "Repository initialized",
                  details);
  for (const auto& warning : report.warnings) ctx.out.warning(warning);
}

void write_json(util::JsonWriter& out, const Report& report, vell::cli::skills::KeyOrder order) {
  // `created` and `dry_run` lead in both orders, so `hook` is the one key that moves: before
  // `project` when sorted, after `warnings` when in the order `Report` declares its fields.
  const bool sorted = order == vell::cli::skills::KeyOrder::kSorted;
  auto hook = [&] {
    if (!report.hook) return;
    out.key("hook");
    out.path(report.hook->native());
  };
  auto tail = [&] {
    out.entry("project", report.project);
    out.key("warnings");
    out.begin_array();
    for (const auto& warning : report.warnings) out.string(warning);
    out.end_array();
  };
  out.begin_object();
  out.key("created");
  out.begin_array();
  for (const auto& path : report.created) out.path(path.native());
  out.end_array();
  out.key("dry_run");
  out.boolean(report.dry_run);
  if (sorted) hook();
  tail();
  if (!sorted) hook();
  out.end_object();
}

CommandResult run(const Context& ctx, const InitOptions& args) {
  auto report = execute(ctx, args);
  if (!report) return util::unexpected(report.error());
  if (ctx.out.json_mode()) return exit_zero_after(ctx.out.json(*report));
  print(ctx, *report);
  return ExitCode{0};
}

CommandResult run_with_agents(const Context& ctx, const InitOptions& args) {
  auto report = execute(ctx, args);
  // Nothing is printed until both steps have succeeded. If the skills step fails, its error is all
  // the caller gets, although the scaffold is already written; a repeated run then needs
  // `--force`, because the configuration exists.
  if (!report) return util::unexpected(report.error());
  // Default install options, but never init's --force: locally edited skills stay.
  commands::skills::InstallArgs install_args;
  install_args.dry_run = args.dry_run;
  auto installed = commands::skills::execute(ctx, install_args);
  if (!installed) return util::unexpected(installed.error());
  if (ctx.out.json_mode()) {
    // Both reports go into one document under their own keys, as two separate documents would not
    // parse as a single JSON value.
    util::JsonWriter writer;
    writer.begin_object();
    writer.key("init");
    write_json(writer, *report, vell::cli::skills::KeyOrder::kSorted);
    writer.key("skills");
    vell::cli::skills::write_json(writer, *installed, vell::cli::skills::KeyOrder::kSorted);
    writer.end_object();
    return exit_zero_after(ctx.out.print_json_document(writer));
  }
  print(ctx, *report);
  ctx.out.text("\n");
  commands::skills::print(ctx, *installed);
  return ExitCode{0};
}

}  // namespace vell::cli::commands::init

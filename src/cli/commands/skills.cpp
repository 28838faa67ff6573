/*
 * Plans the whole installation before carrying it out: resolves the instruction files, works out
 * the skill folders and checks the paths to be written for links that lead out of the repository,
 * and only then copies skills and updates instruction files. Each step adds its outcome to one
 * report, which is printed as text or JSON. Listing the built-in skills takes no part in this and
 * only formats their descriptions.
 */
#include "cli/commands/skills.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "cli/outside_links.hpp"
#include "cli/skills/copy_skills.hpp"
#include "cli/skills/frontmatter.hpp"
#include "cli/skills/instructions.hpp"
#include "util/json_writer.hpp"

namespace vell::cli::commands::skills {
namespace fs = std::filesystem;
namespace sk = vell::cli::skills;

namespace {

bool holds(const std::vector<AgentTarget>& targets, AgentTarget target) {
  return std::find(targets.begin(), targets.end(), target) != targets.end();
}

}  // namespace

util::Expected<sk::Report, CommandError> execute(const Context& ctx, const InstallArgs& args) {
  const fs::path& root = ctx.options.repo_root;
  auto instruction_files = sk::instruction_targets(root, args.instructions);
  if (!instruction_files) return util::unexpected(instruction_files.error());

  // The folders in the order they are installed, each with the one it links to.
  std::vector<std::pair<fs::path, std::optional<fs::path>>> folders;
  // An explicit folder replaces the targets altogether: `targets` and `copy` are then not looked
  // at, and nothing is linked.
  if (args.dir) {
    folders.emplace_back(*args.dir, std::nullopt);
  } else {
    const bool universal = holds(args.targets, AgentTarget::kUniversal);
    const fs::path shared = ".agents/skills";
    if (universal) folders.emplace_back(shared, std::nullopt);
    // A link needs the shared folder installed in the same run. With the default arguments this
    // folder links to `.agents/skills`; with `copy` set, or without the universal target, it gets
    // files of its own.
    if (holds(args.targets, AgentTarget::kClaude)) {
      folders.emplace_back(".claude/skills", universal && !args.copy
                                                 ? std::optional<fs::path>(shared)
                                                 : std::nullopt);
    }
  }

  // Instruction files named on the command line are the user's to place; the rest are the
  // repository's, and so is every skill file.
  std::vector<fs::path> own;
  for (const auto& [folder, link] : folders) {
    for (fs::path& file : sk::skill_files(root, folder)) own.push_back(std::move(file));
  }
  if (args.instructions.empty()) {
    own.insert(own.end(), instruction_files->begin(), instruction_files->end());
  }
  // Must stay ahead of the copying below, so that a refusal leaves the repository unwritten.
  if (auto inside = refuse_links_out(root, own); !inside) return util::unexpected(inside.error());

  sk::Report report;
  report.dry_run = args.dry_run;
  // The shared folder comes first in `folders`, so it is handled before the folder that links to
  // it.
  for (const auto& [folder, link] : folders) {
    report.dirs.push_back(folder);
    if (auto done = sk::copy_skills(root, folder, link, args.force, args.dry_run, report.files);
        !done) {
      return util::unexpected(done.error());
    }
  }
  for (const fs::path& file : *instruction_files) {
    auto written = sk::install_instructions(root, file, args.dry_run);
    if (!written) return util::unexpected(written.error());
    report.instructions.push_back(std::move(*written));
  }
  return report;
}

void print(const Context& ctx, const sk::Report& report) {
  ctx.out.text(sk::format_report(report, ctx.out.styled()));
}

CommandResult list(const Context& ctx) {
  const auto infos = sk::builtin_skill_infos();
  if (ctx.out.json_mode()) {
    util::JsonWriter writer;
    writer.begin_array();
    for (const auto& info : infos) sk::write_json(writer, info);
    writer.end_array();
    return exit_zero_after(ctx.out.print_json_document(writer));
  }
  ctx.out.text(sk::format_skill_list(infos, ctx.out.styled()));
  return ExitCode{0};
}

CommandResult install(const Context& ctx, const InstallArgs& args) {
  // The report exists only on success; after a failure the caller gets the error alone.
  auto report = execute(ctx, args);
  if (!report) return util::unexpected(report.error());
  if (ctx.out.json_mode()) return exit_zero_after(ctx.out.json(*report));
  print(ctx, *report);
  return ExitCode{0};
}

}  // namespace vell::cli::commands::skills

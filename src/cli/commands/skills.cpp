#include "cli/commands/skills.hpp"

#include <algorithm>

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

  sk::Report report;
  report.dry_run = args.dry_run;
  auto install_into =
      [&](const fs::path& folder,
          const std::optional<fs::path>& link) -> util::Expected<void, CommandError> {
    report.dirs.push_back(folder);
    return sk::copy_skills(root, folder, link, args.force, args.dry_run, report.files);
  };
  if (args.dir) {
    if (auto done = install_into(*args.dir, std::nullopt); !done) {
      return util::unexpected(done.error());
    }
  } else {
    const bool universal = holds(args.targets, AgentTarget::kUniversal);
    const fs::path shared = ".agents/skills";
    if (universal) {
      if (auto done = install_into(shared, std::nullopt); !done) {
        return util::unexpected(done.error());
      }
    }
    if (holds(args.targets, AgentTarget::kClaude)) {
      const auto link = universal && !args.copy ? std::optional<fs::path>(shared) : std::nullopt;
      if (auto done = install_into(".claude/skills", link); !done) {
        return util::unexpected(done.error());
      }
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
  auto report = execute(ctx, args);
  if (!report) return util::unexpected(report.error());
  if (ctx.out.json_mode()) return exit_zero_after(ctx.out.json(*report));
  print(ctx, *report);
  return ExitCode{0};
}

}  // namespace vell::cli::commands::skills

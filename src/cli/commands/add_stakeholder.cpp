#include "cli/commands/add_stakeholder.hpp"

#include "cli/commands/add_finish.hpp"
#include "core/model/stakeholder_document.hpp"
#include "core/repository/requirement_set.hpp"

namespace vell::cli::commands::add_stakeholder {

CommandResult run(const Context& ctx, const Args& args) {
  using Set = repository::RequirementSet<>;
  auto loaded = Set::load_from_repo_root(ctx.options.repo_root);
  if (!loaded) return util::unexpected(add::core_error(loaded.error()));
  const Set& set = *loaded;

  auto chosen = add::choose_id(args.id, [&set] { return set.next_stakeholder_id(); });
  if (!chosen) return util::unexpected(std::move(chosen.error()));
  const std::string id = std::move(*chosen);

  model::Stakeholder stakeholder;
  stakeholder.id = model::StakeholderId(id);
  stakeholder.name = args.name;
  stakeholder.role = args.role;
  stakeholder.organization = args.organization;

  add::NewItem item{
      .kind = "Stakeholder",
      .id = id,
      .path = set.stakeholders_dir / (id + ".toml"),
      .file_text = model::write_stakeholder_toml(stakeholder),
      .write_item = [&stakeholder](util::JsonWriter& out) { model::write_json(out, stakeholder); },
  };
  return add::finish(ctx, item, args.dry_run);
}

}  // namespace vell::cli::commands::add_stakeholder

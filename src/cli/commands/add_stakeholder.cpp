#include "cli/commands/add_stakeholder.hpp"

#include "cli/commands/add_finish.hpp"
#include "core/model/stakeholder_document.hpp"
#include "core/repository/file_name_check.hpp"
#include "core/repository/requirement_set.hpp"

namespace vell::cli::commands::add_stakeholder {

CommandResult run(const Context& ctx, const Args& args) {
  using Set = repository::RequirementSet<>;
  auto loaded = Set::load_from_repo_root(ctx.options.repo_root);
  if (!loaded) return util::unexpected(add::core_error(loaded.error()));
  const Set& set = *loaded;

  std::string id;
  if (args.id) {
    // A given id names the new file; it must stay inside the stakeholders directory.
    if (auto safe = repository::check_id_file_name(*args.id); !safe) {
      return util::unexpected(CommandError::usage(safe.error()));
    }
    id = *args.id;
  } else {
    auto next = set.next_stakeholder_id();
    if (!next) return util::unexpected(CommandError::usage(next.error().message));
    id = std::move(*next);
  }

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

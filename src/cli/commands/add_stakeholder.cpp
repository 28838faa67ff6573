/*
 * Creates one stakeholder: `run` loads the set, settles the id, fills the model object from the
 * arguments and hands its TOML text and a JSON writer to `authoring::finish`.
 */
#include "cli/commands/add_stakeholder.hpp"

#include "cli/authoring/new_item.hpp"
#include "cli/load_set.hpp"
#include "core/model/stakeholder_document.hpp"
#include "core/repository/requirement_set.hpp"

namespace vell::cli::commands::add_stakeholder {

CommandResult run(const Context& ctx, const Args& args) {
  auto loaded = load_set_for_writing(ctx, args.dry_run);
  if (!loaded) return util::unexpected(std::move(loaded).error());
  const LoadedSet& set = loaded->set;

  // The generator is passed as a callable that reads the loaded set, so `set` must still be valid
  // during this call.
  auto chosen = authoring::choose_id(args.id, [&set] { return set.next_stakeholder_id(); });
  if (!chosen) return util::unexpected(std::move(chosen.error()));
  const std::string id = std::move(*chosen);

  model::Stakeholder stakeholder;
  stakeholder.id = model::StakeholderId(id);
  stakeholder.name = args.name;
  stakeholder.role = args.role;
  stakeholder.organization = args.organization;

  // File text and JSON come from the same object, which `write_item` holds by reference until
  // `finish` returns.
  authoring::NewItem item{
      .kind = "Stakeholder",
      .id = id,
      .path = set.stakeholders_dir / (id + ".toml"),
      .file_text = model::write_stakeholder_toml(stakeholder),
      .write_item = [&stakeholder](util::JsonWriter& out) { model::write_json(out, stakeholder); },
  };
  return authoring::finish(ctx, item, args.dry_run);
}

}  // namespace vell::cli::commands::add_stakeholder

#include "cli/commands/add_need.hpp"

#include "cli/authoring/new_item.hpp"
#include "cli/load_set.hpp"
#include "core/model/need_document.hpp"
#include "core/repository/requirement_set.hpp"

namespace vell::cli::commands::add_need {

CommandResult run(const Context& ctx, const Args& args) {
  auto loaded = load_set_for_writing(ctx, args.dry_run);
  if (!loaded) return util::unexpected(std::move(loaded).error());
  const LoadedSet& set = loaded->set;

  auto chosen = authoring::choose_id(args.id, [&set] { return set.next_need_id(); });
  if (!chosen) return util::unexpected(std::move(chosen.error()));
  const std::string id = std::move(*chosen);

  model::Need need;
  need.id = model::NeedId(id);
  need.title = args.title;
  need.statement = args.statement;
  need.state = set.config.lifecycle.default_state;
  if (args.stakeholders) {
    for (const auto& stakeholder : *args.stakeholders) need.stakeholders.emplace_back(stakeholder);
  }
  need.rationale = args.rationale;

  // The file leaves the hash out, so that `rehash --all` or lint decide about it later; the
  // report carries it so that callers can record it at once.
  model::Need reported = need;
  reported.content_hash = need.compute_content_hash();
  authoring::NewItem item{
      .kind = "Need",
      .id = id,
      .path = set.needs_dir / (id + ".toml"),
      .file_text = model::write_need_toml(need),
      .write_item = [&reported](util::JsonWriter& out) { model::write_json(out, reported); },
  };
  return authoring::finish(ctx, item, args.dry_run);
}

}  // namespace vell::cli::commands::add_need

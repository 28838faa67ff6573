#include "cli/commands/add_need.hpp"

#include "cli/commands/add_finish.hpp"
#include "core/model/need_document.hpp"
#include "core/repository/requirement_set.hpp"

namespace vell::cli::commands::add_need {

CommandResult run(const Context& ctx, const Args& args) {
  using Set = repository::RequirementSet<>;
  auto loaded = Set::load_from_repo_root(ctx.options.repo_root);
  if (!loaded) return util::unexpected(add::core_error(loaded.error()));
  const Set& set = *loaded;

  auto chosen = add::choose_id(args.id, [&set] { return set.next_need_id(); });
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
  add::NewItem item{
      .kind = "Need",
      .id = id,
      .path = set.needs_dir / (id + ".toml"),
      .file_text = model::write_need_toml(need),
      .write_item = [&reported](util::JsonWriter& out) { model::write_json(out, reported); },
  };
  return add::finish(ctx, item, args.dry_run);
}

}  // namespace vell::cli::commands::add_need

/*
 * Adds one verification activity to a requirement that is already in the set. `run` finds the
 * requirement, settles the activity's id, appends the activity unless this is a dry run, and
 * passes the affected path to `finish_edit`.
 */
#include "cli/commands/add_activity.hpp"

#include "cli/authoring/new_item.hpp"
#include "cli/load_set.hpp"
#include "core/repository/requirement_set.hpp"

namespace vell::cli::commands::add_activity {
namespace {

using Set = LoadedSet;

// Searches the activities of all loaded requirements, so an id given by the user is refused even
// if a different requirement holds it.
bool activity_id_in_use(const Set& set, std::string_view id) {
  for (const auto& [_, requirement] : set.requirements) {
    for (const auto& activity : requirement.verification.activities) {
      if (activity.id == id) return true;
    }
  }
  return false;
}

}  // namespace

CommandResult run(const Context& ctx, const Args& args) {
  auto loaded = load_set_for_writing(ctx, args.dry_run);
  if (!loaded) return util::unexpected(std::move(loaded).error());
  const Set& set = loaded->set;

  const model::RequirementId requirement_id(args.requirement);
  const auto found = set.requirements.find(requirement_id);
  if (found == set.requirements.end()) {
    return util::unexpected(
        CommandError::usage("no requirement with ID `" + args.requirement + "`"));
  }

  model::VerificationActivity activity;
  if (args.id) {
    if (activity_id_in_use(set, *args.id)) {
      return util::unexpected(
          CommandError::usage("activity ID `" + *args.id + "` is already in use"));
    }
    activity.id = *args.id;
  } else {
    activity.id = set.next_activity_id(found->second);
  }
  activity.name = args.name;

  std::filesystem::path path;
  if (args.dry_run) {
    // Nothing is appended in a dry run, so the path comes from the loaded set instead of from
    // `append_activity`.
    const auto loaded_from = set.path_of(model::EntityRef(requirement_id));
    if (!loaded_from) {
      return util::unexpected(
          CommandError::usage("no requirement with ID `" + args.requirement + "`"));
    }
    path = *loaded_from;
  } else {
    // Asked directly before the append, after all argument checks, so that a command stopped here
    // has not changed the requirement's file.
    if (auto wanted = still_wanted(ctx); !wanted) return util::unexpected(wanted.error());
    auto appended = set.append_activity(requirement_id, activity);
    if (!appended) return util::unexpected(core_error(appended.error()));
    path = std::move(*appended);
  }
  return authoring::finish_edit(ctx, "Activity", activity.id, path, activity, args.dry_run);
}

}  // namespace vell::cli::commands::add_activity

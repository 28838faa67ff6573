/*
 * Turns the command-line arguments into one new requirement. `run` loads the set, checks the
 * arguments against the configuration and the items already loaded, builds the requirement in
 * memory and hands its TOML text to `authoring::finish`. The checks go from category to vocabulary
 * to references, and the first failure ends the command with a usage error before any text is
 * handed over. The helpers share only the loaded set, which they read as const, and the arguments.
 */
#include "cli/commands/add.hpp"

#include <algorithm>
#include <string_view>

#include "cli/authoring/new_item.hpp"
#include "cli/load_set.hpp"
#include "core/model/requirement_document.hpp"
#include "core/repository/file_name_check.hpp"
#include "core/repository/requirement_set.hpp"

namespace vell::cli::commands::add {
namespace {

using Set = LoadedSet;

// The separator depends on `out` being non-empty, not on the position: {"low", "high"} gives "low,
// high", while a leading empty string adds nothing.
std::string joined(const std::vector<std::string>& values) {
  std::string out;
  for (const auto& value : values) {
    if (!out.empty()) out += ", ";
    out += value;
  }
  return out;
}

bool contains(const std::vector<std::string>& values, std::string_view value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

CommandError unknown(std::string_view label, std::string_view value,
                     const std::vector<std::string>& expected) {
  return CommandError::usage("unknown " + std::string(label) + " `" + std::string(value) +
                             "`; expected one of: " + joined(expected));
}

// The category key becomes a directory name below the requirements directory, so a key
// such as ".." or "a/b" from a hand-edited configuration must not lead elsewhere.
util::Expected<void, CommandError> check_category(const config::Config& config,
                                                  std::string_view category) {
  // Membership comes first, so an undeclared key is answered with the list of declared ones, and
  // only a declared key is judged as a directory name.
  if (!config.categories.contains(std::string(category))) {
    std::vector<std::string> keys;
    for (const auto& entry : config.categories) keys.push_back(entry.first);
    return util::unexpected(unknown("category", category, keys));
  }
  if (!repository::check_id_file_name(category)) {
    return util::unexpected(CommandError::usage(
        "category `" + std::string(category) +
        "` cannot name a directory: it must be one path component, not empty, `.` or `..`, and "
        "without `/`, `\\` or NUL"));
  }
  return {};
}

util::Expected<void, CommandError> check_vocabulary(const config::Config& config,
                                                    const Args& args) {
  if (!contains(config.types.allowed, args.req_type)) {
    return util::unexpected(unknown("type", args.req_type, config.types.allowed));
  }
  // Holds references into `args` and `config`, so a `Check` must not outlive this call.
  struct Check {
    const std::optional<std::string>& value;
    std::string_view label;
    const std::vector<std::string>& allowed;
  };
  const Check checks[] = {
      {args.priority, "priority", config.priority.levels},
      {args.method, "verification method", config.verification.methods},
      {args.level, "verification level", config.verification.levels},
      {args.phase, "verification phase", config.verification.phases},
  };
  for (const auto& check : checks) {
    // An option that was not given passes unchecked. The table order decides which error is shown:
    // with a bad priority and a bad phase, only the priority is reported.
    if (check.value && !contains(check.allowed, *check.value)) {
      return util::unexpected(unknown(check.label, *check.value, check.allowed));
    }
  }
  return {};
}

util::Expected<void, CommandError> check_references(const Set& set, const Args& args) {
  // The category's parent rule matters only when no parent was given; given parents are instead
  // looked up one by one below, so an unknown ID cannot satisfy the rule.
  if (args.parents.empty()) {
    if (contains(set.config.validation.require_parent_for_categories, args.category)) {
      return util::unexpected(CommandError::usage("category `" + args.category +
                                                  "` requires a parent; pass --parent <ID>"));
    }
  }
  for (const auto& parent : args.parents) {
    if (!set.requirements.contains(model::RequirementId(parent))) {
      return util::unexpected(CommandError::usage("no requirement with ID `" + parent + "`"));
    }
  }
  for (const auto& need : args.satisfies) {
    if (!set.needs.contains(model::NeedId(need))) {
      return util::unexpected(CommandError::usage("no need with ID `" + need + "`"));
    }
  }
  return {};
}

// The scaffold with everything the arguments add to it; the stored hash stays absent.
util::Expected<model::Requirement, CommandError> build_requirement(const Set& set,
                                                                   const Args& args) {
  // The view points into `args.rationale`, which outlives the scaffold call. A missing rationale
  // stays distinct from an empty one.
  std::optional<std::string_view> rationale;
  if (args.rationale) rationale = *args.rationale;
  auto scaffolded =
      set.scaffold_requirement(args.category, args.req_type, args.title, args.statement, rationale);
  if (!scaffolded) return util::unexpected(CommandError::usage(scaffolded.error().message));
  model::Requirement requirement = std::move(*scaffolded);
  for (const auto& parent : args.parents) requirement.trace.parents.emplace_back(parent);
  for (const auto& need : args.satisfies) requirement.trace.satisfies.emplace_back(need);
  // Options that were not given leave the scaffold's values in place.
  if (args.priority) requirement.priority = *args.priority;
  auto& verification = requirement.verification;
  if (args.method) verification.method = *args.method;
  if (args.level) verification.level = *args.level;
  if (args.phase) verification.phase = *args.phase;
  // Unlike the fields above, this is assigned even when no criteria were given, so the argument
  // replaces whatever the scaffold held.
  verification.success_criteria = args.criteria;
  for (const auto& name : args.activities) {
    model::VerificationActivity activity;
    // The id is derived from the requirement with the activities added so far, so each activity
    // must be pushed before the next id is requested.
    activity.id = set.next_activity_id(requirement);
    activity.name = name;
    verification.activities.push_back(std::move(activity));
  }
  return requirement;
}

}  // namespace

CommandResult run(const Context& ctx, const Args& args) {
  auto loaded = load_set_for_writing(ctx, args.dry_run);
  if (!loaded) return util::unexpected(std::move(loaded).error());
  // `set` refers into `loaded`, which therefore has to stay alive until the command ends.
  const Set& set = loaded->set;

  if (auto ok = check_category(set.config, args.category); !ok) return util::unexpected(ok.error());
  if (auto ok = check_vocabulary(set.config, args); !ok) return util::unexpected(ok.error());
  if (auto ok = check_references(set, args); !ok) return util::unexpected(ok.error());

  auto built = build_requirement(set, args);
  if (!built) return util::unexpected(built.error());
  model::Requirement requirement = std::move(*built);
  // The id comes from the configured prefix and separator, which could hold a "/".
  if (auto safe = repository::check_id_file_name(requirement.id.str()); !safe) {
    return util::unexpected(CommandError::usage(safe.error()));
  }

  // Two versions exist from here on: `requirement` goes to the file without a stored hash, and
  // `reported` carries the computed hash for the JSON output. `write_item` captures `reported` by
  // reference, so it must live until `finish` returns.
  model::Requirement reported = requirement.clone();
  reported.content_hash = requirement.compute_content_hash();
  authoring::NewItem item{
      .kind = "Requirement",
      .id = requirement.id.str(),
      .path = set.requirements_dir / args.category / (requirement.id.str() + ".toml"),
      .file_text = model::write_requirement_toml(requirement),
      .write_item = [&reported](util::JsonWriter& out) { model::write_json(out, reported); },
  };
  return authoring::finish(ctx, item, args.dry_run);
}

}  // namespace vell::cli::commands::add

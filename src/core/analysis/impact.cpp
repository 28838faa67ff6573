/*
 * Compares the current requirements and needs with those at a base commit and works out what the
 * differences touch. Base records are gathered first, reusing records already loaded where a file
 * has not changed and reading the rest from history. Comparing them by id gives the change lists,
 * and these feed both the walk to downstream requirements and the list of activities to verify
 * again. Base records may point into the loaded set, so the set has to stay alive and unchanged
 * while they are in use.
 */
#include "core/analysis/impact.hpp"

#include <algorithm>
#include <deque>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/evidence/match_results.hpp"
#include "core/model/need_document.hpp"
#include "core/model/requirement_document.hpp"
#include "util/path.hpp"
#include "util/utf8.hpp"

namespace vell::analysis {
namespace {

// Overloads on the item type, so that the comparison template can turn either kind into TOML text.
std::string render(const model::Requirement& item) { return model::write_requirement_toml(item); }
std::string render(const model::Need& item) { return model::write_need_toml(item); }

// `base` by id text; a base record that is the current record itself is unchanged.
template <class Item, class Id>
std::vector<ItemChange> compare_items(const std::unordered_map<std::string_view, const Item*>& base,
                                      const std::map<Id, Item>& current) {
  std::vector<ItemChange> changes;
  // Counts the base ids that still exist. With base A, B, C and current A, B, D it ends at 2,
  // below 3, so the base is searched for removed ids and C is found.
  std::size_t found = 0;
  for (const auto& [id, item] : current) {
    const auto before = base.find(id.str());
    if (before == base.end()) {
      changes.push_back({id.str(), ChangeKind::kAdded});
      continue;
    }
    // Counted before the comparison, since an unchanged item is present in both sets as well.
    ++found;
    // Records reused from the current set are the same object, which spares hashing and rendering
    // both sides.
    if (before->second == &item) {
      // The hash is compared before the rendered text, so an item that differs in both is reported
      // once, as semantic.
      continue;
    } else if (before->second->compute_content_hash() != model::current_content_hash(item)) {
      changes.push_back({id.str(), ChangeKind::kSemantic});
    } else if (render(*before->second) != render(item)) {
      // Rendering the parsed records ignores comments, blanks and key order.
      changes.push_back({id.str(), ChangeKind::kCosmetic});
    }
  }
  // Every base id met above is current; only a base holding more can hold removed ones.
  if (found < base.size()) {
    for (const auto& [id, item] : base) {
      if (!current.contains(Id(id))) changes.push_back({std::string(id), ChangeKind::kRemoved});
    }
  }
  // The base is unordered; no id is in both lists, so the order is total.
  std::sort(changes.begin(), changes.end(),
            [](const ItemChange& a, const ItemChange& b) { return a.id < b.id; });
  return changes;
}

// Keys and pointers refer into the given map, which has to outlive the view.
template <class Item>
std::unordered_map<std::string_view, const Item*> view_by_id(
    const std::map<std::string, Item>& items) {
  std::unordered_map<std::string_view, const Item*> view;
  for (const auto& [id, item] : items) view.emplace(id, &item);
  return view;
}

// Added and cosmetic changes start no downstream walk.
bool is_seed(const ItemChange& change) {
  return change.change == ChangeKind::kRemoved || change.change == ChangeKind::kSemantic;
}

// One kind at `commit`: files the working tree holds unchanged where the set loaded a record
// from are that record; the rest are read out of history.
template <class Id, class Item>
model::Result<BaseRecords<Item>> base_records(const git::GitContext& git, std::string_view revision,
                                              const git::CommitHash& commit,
                                              const std::filesystem::path& dir,
                                              const std::map<Id, Item>& current,
                                              const std::map<Id, std::string>& paths,
                                              const git::ItemReader<Item>& read) {
  auto files = git.item_files_at_commit(commit, dir, revision);
  if (!files) return util::unexpected(std::move(files).error());

  // Maps a working-tree path to the record loaded from it. The keys are views into the path map.
  std::unordered_map<std::string_view, const Item*> loaded_from;
  loaded_from.reserve(paths.size());
  // Both maps hold the same ids, so they are walked side by side.
  auto item = current.begin();
  // Both maps are sorted by id, so one forward pass pairs them without a search for each id. An id
  // found in only one of them is passed over.
  for (const auto& [id, path] : paths) {
    while (item != current.end() && item->first < id) ++item;
    if (item != current.end() && item->first == id) loaded_from.emplace(path, &item->second);
  }
  // The loader's path of a file below `dir` is `dir / path`; joined as text, as that gives.
  const std::string prefix = util::joined_prefix(dir);
  std::string working;
  // One slot per file, in file order, whichever way its record is obtained. That order decides
  // which record wins when two files share an id.
  std::vector<const Item*> records(files->size(), nullptr);
  std::vector<const git::ItemFileAtRevision*> to_read;
  std::vector<std::size_t> read_at;
  for (std::size_t i = 0; i < files->size(); ++i) {
    const git::ItemFileAtRevision& file = (*files)[i];
    if (file.same_in_working_tree) {
      working.assign(prefix).append(file.path);
      // An unchanged file from which the set loaded no record is not found here and is read from
      // history like a changed one.
      const auto found = loaded_from.find(working);
      if (found != loaded_from.end()) {
        records[i] = found->second;
        continue;
      }
    }
    to_read.push_back(&file);
    // Remembers the slot of each file to read. If files 0 and 2 must be read and file 1 is reused,
    // this holds 0 and 2, and the second result goes to slot 2.
    read_at.push_back(i);
  }

  BaseRecords<Item> base;
  auto read_items = git.read_item_files(std::span<const git::ItemFileAtRevision* const>(to_read),
                                        read, revision, dir);
  if (!read_items) return util::unexpected(std::move(read_items).error());
  // Stored in its final place before any address is taken: the pointers below refer to elements of
  // this container, so it must not grow or be replaced afterwards.
  base.read = std::move(*read_items);
  for (std::size_t k = 0; k < base.read.size(); ++k) {
    // A file that yields no item leaves its slot null, and the loop below passes over it.
    if (base.read[k]) records[read_at[k]] = &*base.read[k];
  }
  // A later file with the same id replaces the earlier one.
  base.by_id.reserve(records.size());
  for (const Item* record : records) {
    // When an id repeats, the key keeps viewing the first record's text while the value becomes
    // the later record. Both records outlive the map, so the key stays valid.
    if (record != nullptr) base.by_id.insert_or_assign(record->id.str(), record);
  }
  return base;
}

}  // namespace

// Entry point for a base held as plain maps; the comparison is the same one that impact_against
// uses.
std::vector<ItemChange> compare_requirements(
    const std::map<std::string, model::Requirement>& base,
    const std::map<model::RequirementId, model::Requirement>& current) {
  return compare_items(view_by_id(base), current);
}

std::vector<ItemChange> compare_needs(const std::map<std::string, model::Need>& base,
                                      const std::map<model::NeedId, model::Need>& current) {
  return compare_items(view_by_id(base), current);
}

// Finds the unchanged requirements that depend, directly or through others, on a removed or
// semantically changed item, each with the changed items that reach it. If B lists A as parent, C
// lists B, and C satisfies N, then changes to A and N give B via A, and C via both A and N.
std::vector<Downstream> downstream_of(
    const std::map<model::RequirementId, model::Requirement>& requirements,
    const std::vector<ItemChange>& requirement_changes,
    const std::vector<ItemChange>& need_changes) {
  const auto seeded = [](const std::vector<ItemChange>& changes) {
    return std::any_of(changes.begin(), changes.end(), is_seed);
  };
  // Without a seed the walk could reach nothing, so the index of dependents is not built.
  if (!seeded(requirement_changes) && !seeded(need_changes)) return {};
  // Listed id (requirement or need, existing or not) -> requirements that list it.
  std::unordered_map<std::string_view, std::vector<std::string_view>> dependents;
  for (const auto& [id, requirement] : requirements) {
    const auto& trace = requirement.trace;
    for (const auto* list :
         {&trace.parents, &trace.derived_from, &trace.refines, &trace.depends_on}) {
      // Reverses the links, so the walk goes from an item to those that name it. A removed id
      // still has dependents here as long as current requirements list it. Conflict links are left
      // out and carry no impact.
      for (const model::RequirementId& target : *list) dependents[target.str()].push_back(id.str());
    }
    for (const model::NeedId& need : trace.satisfies) dependents[need.str()].push_back(id.str());
  }

  std::unordered_set<std::string_view> changed;
  std::vector<std::string_view> seeds;
  for (const auto* list : {&requirement_changes, &need_changes}) {
    for (const ItemChange& change : *list) {
      // Holds changes of every kind, whereas the seeds are only the removed and semantic ones.
      changed.insert(change.id);
      if (is_seed(change)) seeds.push_back(change.id);
    }
  }

  std::map<std::string_view, std::set<std::string_view>> via;
  // Each seed gets its own walk with its own visited set. A shared one would stop at requirements
  // an earlier seed had reached and lose the later seed as a cause.
  for (std::string_view seed : seeds) {
    std::deque<std::string_view> queue{seed};
    std::unordered_set<std::string_view> visited{seed};
    while (!queue.empty()) {
      const std::string_view at = queue.front();
      queue.pop_front();
      const auto found = dependents.find(at);
      if (found == dependents.end()) continue;
      for (std::string_view dependent : found->second) {
        // Ends the walk on cyclic links and also drops repeats, such as one requirement naming the
        // same target in two lists.
        if (!visited.insert(dependent).second) continue;
        queue.push_back(dependent);
        // A dependent that has itself changed is already in the change lists, so it is not
        // reported here, but it was queued above and the walk goes on through it.
        if (!changed.contains(dependent)) via[dependent].insert(seed);
      }
    }
  }

  std::vector<Downstream> out;
  // Both the map and the sets are sorted, so the result has a stable order. The views are copied
  // into strings because they refer to the arguments.
  for (const auto& [id, seeds_of] : via) {
    out.push_back({std::string(id), std::vector<std::string>(seeds_of.begin(), seeds_of.end())});
  }
  return out;
}

// Lists activities whose requirement was added or semantically changed, or whose linked test files
// changed, in requirement order. An activity already proven again stays in the list and is marked
// done. Need changes are not an input, so they add no entry here.
std::vector<Reverify> activities_to_reverify(const repository::RequirementSetData& set,
                                             const std::vector<ItemChange>& requirement_changes,
                                             std::span<const scan::SourceLink> links,
                                             const evidence::Evidence& evidence,
                                             std::span<const std::string> changed_files) {
  std::unordered_set<std::string_view> changed_requirements;
  for (const ItemChange& change : requirement_changes) {
    // A removed requirement has no activities in the current set, and a cosmetic change leaves the
    // content hash as it was.
    if (change.change == ChangeKind::kAdded || change.change == ChangeKind::kSemantic) {
      changed_requirements.insert(change.id);
    }
  }
  // Paths are compared as given, without normalising, so links and changed files have to be
  // spelled relative to the same directory.
  const std::set<std::filesystem::path> changed_paths(changed_files.begin(), changed_files.end());
  std::unordered_map<std::string_view, std::vector<const scan::SourceLink*>> links_of;
  // Stores pointers into the span and views of its activity names, so the links must stay in place
  // during the call.
  for (const scan::SourceLink& link : links) links_of[link.activity].push_back(&link);

  // Nothing to run again when no requirement changed and no linked test did.
  if (changed_requirements.empty() &&
      std::none_of(links.begin(), links.end(), [&](const scan::SourceLink& link) {
        return changed_paths.contains(link.path);
      })) {
    return {};
  }

  // A named empty list, so that the reference taken in the loop can bind to it for an activity
  // without links.
  const std::vector<const scan::SourceLink*> no_links;
  std::vector<Reverify> list;
  for (const auto& [id, requirement] : set.requirements) {
    // Worked out only for a requirement with an activity to judge against its evidence.
    std::optional<std::string> hash;
    for (const model::VerificationActivity& activity : requirement.verification.activities) {
      const auto found = links_of.find(activity.id);
      const auto& own_links = found == links_of.end() ? no_links : found->second;

      Reverify entry{activity.id, id.str(), {}, {}, false};
      if (changed_requirements.contains(id.str())) {
        entry.reasons.push_back({ReverifyReason::Kind::kRequirementChanged, {}});
      }
      // Paths in component order, so "a/b" sorts before "a.b".
      std::set<std::filesystem::path> test_paths;
      // The set merges several tests in one changed file into a single reason.
      for (const scan::SourceLink* link : own_links) {
        if (changed_paths.contains(link->path)) test_paths.insert(link->path);
      }
      for (const std::filesystem::path& path : test_paths) {
        entry.reasons.push_back({ReverifyReason::Kind::kTestChanged, path});
      }
      if (entry.reasons.empty()) continue;

      // Lists all tests linked to the activity, not only those in changed files, in the form
      // path:line name, with a question mark where the link has no test name.
      for (const scan::SourceLink* link : own_links) {
        entry.tests.push_back(util::utf8_lossy(link->path.native()) + ":" +
                              std::to_string(link->line) + " " + link->test_name.value_or("?"));
      }
      const auto record = evidence.activity_evidence.find(activity.id);
      if (record != evidence.activity_evidence.end()) {
        const evidence::ActivityEvidence& r = record->second;
        // Evidence that holds no tests hash passes this check; otherwise the hash of the current
        // links has to equal the recorded one.
        const bool tests_match =
            !r.tests_hash || evidence::combined_hash(own_links) == r.tests_hash;
        // The record counts only if it was made for this requirement, passed, is not flagged for
        // unchanged tests and matches the linked tests. Failing any of these leaves the entry not
        // done.
        if (r.requirement == id && r.outcome == evidence::Outcome::kPassed && !r.unchanged_tests &&
            tests_match) {
          // Computed at most once per requirement and shared by its activities.
          if (!hash) hash = model::current_content_hash(requirement);
          // Done means that the passing evidence was recorded against the present content of the
          // requirement.
          entry.done = r.requirement_hash == *hash;
        }
      }
      list.push_back(std::move(entry));
    }
  }
  return list;
}

// Reads both kinds at the same commit. An error in the requirements returns at once, before the
// needs are read.
model::Result<BaseItems> base_items(const repository::RequirementSetData& set,
                                    std::string_view base, const git::CommitHash& commit) {
  auto requirements = base_records(set.git, base, commit, set.requirements_dir, set.requirements,
                                   set.requirement_paths,
                                   git::ItemReader<model::Requirement>(git::read_requirement_item));
  if (!requirements) return util::unexpected(std::move(requirements).error());
  auto needs = base_records(set.git, base, commit, set.needs_dir, set.needs, set.need_paths,
                            git::ItemReader<model::Need>(git::read_need_item));
  if (!needs) return util::unexpected(std::move(needs).error());
  // Moved rather than copied, because the id maps point at the records stored beside them; the
  // maps of a copy would still point into the source.
  return BaseItems{std::move(*requirements), std::move(*needs)};
}

// The base items should come from this same set: the test for identical records only saves work
// when they share its objects.
Impact impact_against(const repository::RequirementSetData& set, std::string_view base,
                      const BaseItems& base_items, std::span<const scan::SourceLink> links,
                      const evidence::Evidence& evidence,
                      std::span<const std::string> changed_files) {
  Impact result;
  result.base = std::string(base);
  result.requirements = compare_items(base_items.requirements.by_id, set.requirements);
  result.needs = compare_items(base_items.needs.by_id, set.needs);
  // Needs both change lists, so it has to follow the two comparisons above.
  result.downstream = downstream_of(set.requirements, result.requirements, result.needs);
  result.reverify =
      activities_to_reverify(set, result.requirements, links, evidence, changed_files);
  return result;
}

// Runs the whole chain: resolve the base, collect its records, compare. The first failing step
// returns its error and no partial result.
model::Result<Impact> impact(const repository::RequirementSet<repository::Validated>& set,
                             std::string_view base, std::span<const scan::SourceLink> links,
                             const evidence::Evidence& evidence,
                             std::span<const std::string> changed_files) {
  // Resolved once, so requirements and needs come from one commit even if the named branch moves
  // in the meantime.
  auto commit = set.git.resolve_commit(base);
  if (!commit) return util::unexpected(std::move(commit).error());
  auto items = base_items(set, base, *commit);
  if (!items) return util::unexpected(std::move(items).error());
  return impact_against(set, base, *items, links, evidence, changed_files);
}

}  // namespace vell::analysis

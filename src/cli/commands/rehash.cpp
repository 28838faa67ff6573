#include "cli/commands/rehash.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/authoring/new_item.hpp"
#include "cli/hook/git_dir.hpp"
#include "cli/load_set.hpp"
#include "cli/output/shown_path.hpp"
#include "cli/report_while_freeing.hpp"
#include "core/repository/free_set.hpp"
#include "core/repository/requirement_set.hpp"
#include "core/repository/stale_items.hpp"
#include "core/repository/stale_recorded.hpp"
#include "util/join.hpp"
#include "util/json_writer.hpp"
#include "util/path.hpp"
#include "util/utf8.hpp"

namespace vell::cli::commands::rehash {
namespace {

using Set = LoadedSet;

// A stale entry's parts, whether the entry holds them or points at them in the set.
const model::EntityRef& entity_of(const repository::StaleHash& entry) { return entry.entity; }
model::EntityRef entity_of(const repository::StaleItem& entry) { return entry.entity(); }
const std::string& path_of(const repository::StaleHash& entry) { return entry.path; }
const std::string& path_of(const repository::StaleItem& entry) { return *entry.path; }

template <class Entry>
util::Expected<void, CommandError> print_report(const Context& ctx,
                                                const std::vector<Entry>& updated, bool dry_run) {
  // A path that is not UTF-8 fails the whole document, which must then print nothing; any
  // other report cannot fail, so it is printed as it is made. A path relative to the root is
  // made of the full path's own parts, so it is UTF-8 when the full path is.
  const bool may_fail = std::any_of(updated.begin(), updated.end(), [](const Entry& entry) {
    return !util::is_valid_utf8(path_of(entry));
  });
  util::JsonWriter writer;
  writer.begin_object();
  writer.key("updated");
  writer.begin_array();
  for (const Entry& entry : updated) {
    writer.begin_object();
    writer.key("subject");
    model::write_json(writer, entity_of(entry));
    writer.key("path");
    writer.path(util::relative_to_root(path_of(entry), ctx.options.repo_root).native());
    writer.entry("hash", entry.hash);
    writer.end_object();
    if (!may_fail) ctx.out.print_json_part(writer);
  }
  writer.end_array();
  writer.key("dry_run");
  writer.boolean(dry_run);
  writer.end_object();
  return ctx.out.print_json_document(writer);
}

template <class Entry>
CommandResult report(const Context& ctx, const Args& args, const std::vector<Entry>& updated) {
  if (ctx.options.json) return exit_zero_after(print_report(ctx, updated, args.dry_run));
  if (updated.empty()) {
    ctx.out.success("All content hashes are current");
    return ExitCode{0};
  }
  ctx.out.success_each(args.dry_run ? "Content hashes would be updated" : "Content hashes updated",
                       updated.size(), [&](std::size_t i) {
                         return SuccessDetail{"id", entity_of(updated[i]).id()};
                       });
  return ExitCode{0};
}

// A file named as git's user sees it: from the top of the work tree, where git runs its hooks
// and names files itself, whatever folder below it the project is in.
std::string shown_in_work_tree(const Context& ctx, const Set& set,
                               const std::filesystem::path& file) {
  if (const auto folder = set.git.path_in_work_tree(file.parent_path())) {
    return util::path_display(folder->empty() ? file.filename()
                                              : std::filesystem::path(*folder) / file.filename());
  }
  return util::path_display(shown_path(file, ctx.options.repo_root));
}

std::string shown_list(const Context& ctx, const Set& set,
                       const std::vector<std::filesystem::path>& files) {
  std::vector<std::string> shown;
  shown.reserve(files.size());
  for (const auto& file : files) shown.push_back(shown_in_work_tree(ctx, set, file));
  return util::join(shown, ", ");
}

// git hands its hooks the index it commits in GIT_INDEX_FILE. The commit records that index,
// not the working tree this command refreshes, so its staged versions are what is judged: a
// stale one would be committed as it is, and a fresh one passes whatever edit of it is still
// unstaged. The message that stops such a commit, or nothing. A staged version the work tree
// does not hold is out of this command's reach, and the advice says so.
util::Expected<std::optional<std::string>, CommandError> stale_in_commit(const Context& ctx,
                                                                         const Set& set) {
  if (!hook::judging_a_commit()) return std::nullopt;
  auto stale = repository::stale_recorded_files(set, repository::RecordedTree::kIndex);
  if (!stale) return util::unexpected(core_error(stale.error()));
  if (stale->empty()) return std::nullopt;
  auto beyond = repository::staged_beyond_rehash(set, *stale);
  if (!beyond) return util::unexpected(core_error(beyond.error()));
  std::vector<std::filesystem::path> reachable;
  std::set_difference(stale->begin(), stale->end(), beyond->begin(), beyond->end(),
                      std::back_inserter(reachable));

  std::string message = "this commit would record stale content hashes in ";
  if (!reachable.empty()) {
    message += shown_list(ctx, set, reachable) + "; run `vell rehash` and stage them";
    if (beyond->empty()) return message;
    message += "; and in ";
  }
  const bool one = beyond->size() == 1;
  message += shown_list(ctx, set, *beyond) +
             (one ? ", staged in a version" : ", staged in versions") +
             " the work tree does not hold, which `vell rehash` cannot reach: fix and stage " +
             (one ? "it" : "them");
  return message;
}

}  // namespace

CommandResult run(const Context& ctx, const Args& args) {
  auto loaded = load_set_for_writing(ctx, args.dry_run);
  if (!loaded) return util::unexpected(std::move(loaded).error());
  Set& set = loaded->set;
  const std::size_t items = set.requirements.size() + set.needs.size() + set.stakeholders.size();

  if (args.dry_run) {
    // The report names each stale item by the id and path the set keeps, so a large set's
    // report holds little beside it; only the records' contents are freed meanwhile, the
    // rest of the set after.
    const std::vector<repository::StaleItem> stale =
        repository::stale_items(set, args.all, /*with_hashes=*/ctx.options.json);
    CommandResult result = report_while_freeing(
        items, [&] { return report(ctx, args, stale); },
        [&] { repository::drop_record_contents(set); });
    repository::free_set(std::move(set));
    return result;
  }
  if (auto wanted = still_wanted(ctx); !wanted) return util::unexpected(wanted.error());
  auto written = set.rehash(args.all);
  loaded->lock.release();  // a long report may wait on a slow reader
  if (!written) return util::unexpected(core_error(written.error()));
  const std::vector<repository::StaleHash> updated = std::move(*written);
  const auto stale = stale_in_commit(ctx, set);
  if (!stale) return util::unexpected(stale.error());
  // Nothing below needs the set.
  CommandResult result = report_while_freeing(
      items, [&] { return report(ctx, args, updated); },
      [&] { repository::free_set(std::move(set)); });
  // The working tree is refreshed all the same; the exit code of a finding stops the commit,
  // as lint's does in the same hook: nothing failed, the commit's contents are out of date.
  if (!result || !*stale) return result;
  ctx.out.error(**stale, false);
  return ExitCode{1};
}

}  // namespace vell::cli::commands::rehash

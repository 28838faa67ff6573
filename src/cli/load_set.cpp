/*
 * Loads the project's requirement set for commands, either plainly through load_set or with the
 * writers' lock through load_set_for_writing. Load failures come back as command errors, while
 * item files that could not be read only cause a warning on the context's output.
 */
#include "cli/load_set.hpp"

#include <string>
#include <utility>

#include "cli/output/lines.hpp"
#include "util/path.hpp"

namespace vell::cli {

util::Expected<LoadedSet, CommandError> load_set(const Context& ctx,
                                                 repository::LoadOptions options,
                                                 UnloadedFiles unloaded) {
  auto loaded = LoadedSet::load_from_repo_root(ctx.options.repo_root, std::move(options));
  if (!loaded) return util::unexpected(core_error(loaded.error()));
  if (unloaded == UnloadedFiles::kWarn) warn_unloaded_files(ctx, *loaded);
  return std::move(*loaded);
}

util::Expected<repository::LockedSet, CommandError> load_set_for_writing(const Context& ctx,
                                                                         bool dry_run) {
  // A dry run takes no lock: the set is wrapped with an empty one, so callers handle one type
  // either way.
  if (dry_run) {
    auto loaded = load_set(ctx);
    if (!loaded) return util::unexpected(std::move(loaded).error());
    return repository::LockedSet{std::move(*loaded), {}};
  }
  auto loaded =
      repository::load_for_writing(ctx.options.repo_root, lock_wait_warning(ctx), {}, ctx.cancel);
  if (!loaded) return util::unexpected(core_error(loaded.error()));
  // This path bypasses load_set, so it has to give the warning itself.
  warn_unloaded_files(ctx, loaded->set);
  return std::move(*loaded);
}

repository::LockWaitNotice lock_wait_warning(const Context& ctx) {
  // The notice holds the context by reference and must not outlive it.
  return [&ctx](const std::filesystem::path& folder) {
    ctx.out.warning("waiting for another writer to release the lock on " +
                    util::path_display(folder));
  };
}

void warn_unloaded_files(const Context& ctx, const repository::RequirementSetData& set) {
  if (set.unloaded_files == 0) return;
  ctx.out.warning(plural(set.unloaded_files, "item file") +
                  " could not be read; `vell lint` shows why");
}

// The count comes from the caller; zero prints nothing.
void warn_kept_records(const Context& ctx, std::size_t kept) {
  if (kept == 0) return;
  ctx.out.warning("kept " + plural(kept, "evidence record") +
                  " that no loaded requirement accounts for: none is removed while an item file "
                  "cannot be read");
}

}  // namespace vell::cli

#include "cli/load_set.hpp"

#include <string>
#include <utility>

#include "cli/output/lines.hpp"

namespace vell::cli {

util::Expected<LoadedSet, CommandError> load_set(const Context& ctx,
                                                 repository::LoadOptions options,
                                                 UnloadedFiles unloaded) {
  auto loaded = LoadedSet::load_from_repo_root(ctx.options.repo_root, std::move(options));
  if (!loaded) return util::unexpected(core_error(loaded.error()));
  if (unloaded == UnloadedFiles::kWarn) warn_unloaded_files(ctx, *loaded);
  return std::move(*loaded);
}

void warn_unloaded_files(const Context& ctx, const repository::RequirementSetData& set) {
  if (set.unloaded_files == 0) return;
  ctx.out.warning(plural(set.unloaded_files, "item file") +
                  " could not be read; `vell lint` shows why");
}

void warn_kept_records(const Context& ctx, std::size_t kept) {
  if (kept == 0) return;
  ctx.out.warning("kept " + plural(kept, "evidence record") +
                  " that no loaded requirement accounts for: none is removed while an item file "
                  "cannot be read");
}

}  // namespace vell::cli

#include "cli/load_set.hpp"

#include <utility>

namespace vell::cli {

util::Expected<LoadedSet, CommandError> load_set(const Context& ctx,
                                                 repository::LoadOptions options) {
  return LoadedSet::load_from_repo_root(ctx.options.repo_root, std::move(options))
      .transform_error(core_error);
}

}  // namespace vell::cli

#include "cli/load_set.hpp"

namespace vell::cli {

util::Expected<LoadedSet, CommandError> load_set(const Context& ctx) {
  return LoadedSet::load_from_repo_root(ctx.options.repo_root).transform_error(core_error);
}

}  // namespace vell::cli

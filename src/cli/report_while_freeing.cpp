#include "cli/report_while_freeing.hpp"

#include <optional>
#include <utility>

#include "util/parallel_for.hpp"

namespace vell::cli {
namespace {

// Below this many items, freeing the set costs less than starting a thread to free it.
constexpr std::size_t kItemsToFreeAside = 4096;

}  // namespace

CommandResult report_while_freeing(std::size_t items, const std::function<CommandResult()>& report,
                                   const std::function<void()>& release) {
  if (items < kItemsToFreeAside) {
    release();
    return report();
  }
  std::optional<CommandResult> result;
  util::run_side_by_side([&] { result = report(); }, release);
  return std::move(*result);
}

}  // namespace vell::cli

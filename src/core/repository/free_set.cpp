#include "core/repository/free_set.hpp"

#include <utility>
#include <vector>

#include "util/parallel_for.hpp"

namespace vell::repository {
namespace {

// Below this many records a second thread costs more than it saves.
constexpr std::size_t kRecordsPerThread = 1024;

// Moves every record's contents out and drops them on the pool; the map nodes, left holding
// emptied records, go with the maps on this thread.
template <class Map>
void drop_contents(Map& items) {
  using Item = typename Map::mapped_type;
  std::vector<Item*> records;
  records.reserve(items.size());
  for (auto& [id, item] : items) records.push_back(&item);
  util::parallel_for(records.size(), util::thread_count_for(records.size(), kRecordsPerThread),
                     [&](std::size_t i) { const Item dropped = std::move(*records[i]); });
}

}  // namespace

void free_set(RequirementSetData&& set) {
  RequirementSetData doomed = std::move(set);
  drop_record_contents(doomed);
}

void drop_record_contents(RequirementSetData& set) {
  drop_contents(set.requirements);
  drop_contents(set.needs);
}

}  // namespace vell::repository

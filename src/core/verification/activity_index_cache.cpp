#include "core/verification/activity_index_cache.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "core/git/project_boundary.hpp"
#include "core/verification/activity_index.hpp"
#include "core/verification/link_refusal.hpp"
#include "util/read_file.hpp"

namespace vell::verification {
namespace {

namespace fs = std::filesystem;

// Projects indexed at once: a process seldom decorates tests of more than one repository, and
// a test suite that makes many keeps only the latest.
constexpr std::size_t kProjectsKept = 8;

struct Slot {
  std::mutex mutex;
  // What the project's own files must stay inside: found once, as finding the git work tree
  // costs more than a lookup.
  std::optional<util::FolderBoundary> repository;
  // Proves the configuration unchanged since the index's folder was taken from it.
  std::optional<util::FileStamp> config_stamp;
  std::unique_ptr<ActivityIndex> index;
};

struct Cache {
  explicit Cache(pid_t process) : owner(process) {}
  const pid_t owner;
  std::mutex mutex;
  // The least recently used first.
  std::vector<std::pair<fs::path, std::shared_ptr<Slot>>> slots;
};

std::atomic<Cache*> process_cache_pointer{nullptr};

// The cache of this process. A child of fork finds its parent's, whose mutexes may be held by
// threads that did not come along: it leaves that one be (never freed) and makes its own.
Cache& process_cache() {
  const pid_t self = ::getpid();
  Cache* cache = process_cache_pointer.load(std::memory_order_acquire);
  while (cache == nullptr || cache->owner != self) {
    auto fresh = std::make_unique<Cache>(self);
    if (process_cache_pointer.compare_exchange_strong(cache, fresh.get(),
                                                      std::memory_order_acq_rel)) {
      return *fresh.release();
    }
  }
  return *cache;
}

std::shared_ptr<Slot> slot_for(const fs::path& project) {
  Cache& cache = process_cache();
  const std::lock_guard lock(cache.mutex);
  auto& slots = cache.slots;
  const auto known = std::find_if(slots.begin(), slots.end(),
                                  [&](const auto& slot) { return slot.first == project; });
  if (known != slots.end()) {
    std::rotate(known, known + 1, slots.end());
    return slots.back().second;
  }
  if (slots.size() == kProjectsKept) slots.erase(slots.begin());
  slots.emplace_back(project, std::make_shared<Slot>());
  return slots.back().second;
}

}  // namespace

ActivityLookup find_activity_in_project(const fs::path& project, std::string_view activity_id) {
  const std::shared_ptr<Slot> slot = slot_for(project);
  const std::lock_guard lock(slot->mutex);
  if (!slot->repository) {
    auto repository = git::project_boundary(project);
    if (!repository) return util::unexpected(repository.error().message());
    slot->repository = std::move(*repository);
  }
  const fs::path config_file = project / ".vell" / "config.toml";
  if (!slot->index || !slot->config_stamp || util::file_stamp(config_file) != slot->config_stamp) {
    const std::int64_t began = util::stamp_clock_now();
    const std::optional<util::FileStamp> before = util::file_stamp(config_file);
    if (auto refused = link_refusal(*slot->repository, config_file, false)) {
      slot->config_stamp.reset();
      return util::unexpected(std::move(*refused));
    }
    auto requirements_dir = configured_requirements_dir(project);
    if (!requirements_dir) {
      slot->config_stamp.reset();
      return util::unexpected(std::move(requirements_dir.error()));
    }
    slot->config_stamp = util::proving_stamp(before, util::file_stamp(config_file), began);
    if (!slot->index || slot->index->requirements_dir() != *requirements_dir) {
      slot->index =
          std::make_unique<ActivityIndex>(std::move(*requirements_dir), *slot->repository);
    }
  }
  return slot->index->find(activity_id);
}

}  // namespace vell::verification

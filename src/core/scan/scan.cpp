#include "core/scan/scan.hpp"

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/git/work_tree_rules.hpp"
#include "core/scan/scan_text.hpp"
#include "util/file_error.hpp"
#include "util/ignore_walk.hpp"
#include "util/ordered_pipeline.hpp"
#include "util/parallel_for.hpp"
#include "util/path.hpp"
#include "util/read_file.hpp"
#include "util/utf8.hpp"

namespace vell::scan {

namespace {

namespace fs = std::filesystem;

// Files read and scanned as one piece of work: scanning one takes about as long as starting
// a thread, and a batch more than a few.
constexpr std::size_t kFilesPerBatch = 64;
// Batches, per thread, that may be read ahead of the one whose links are gathered.
constexpr std::size_t kBatchesAhead = 4;
// Reading threads per thread listing directories: the walk has only to stay ahead of the
// reading, and a thread more on it than that takes its time from the reading (measured on the
// scan benchmark: one or two walking threads beside eight reading ones beat eight).
constexpr std::size_t kReadersPerWalker = 4;

// Files listed by the walk, then the links found in them. The paths lie end to end in one
// text, so that the reading thread frees one block the walking thread allocated, not one per
// file (freeing into another thread's heap contends with its allocations).
struct FileBatch {
  std::string paths;
  std::vector<std::size_t> ends;  // where each path ends in `paths`
  std::vector<SourceLink> links;
};

// Every configured pattern is an exclusion: the walker's "!" form of it.
model::Result<util::IgnoreFile> exclusion_globs(const std::vector<std::string>& patterns) {
  util::IgnoreFile globs;
  for (const std::string& pattern : patterns) {
    const std::string line = "!" + pattern;
    auto text = util::ignore_line_pattern(line);
    if (!text) continue;
    auto glob = util::IgnorePattern::parse(*text);
    if (!glob) {
      return util::unexpected(
          model::VellError(model::errors::InvalidScanPattern{pattern, std::move(glob).error()}));
    }
    globs.add(std::move(glob).value());
  }
  return globs;
}

// The scan path joined to the root (an absolute one replaces it), without "." components.
fs::path scan_start(const fs::path& root, const std::string& scan_path) {
  fs::path joined = root / scan_path;
  fs::path start;
  for (const fs::path& component : joined) {
    if (component.empty() || component == ".") continue;
    start /= component;
  }
  return start;
}

// The last "."-separated part of a name that does not start with its only dot.
std::optional<std::string_view> extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

bool listed(std::string_view name, const std::vector<std::string>& extensions) {
  auto ext = extension(name);
  if (!ext || !util::is_valid_utf8(*ext)) return false;
  return std::find(extensions.begin(), extensions.end(), *ext) != extensions.end();
}

// git's word on each work tree, asked once per scan however many scan paths lie in it; the
// walk asks from any of its threads.
class WorkTreeRulesOnce {
 public:
  util::WorkTreeRules operator()(const fs::path& dir) {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      if (auto known = known_.find(dir); known != known_.end()) return known->second;
    }
    util::WorkTreeRules rules = git::work_tree_rules(dir);
    const std::lock_guard<std::mutex> hold(lock_);
    return known_.try_emplace(dir, std::move(rules)).first->second;
  }

 private:
  std::mutex lock_;
  std::map<fs::path, util::WorkTreeRules> known_;
};

// The links in order, each distinct link once.
std::vector<SourceLink> sorted_unique(std::vector<SourceLink>& found) {
  std::vector<SourceLink*> order;
  order.reserve(found.size());
  for (SourceLink& link : found) order.push_back(&link);
  std::stable_sort(order.begin(), order.end(),
                   [](const SourceLink* a, const SourceLink* b) { return *a < *b; });
  std::vector<SourceLink> links;
  links.reserve(order.size());
  for (SourceLink* link : order) {
    if (links.empty() || !(links.back() == *link)) links.push_back(std::move(*link));
  }
  return links;
}

}  // namespace

model::Result<std::vector<SourceLink>> scan(const fs::path& root,
                                            const config::ScanConfig& config) {
  std::error_code error;
  const fs::path canonical = fs::canonical(root, error);
  if (error) {
    return util::unexpected(model::VellError(
        model::errors::Io{root, model::Cause{util::os_error_text(error.value()), {}}}));
  }
  auto globs = exclusion_globs(config.exclude);
  if (!globs) return util::unexpected(std::move(globs).error());

  if (config.extensions.empty()) return std::vector<SourceLink>();
  const std::size_t threads = util::thread_count_for(0, 0);
  WorkTreeRulesOnce work_trees;
  util::IgnoreWalkOptions options{std::move(globs).value(), canonical,
                                  [&work_trees](const fs::path& dir) { return work_trees(dir); },
                                  std::max<std::size_t>(1, threads / kReadersPerWalker)};
  // One thread walks (its directories listed on a few more), a pool reads and scans the files
  // it lists, batch by batch, while the walk goes on, and this thread gathers the links in
  // walk order. A file's path is kept as its text until a reading thread makes a path of it,
  // and only the links outlive their batch.
  std::vector<SourceLink> links;
  const auto produce = [&](const std::function<bool(FileBatch &&)>& publish) {
    FileBatch batch;
    bool going = true;
    const std::function<void(const util::WalkEntry&)> visit = [&](const util::WalkEntry& entry) {
      if (!going || entry.type != util::EntryType::File || entry.is_link) return;
      if (!listed(entry.name, config.extensions)) return;
      batch.paths += entry.path.native();
      batch.ends.push_back(batch.paths.size());
      if (batch.ends.size() == kFilesPerBatch) going = publish(std::exchange(batch, {}));
    };
    for (const std::string& scan_path : config.paths) {
      util::walk_ignoring(scan_start(canonical, scan_path), options, visit);
    }
    if (going && !batch.ends.empty()) publish(std::move(batch));
  };
  const auto work = [&](FileBatch& batch) {
    std::size_t start = 0;
    for (const std::size_t end : batch.ends) {
      const fs::path file(batch.paths.substr(start, end - start));
      start = end;
      auto text = util::read_file(file);
      if (!text || !util::is_valid_utf8(*text)) continue;
      std::vector<SourceLink> found = scan_text(util::relative_to_root(file, canonical), *text);
      std::move(found.begin(), found.end(), std::back_inserter(batch.links));
    }
    batch.paths = {};
    batch.ends = {};
  };
  const auto take = [&](FileBatch& batch) {
    std::move(batch.links.begin(), batch.links.end(), std::back_inserter(links));
  };
  util::run_ordered_pipeline(util::PipelineStages<FileBatch>{produce, work, take}, threads,
                             kBatchesAhead * threads);
  return sorted_unique(links);
}

}  // namespace vell::scan

#include "core/scan/scan.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <system_error>

#include "core/git/excludes_file.hpp"
#include "core/scan/scan_text.hpp"
#include "util/file_error.hpp"
#include "util/ignore_walk.hpp"
#include "util/parallel_for.hpp"
#include "util/path.hpp"
#include "util/read_file.hpp"
#include "util/utf8.hpp"

namespace vell::scan {

namespace {

namespace fs = std::filesystem;

// A thread for this many files: scanning one takes about as long as starting a thread.
constexpr std::size_t kFilesPerThread = 32;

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

// The links in order, each distinct link once.
std::vector<SourceLink> sorted_unique(std::vector<std::vector<SourceLink>>& by_file) {
  std::vector<SourceLink*> order;
  for (std::vector<SourceLink>& links : by_file) {
    for (SourceLink& link : links) order.push_back(&link);
  }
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
  util::IgnoreWalkOptions options{
      std::move(globs).value(), canonical,
      [](const fs::path& work_tree) { return git::global_excludes_file(work_tree); }};
  // The walk lists the files; reading and scanning them, most of the work, runs on a few
  // threads. Each file's links stay where scan_text made them until the final order is
  // known, so every link moves once.
  std::vector<fs::path> files;
  const std::function<void(const util::WalkEntry&)> visit = [&](const util::WalkEntry& entry) {
    if (entry.type != util::EntryType::File || entry.is_link) return;
    if (listed(entry.name, config.extensions)) files.push_back(entry.path);
  };
  for (const std::string& scan_path : config.paths) {
    util::walk_ignoring(scan_start(canonical, scan_path), options, visit);
  }
  std::vector<std::vector<SourceLink>> by_file(files.size());
  util::parallel_for(files.size(), util::thread_count_for(files.size(), kFilesPerThread),
                     [&](std::size_t i) {
                       auto text = util::read_file(files[i]);
                       if (!text || !util::is_valid_utf8(*text)) return;
                       by_file[i] = scan_text(util::relative_to_root(files[i], canonical), *text);
                     });
  return sorted_unique(by_file);
}

}  // namespace vell::scan

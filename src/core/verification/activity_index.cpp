#include "core/verification/activity_index.hpp"

#include <algorithm>
#include <utility>

#include "core/verification/link_refusal.hpp"
#include "core/verification/requirement_activities.hpp"
#include "util/directory_walk.hpp"
#include "util/parallel_for.hpp"
#include "util/path.hpp"

namespace vell::verification {
namespace {

namespace fs = std::filesystem;

// Searches again in a row before the index gives up on a folder that keeps changing under it
// and answers with a plain search.
constexpr int kSearches = 3;

// Files read on one thread of a search; a search that reads a few changed files starts none.
constexpr std::size_t kFilesPerThread = 256;

}  // namespace

// Lists the folder as a search does, keeping each item in the search's order, each folder with
// the stamp that proves its listing later, and the ids of every file whose stamp proves it
// unchanged since the index last read it.
class ActivityIndex::Walk final : public util::WalkVisitor {
 public:
  Walk(ActivityIndex& index, std::unordered_map<std::string, Item>& earlier)
      : index_(index), earlier_(earlier) {}

  // Before a folder is listed: the time and its stamp.
  void before_listing(const fs::path& dir) {
    pending_ = dir;
    began_ = util::stamp_clock_now();
    before_ = util::directory_stamp(dir);
  }

  util::WalkStep visit(const util::WalkEntry& entry) override {
    if (followed_link(entry)) {
      if (auto refused = link_refusal(index_.repository_, entry.path)) {
        index_.items_.push_back(failing_item(entry.path, std::move(*refused)));
        return util::WalkStep::Prune;
      }
    }
    if (entry.type == util::EntryType::Directory) {
      before_listing(entry.path);
    } else if (util::has_extension(entry.name, "toml")) {
      add_file(entry.path, entry.is_link);
    }
    return util::WalkStep::Continue;
  }

  void enter_directory(const fs::path& dir) override { add_folder(dir); }

  // A folder that cannot be listed fails the searches that reach it, not the others.
  util::WalkStep failed(const util::WalkError& failure) override {
    std::string error = failure.kind == util::WalkError::Kind::ReadEntry
                            ? failure.error.message
                            : "cannot read directory `" + failure.error.path.string() +
                                  "`: " + failure.error.message;
    index_.items_.push_back(failing_item(failure.error.path, std::move(error)));
    add_folder(failure.error.path);
    return util::WalkStep::Continue;
  }

  // The items whose files have to be read.
  std::vector<std::size_t>& unread() { return unread_; }

 private:
  void add_file(const fs::path& path, bool linked) {
    Item item{path, true, linked, std::nullopt, {}, std::nullopt};
    const auto known = earlier_.find(path.native());
    if (known != earlier_.end() && util::file_stamp(path) == known->second.stamp) {
      item = std::move(known->second);
      item.linked = linked;
      earlier_.erase(known);
    } else {
      unread_.push_back(index_.items_.size());
    }
    index_.items_.push_back(std::move(item));
  }

  void add_folder(const fs::path& dir) {
    std::optional<util::FileStamp> stamp;
    if (pending_ == dir) stamp = util::proving_stamp(before_, util::directory_stamp(dir), began_);
    index_.folders_.push_back(Folder{dir, stamp});
    pending_.clear();
  }

  ActivityIndex& index_;
  std::unordered_map<std::string, Item>& earlier_;
  std::vector<std::size_t> unread_;
  fs::path pending_;
  std::int64_t began_ = 0;
  std::optional<util::FileStamp> before_;
};

ActivityIndex::ActivityIndex(fs::path requirements_dir, util::FolderBoundary repository)
    : requirements_dir_(std::move(requirements_dir)), repository_(std::move(repository)) {}

ActivityIndex::Item ActivityIndex::failing_item(const fs::path& path, std::string error) {
  return Item{path, false, false, std::nullopt, {}, std::move(error)};
}

bool ActivityIndex::folders_unchanged() const {
  return std::all_of(folders_.begin(), folders_.end(), [](const Folder& folder) {
    return folder.stamp && util::directory_stamp(folder.path) == folder.stamp;
  });
}

void ActivityIndex::search_again() {
  // Until the search is done, the index holds nothing a later lookup could trust.
  searched_ = false;
  std::unordered_map<std::string, Item> earlier;
  for (Item& item : items_) {
    if (item.is_file && item.stamp && !item.error) {
      std::string key = item.path.native();
      earlier.emplace(std::move(key), std::move(item));
    }
  }
  items_.clear();
  folders_.clear();

  // A folder that a link leads out of the repository is not listed. No stamp of it could tell
  // when it is put right, so each lookup looks at it again while it is refused, which costs
  // about what the look at a stamp would.
  if (auto refused = folder_link_refusal(repository_, requirements_dir_)) {
    items_.push_back(failing_item(requirements_dir_, std::move(*refused)));
    index_ids();
    return;
  }

  Walk walk(*this, earlier);
  walk.before_listing(requirements_dir_);
  // The walk's visitor takes every failure itself, so the walk as a whole always succeeds.
  [[maybe_unused]] const auto walked = util::walk_directory(requirements_dir_, walk);

  const std::vector<std::size_t>& unread = walk.unread();
  util::parallel_for(unread.size(), util::thread_count_for(unread.size(), kFilesPerThread),
                     [&](std::size_t i) {
                       Item& item = items_[unread[i]];
                       auto read = read_requirement_file(item.path);
                       if (!read) {
                         item.error = std::move(read.error());
                         return;
                       }
                       auto parsed = requirement_activities(item.path, read->text, std::nullopt);
                       if (!parsed) {
                         item.error = std::move(parsed.error());
                         return;
                       }
                       item.ids = std::move(parsed->ids);
                       item.stamp = read->stamp;
                     });
  files_read_ += unread.size();
  index_ids();
  searched_ = true;
}

void ActivityIndex::index_ids() {
  first_with_id_.clear();
  first_error_ = kNone;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    if (item.error) {
      if (first_error_ == kNone) first_error_ = i;
      continue;
    }
    for (const std::string& id : item.ids) first_with_id_.try_emplace(id, i);
  }
}

std::size_t ActivityIndex::answer_position(std::string_view activity_id) const {
  const auto found = first_with_id_.find(std::string(activity_id));
  const std::size_t with_id = found == first_with_id_.end() ? kNone : found->second;
  return std::min(with_id, first_error_);
}

std::optional<ActivityLookup> ActivityIndex::answer_from(const Item& item,
                                                         std::string_view activity_id) {
  const std::string id(activity_id);
  // Where the link leads now is what a reading would reach: out of the repository, the file
  // is the search's to refuse at its place.
  if (item.linked && link_refusal(repository_, item.path)) return std::nullopt;
  if (!item.error) {
    const auto earlier = answers_.find(id);
    if (earlier != answers_.end() && earlier->second.info.requirement_file == item.path &&
        util::file_stamp(item.path) == earlier->second.stamp) {
      return ActivityLookup(std::optional<ActivityInfo>(earlier->second.info));
    }
  }
  ++files_read_;
  auto read = read_requirement_file(item.path);
  auto parsed = read ? requirement_activities(item.path, read->text, activity_id)
                     : util::Expected<RequirementActivities, std::string>(
                           util::unexpected(std::move(read.error())));
  if (!parsed) {
    if (item.error == parsed.error()) return ActivityLookup(util::unexpected(*item.error));
    return std::nullopt;
  }
  if (item.error || parsed->ids != item.ids || !parsed->found) return std::nullopt;
  if (read->stamp) {
    answers_.insert_or_assign(id, Answer{*read->stamp, *parsed->found});
  } else {
    answers_.erase(id);
  }
  return ActivityLookup(std::move(parsed->found));
}

ActivityLookup ActivityIndex::find(std::string_view activity_id) {
  bool searched_now = false;
  if (!searched_ || !folders_unchanged()) {
    search_again();
    searched_now = true;
  }
  for (int searches = 0; searches < kSearches;) {
    const std::size_t position = answer_position(activity_id);
    if (position != kNone) {
      const Item& item = items_[position];
      if (!item.is_file) return util::unexpected(*item.error);
      if (auto answer = answer_from(item, activity_id)) return std::move(*answer);
    } else if (searched_now) {
      return std::optional<ActivityInfo>{};
    }
    search_again();
    searched_now = true;
    ++searches;
  }
  return scan_dir_for_activity(requirements_dir_, activity_id, &repository_);
}

}  // namespace vell::verification

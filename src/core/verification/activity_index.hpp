#pragma once
// What the requirement files under one folder define, so that a lookup need not read every file
// again: each file's activity ids in the order a search meets the files, and what proves the
// folders still hold the files indexed. Each lookup answers as a search of the folder would
// (`scan_dir_for_activity`): the folders are looked at first, a change in any of them (a file
// added, removed or renamed) searches again, reading only the files that changed; the file
// that holds the answer is read again for it, and one that no longer holds it searches again;
// an id the index does not hold searches again before it is reported missing. A file edited
// in place that holds no answer is noticed only by such a search. A link that leads out of the
// repository, the folder itself or one the search would follow, fails the searches that reach
// it, and nothing it leads to is read; a linked file is looked at again before each reading.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/verification/activity_lookup.hpp"
#include "util/folder_boundary.hpp"
#include "util/read_file.hpp"

namespace vell::verification {

class ActivityIndex {
 public:
  // The folder's files and folders are the repository's own: links inside it must not lead out.
  ActivityIndex(std::filesystem::path requirements_dir, util::FolderBoundary repository);

  // The answer of a search of the folder now. Not for several threads at once.
  ActivityLookup find(std::string_view activity_id);

  const std::filesystem::path& requirements_dir() const { return requirements_dir_; }

  // How many files the index has read since it was made, for telling what a lookup cost.
  std::size_t files_read() const { return files_read_; }

 private:
  // A file that a search reads, a folder it could not list or a link it refuses to follow, in
  // the order the search meets them.
  struct Item {
    std::filesystem::path path;
    bool is_file = true;
    bool linked = false;  // a file reached through a link of its own
    // The stamp of the reading, where it proves the file unchanged since.
    std::optional<util::FileStamp> stamp;
    std::vector<std::string> ids;
    // What a search that reaches the item fails with.
    std::optional<std::string> error;
  };
  struct Folder {
    std::filesystem::path path;
    std::optional<util::FileStamp> stamp;  // where it proves the listing still holds
  };

  class Walk;

  // An item that fails the searches that reach it with `error`.
  static Item failing_item(const std::filesystem::path& path, std::string error);

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  bool folders_unchanged() const;
  void search_again();
  void index_ids();
  std::size_t answer_position(std::string_view activity_id) const;
  // The answer of the item that answers, read again unless an earlier answer from it still
  // stands; nothing when the file no longer reads as the index has it.
  std::optional<ActivityLookup> answer_from(const Item& item, std::string_view activity_id);

  std::filesystem::path requirements_dir_;
  util::FolderBoundary repository_;
  bool searched_ = false;
  std::vector<Item> items_;
  std::vector<Folder> folders_;
  std::unordered_map<std::string, std::size_t> first_with_id_;
  // The answers given from files whose stamps prove them unchanged since, by id: while the
  // file that answers keeps its stamp, the answer stands without reading it again.
  struct Answer {
    util::FileStamp stamp;
    ActivityInfo info;
  };
  std::unordered_map<std::string, Answer> answers_;
  std::size_t first_error_ = kNone;
  std::size_t files_read_ = 0;
};

}  // namespace vell::verification

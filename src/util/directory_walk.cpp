#include "util/directory_walk.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vell::util {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

struct Listed {
  std::string name;
  unsigned char d_type;
};

struct DirectoryId {
  dev_t device;
  ino_t inode;
  bool operator==(const DirectoryId&) const = default;
};

EntryType type_of_mode(mode_t mode) {
  if (S_ISREG(mode)) return EntryType::File;
  if (S_ISDIR(mode)) return EntryType::Directory;
  if (S_ISLNK(mode)) return EntryType::Symlink;
  return EntryType::Other;
}

class Walk {
 public:
  Walk(WalkVisitor& visitor, WalkOptions options) : visitor_(visitor), options_(options) {}

  // False when the walk has to end: a Stop, or an error the visitor did not skip.
  bool descend(const std::filesystem::path& dir) {
    std::vector<Listed> entries;
    switch (list(dir, entries)) {
      case Listing::Skipped:
        return true;
      case Listing::Ended:
        return false;
      case Listing::Entered:
        break;
    }
    visitor_.enter_directory(dir);
    for (const Listed& listed : entries) {
      const std::filesystem::path path = dir / listed.name;
      bool is_link = false;
      const EntryType type = classify(path, listed.d_type, is_link);
      const WalkStep step = visitor_.visit(WalkEntry{path, listed.name, type, is_link});
      if (step == WalkStep::Stop) return false;
      if (step == WalkStep::Prune || type != EntryType::Directory) continue;
      if (!descend(path)) return false;
    }
    stack_.pop_back();
    visitor_.leave_directory(dir);
    return true;
  }

  Expected<void, WalkError> result() && {
    if (error_) return unexpected(std::move(*error_));
    return {};
  }

 private:
  enum class Listing { Entered, Skipped, Ended };

  // Reads every name first and closes the directory, so the depth of a tree is not bounded
  // by the number of open descriptors. An entered directory goes on the descent.
  Listing list(const std::filesystem::path& dir, std::vector<Listed>& entries) {
    std::unique_ptr<DIR, DirCloser> handle(::opendir(dir.c_str()));
    if (!handle) return fail(WalkError::Kind::OpenDirectory, dir, errno);
    struct stat own {};
    if (::fstat(::dirfd(handle.get()), &own) != 0) {
      return fail(WalkError::Kind::OpenDirectory, dir, errno);
    }
    const DirectoryId id{own.st_dev, own.st_ino};
    if (std::find(stack_.begin(), stack_.end(), id) != stack_.end()) return Listing::Skipped;
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(handle.get());
      if (entry == nullptr) {
        if (errno != 0) return fail(WalkError::Kind::ReadEntry, dir, errno);
        break;
      }
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      entries.push_back(Listed{std::string(name), entry->d_type});
    }
    // std::string compares through char_traits<char>, which orders bytes as unsigned.
    std::sort(entries.begin(), entries.end(),
              [](const Listed& a, const Listed& b) { return a.name < b.name; });
    stack_.push_back(id);
    return Listing::Entered;
  }

  EntryType classify(const std::filesystem::path& path, unsigned char d_type, bool& is_link) {
    struct stat info {};
    switch (d_type) {
      case DT_REG:
        return EntryType::File;
      case DT_DIR:
        return EntryType::Directory;
      case DT_LNK:
        is_link = true;
        break;
      case DT_UNKNOWN:
        if (::lstat(path.c_str(), &info) != 0) return EntryType::Other;
        is_link = S_ISLNK(info.st_mode);
        if (!is_link) return type_of_mode(info.st_mode);
        break;
      default:
        return EntryType::Other;
    }
    if (!options_.follow_links) return EntryType::Symlink;
    if (::stat(path.c_str(), &info) != 0) return EntryType::Symlink;
    return type_of_mode(info.st_mode);
  }

  Listing fail(WalkError::Kind kind, const std::filesystem::path& dir, int error_number) {
    WalkError error{kind, file_error(dir, error_number)};
    if (visitor_.failed(error) != WalkStep::Stop) return Listing::Skipped;
    error_ = std::move(error);
    return Listing::Ended;
  }

  WalkVisitor& visitor_;
  WalkOptions options_;
  std::vector<DirectoryId> stack_;  // the directories of the current descent
  std::optional<WalkError> error_;
};

class FunctionVisitor final : public WalkVisitor {
 public:
  explicit FunctionVisitor(const std::function<WalkStep(const WalkEntry&)>& visit)
      : visit_(visit) {}
  WalkStep visit(const WalkEntry& entry) override { return visit_(entry); }

 private:
  const std::function<WalkStep(const WalkEntry&)>& visit_;
};

}  // namespace

Expected<void, WalkError> walk_directory(const std::filesystem::path& root, WalkVisitor& visitor,
                                         WalkOptions options) {
  Walk walk(visitor, options);
  walk.descend(root);
  return std::move(walk).result();
}

Expected<void, WalkError> walk_directory(const std::filesystem::path& root,
                                         const std::function<WalkStep(const WalkEntry&)>& visit,
                                         WalkOptions options) {
  FunctionVisitor visitor(visit);
  return walk_directory(root, visitor, options);
}

}  // namespace vell::util

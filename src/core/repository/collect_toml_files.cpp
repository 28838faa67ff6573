#include "core/repository/collect_toml_files.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include "util/atomic_file.hpp"

namespace vell::repository {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

model::VellError io_error(const std::filesystem::path& path, int error_number) {
  return model::errors::Io{path, model::Cause{util::os_error_text(error_number), {}}};
}

// A name with an extension "toml": the text after the last dot, when that dot is not the
// name's first character.
bool has_toml_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && dot != 0 && name.substr(dot + 1) == "toml";
}

class Walker {
 public:
  model::Result<void> walk(const std::filesystem::path& dir) {
    std::unique_ptr<DIR, DirCloser> handle(::opendir(dir.c_str()));
    if (!handle) return util::unexpected(io_error(dir, errno));
    // A directory reached again through a symbolic link is listed only the first time, so
    // a link loop cannot make the walk endless.
    struct stat own {};
    if (::fstat(::dirfd(handle.get()), &own) != 0) return util::unexpected(io_error(dir, errno));
    if (!entered_.emplace(own.st_dev, own.st_ino).second) return {};

    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(handle.get());
      if (entry == nullptr) {
        if (errno != 0) return util::unexpected(io_error(dir, errno));
        break;
      }
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::filesystem::path path = dir / name;
      if (is_directory(entry, path)) {
        auto nested = walk(path);
        if (!nested) return nested;
      } else if (has_toml_extension(name)) {
        files_.push_back(std::move(path));
      }
    }
    return {};
  }

  std::vector<std::filesystem::path> take() && { return std::move(files_); }

 private:
  // Follows symbolic links; a dangling link or an entry that vanished is no directory.
  static bool is_directory(const dirent* entry, const std::filesystem::path& path) {
    if (entry->d_type == DT_DIR) return true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
    struct stat target {};
    return ::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
  }

  std::set<std::pair<dev_t, ino_t>> entered_;
  std::vector<std::filesystem::path> files_;
};

}  // namespace

model::Result<std::vector<std::filesystem::path>> collect_toml_files(
    const std::filesystem::path& dir) {
  Walker walker;
  auto walked = walker.walk(dir);
  if (!walked) return util::unexpected(std::move(walked).error());
  // Every path is the directory joined with single names, so comparing the texts with the
  // separator below every other byte orders them component by component.
  struct Keyed {
    std::string key;
    std::filesystem::path path;
  };
  std::vector<Keyed> keyed;
  for (auto& path : std::move(walker).take()) {
    std::string key = path.native();
    std::replace(key.begin(), key.end(), '/', '\0');
    keyed.push_back({std::move(key), std::move(path)});
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  std::vector<std::filesystem::path> files;
  files.reserve(keyed.size());
  for (auto& entry : keyed) files.push_back(std::move(entry.path));
  return files;
}

}  // namespace vell::repository

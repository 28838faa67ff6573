#include "util/folder_boundary.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <string_view>
#include <system_error>
#include <utility>

namespace vell::util {
namespace {

// As many links as the system follows in one path before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

// Places are absolute texts without a trailing "/", "/" itself aside.
std::string parent_of(const std::string& at) {
  const std::size_t slash = at.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : at.substr(0, slash);
}

std::string child_of(const std::string& at, std::string_view name) {
  std::string child = at;
  if (child.back() != '/') child.push_back('/');
  child.append(name);
  return child;
}

bool under(const std::string& at, const std::string& top) {
  if (top == "/") return true;
  return at.compare(0, top.size(), top) == 0 && (at.size() == top.size() || at[top.size()] == '/');
}

struct Place {
  std::string at;
  bool missing = false;  // a part of the way does not exist: the rest is taken as written
};

// Follows paths from a place as the system would, counting the links of one path.
class Follower {
 public:
  // With `extent`, the first link inside it found leading out of it is kept in `out`.
  explicit Follower(const detail::BoundaryExtent* extent) : extent_(extent) {}

  Expected<Place, int> follow(Place place, std::string_view rest) {
    while (!rest.empty()) {
      const std::size_t slash = rest.find('/');
      const std::string_view part = rest.substr(0, slash);
      rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        place.at = parent_of(place.at);
        continue;
      }
      std::string next = child_of(place.at, part);
      if (!place.missing) {
        struct stat info {};
        if (::lstat(next.c_str(), &info) != 0) {
          // What cannot be looked into cannot be opened through either.
          if (errno != ENOENT && errno != ENOTDIR && errno != EACCES) return unexpected(errno);
          place.missing = true;
        } else if (S_ISLNK(info.st_mode)) {
          auto reached = through_link(place.at, next);
          if (!reached) return reached;
          place = std::move(*reached);
          continue;
        }
      }
      place.at = std::move(next);
    }
    return place;
  }

  std::optional<LinkOut> out;
  // The last link inside the folder followed, wherever it led.
  std::optional<std::filesystem::path> inside_link;

 private:
  Expected<Place, int> through_link(const std::string& folder, const std::string& link) {
    if (++links_ > kMaxLinks) return unexpected(ELOOP);
    std::error_code error;
    const std::filesystem::path text = std::filesystem::read_symlink(link, error);
    if (error) return unexpected(error.value());
    const std::string& target = text.native();
    auto reached = follow(Place{target.starts_with('/') ? std::string("/") : folder}, target);
    if (!reached) return reached;
    // A link in a part kept out is no more the folder's than one beyond it.
    if (extent_ == nullptr || !extent_->holds(link)) return reached;
    const std::string& top = extent_->top;
    const std::size_t skip = top == "/" ? 1 : top.size() + 1;
    inside_link = std::filesystem::path(link.substr(skip));
    // A chain is followed inside out, so its last link inside the folder is kept.
    if (!out && !extent_->holds(reached->at)) {
      out = LinkOut{*inside_link, std::filesystem::path(reached->at)};
    }
    return reached;
  }

  const detail::BoundaryExtent* extent_;
  int links_ = 0;
};

Place start_of(const std::filesystem::path& path, const std::string& cwd) {
  return Place{path.native().starts_with('/') ? std::string("/") : cwd};
}

}  // namespace

namespace detail {

bool BoundaryExtent::holds(const std::string& at) const {
  if (!under(at, top)) return false;
  for (const std::string& part : kept_out) {
    if (under(at, part)) return false;
  }
  if (kept_out_name.empty()) return true;
  // The parts of the place below the top, each looked at for the name.
  std::string_view rest(at);
  rest.remove_prefix(top == "/" ? 0 : top.size());
  while (!rest.empty()) {
    rest.remove_prefix(1);  // the "/" before a part
    const std::size_t slash = rest.find('/');
    if (rest.substr(0, slash) == kept_out_name) return false;
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  return true;
}

}  // namespace detail

Expected<FolderBoundary, FileError> FolderBoundary::of(const std::filesystem::path& top,
                                                       const KeptOut& kept_out) {
  std::error_code error;
  const std::filesystem::path cwd = std::filesystem::current_path(error);
  if (error) return unexpected(file_error(".", error.value()));
  Follower follower(nullptr);
  auto start = follower.follow(Place{"/"}, cwd.native());
  if (!start) return unexpected(file_error(cwd, start.error()));
  auto resolve = [&](const std::filesystem::path& path) {
    // Each path has the system's number of links to itself.
    Follower own(nullptr);
    return own.follow(start_of(path, start->at), path.native());
  };
  auto resolved = resolve(top);
  if (!resolved) return unexpected(file_error(top, resolved.error()));
  Extent extent{std::move(resolved->at), {}, {}, kept_out.name};
  for (const std::filesystem::path& folder : kept_out.folders) {
    auto part = resolve(folder);
    if (!part) return unexpected(file_error(folder, part.error()));
    // One that holds the folder would leave nothing inside: it is no part of the folder.
    if (!under(extent.top, part->at)) extent.kept_out.push_back(part->at);
    extent.kept_out_anywhere.push_back(std::move(part->at));
  }
  return FolderBoundary(std::move(start->at), std::move(extent));
}

bool FolderBoundary::kept_out(const std::filesystem::path& at) const {
  const std::string& place = at.native();
  for (const std::string& part : extent_.kept_out_anywhere) {
    if (under(place, part)) return true;
  }
  if (extent_.kept_out_name.empty()) return false;
  const std::string inner = "/" + extent_.kept_out_name + "/";
  return (place + "/").find(inner) != std::string::npos;
}

Expected<std::optional<LinkOut>, FileError> FolderBoundary::link_out(
    const std::filesystem::path& path) const {
  Follower follower(&extent_);
  auto reached = follower.follow(start_of(path, cwd_), path.native());
  if (!reached) return unexpected(file_error(path, reached.error()));
  if (extent_.holds(reached->at)) return std::optional<LinkOut>();
  if (follower.out) return std::move(follower.out);
  // A link that stays inside can still change where a later ".." goes (a link to the top
  // itself, say): the way out is then the path's.
  if (follower.inside_link) {
    return std::optional<LinkOut>(
        LinkOut{std::move(*follower.inside_link), std::filesystem::path(std::move(reached->at))});
  }
  return std::optional<LinkOut>();
}

}  // namespace vell::util

#include "util/path.hpp"

#include "util/utf8.hpp"

namespace vell::util {

namespace {

// Walks a path's components one at a time, by the rules of `path_components`, without
// gathering them: a check on the leading components of every finding's path is made often.
class ComponentWalk {
 public:
  explicit ComponentWalk(std::string_view path) : path_(path) {}

  std::optional<std::string_view> next() {
    if (pos_ == 0 && !path_.empty() && path_.front() == '/') {
      pos_ = 1;
      return path_.substr(0, 1);
    }
    while (pos_ < path_.size()) {
      std::size_t end = path_.find('/', pos_);
      if (end == std::string_view::npos) end = path_.size();
      const std::string_view part = path_.substr(pos_, end - pos_);
      // "." only carries meaning at the start of a relative path ("./x" is not "x").
      const bool leading = pos_ == 0;
      pos_ = end + 1;
      if (!part.empty() && (part != "." || leading)) return part;
    }
    return std::nullopt;
  }

 private:
  std::string_view path_;
  std::size_t pos_ = 0;
};

// Steps `whole` past the components of `prefix`; false when they are not its leading ones.
bool skip_prefix(ComponentWalk& whole, std::string_view prefix) {
  ComponentWalk head(prefix);
  while (const std::optional<std::string_view> part = head.next()) {
    const std::optional<std::string_view> own = whole.next();
    if (!own || *own != *part) return false;
  }
  return true;
}

// The rest of `path` after the components of `root`, or nothing when it does not begin with them.
std::optional<std::string> rest_after(std::string_view path, std::string_view root) {
  ComponentWalk whole(path);
  if (!skip_prefix(whole, root)) return std::nullopt;
  std::string rest;
  while (const std::optional<std::string_view> part = whole.next()) {
    if (!rest.empty() && rest.back() != '/') rest.push_back('/');
    rest.append(*part);
  }
  return rest;
}

}  // namespace

std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> components;
  ComponentWalk walk(path);
  while (const std::optional<std::string_view> part = walk.next()) components.push_back(*part);
  return components;
}

std::strong_ordering compare_paths(std::string_view a, std::string_view b) {
  const auto left = path_components(a);
  const auto right = path_components(b);
  const std::size_t common = std::min(left.size(), right.size());
  for (std::size_t i = 0; i < common; ++i) {
    // string_view compares through char_traits<char>, which orders bytes as unsigned.
    const int c = left[i].compare(right[i]);
    if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  return left.size() <=> right.size();
}

std::strong_ordering compare_paths(const std::filesystem::path& a, const std::filesystem::path& b) {
  return compare_paths(std::string_view(a.native()), std::string_view(b.native()));
}

bool paths_equal(const std::filesystem::path& a, const std::filesystem::path& b) {
  return compare_paths(a, b) == 0;
}

bool path_starts_with(const std::filesystem::path& path, const std::filesystem::path& prefix) {
  ComponentWalk whole(path.native());
  return skip_prefix(whole, prefix.native());
}

std::optional<std::filesystem::path> strip_root(const std::filesystem::path& path,
                                                const std::filesystem::path& root) {
  std::optional<std::string> rest = rest_after(path.native(), root.native());
  if (!rest) return std::nullopt;
  return std::filesystem::path(std::move(*rest));
}

std::string relative_text(std::string_view path, std::string_view root) {
  std::optional<std::string> rest = rest_after(path, root);
  return rest ? std::move(*rest) : std::string(path);
}

std::filesystem::path relative_to_root(const std::filesystem::path& path,
                                       const std::filesystem::path& root) {
  std::optional<std::filesystem::path> rest = strip_root(path, root);
  return rest ? *std::move(rest) : path;
}

std::string joined_prefix(const std::filesystem::path& dir) {
  std::string joined = (dir / "x").native();
  joined.pop_back();
  return joined;
}

bool has_extension(std::string_view file_name, std::string_view extension) {
  const std::size_t dot = file_name.rfind('.');
  return dot != std::string_view::npos && dot != 0 && file_name.substr(dot + 1) == extension;
}

std::optional<std::filesystem::path> find_in_ancestors(
    const std::filesystem::path& start,
    const std::function<bool(const std::filesystem::path&)>& holds) {
  std::filesystem::path dir = start;
  while (true) {
    if (holds(dir)) return dir;
    if (!dir.has_relative_path()) return std::nullopt;
    dir = dir.parent_path();
  }
}

std::string path_display(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

}  // namespace vell::util

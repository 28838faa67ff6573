#include "util/path.hpp"

#include "util/utf8.hpp"

namespace vell::util {

std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> components;
  std::size_t pos = 0;
  if (!path.empty() && path.front() == '/') {
    components.push_back(path.substr(0, 1));
    pos = 1;
  }
  while (pos < path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(pos, end - pos);
    // "." only carries meaning at the start of a relative path ("./x" is not "x").
    if (!part.empty() && (part != "." || (pos == 0 && components.empty()))) {
      components.push_back(part);
    }
    pos = end + 1;
  }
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
  const auto whole = path_components(path.native());
  const auto head = path_components(prefix.native());
  if (head.size() > whole.size()) return false;
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (whole[i] != head[i]) return false;
  }
  return true;
}

std::optional<std::filesystem::path> strip_root(const std::filesystem::path& path,
                                                const std::filesystem::path& root) {
  if (!path_starts_with(path, root)) return std::nullopt;
  const auto whole = path_components(path.native());
  const std::size_t skip = path_components(root.native()).size();
  std::string rest;
  for (std::size_t i = skip; i < whole.size(); ++i) {
    if (!rest.empty() && rest.back() != '/') rest.push_back('/');
    rest.append(whole[i]);
  }
  return std::filesystem::path(rest);
}

std::filesystem::path relative_to_root(const std::filesystem::path& path,
                                       const std::filesystem::path& root) {
  std::optional<std::filesystem::path> rest = strip_root(path, root);
  return rest ? *std::move(rest) : path;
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

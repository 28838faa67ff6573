#pragma once
// Path helpers that work on the raw bytes of a path, component by component.

#include <compare>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vell::util {

// Splits a path into components: "/" for a root, "." only when leading; repeated
// and trailing separators and inner "." components are dropped.
std::vector<std::string_view> path_components(std::string_view path);

// Orders paths component by component, each component bytewise (a/b before a-b).
std::strong_ordering compare_paths(std::string_view a, std::string_view b);

// Orders paths component by component, each component bytewise.
std::strong_ordering compare_paths(const std::filesystem::path& a, const std::filesystem::path& b);

// True when the two paths have the same components.
bool paths_equal(const std::filesystem::path& a, const std::filesystem::path& b);

// Strict weak order for sorting paths component by component.
struct PathLess {
  bool operator()(const std::filesystem::path& a, const std::filesystem::path& b) const {
    return compare_paths(a, b) < 0;
  }
};

// True when the leading components of `path` are those of `prefix`.
bool path_starts_with(const std::filesystem::path& path, const std::filesystem::path& prefix);

// Strips the root prefix from `path`, giving the relative rest ("" when equal), or
// nullopt when `path` does not begin with `root` component by component.
std::optional<std::filesystem::path> strip_root(const std::filesystem::path& path,
                                                const std::filesystem::path& root);

// The path relative to `root` when it lies under it, else `path` unchanged.
std::filesystem::path relative_to_root(const std::filesystem::path& path,
                                       const std::filesystem::path& root);

// The text of `relative_to_root`, for a path only shown: no path is built of it.
std::string relative_text(std::string_view path, std::string_view root);

// What a path joined as `dir / name` holds before `name`: `dir` and a separator, unless `dir`
// is empty or ends in one. Paths below a folder kept as text are matched with it.
std::string joined_prefix(const std::filesystem::path& dir);

// True when the file name's extension (the text after its last dot, when that dot is not the
// name's first character) is exactly `extension`, given without its dot.
bool has_extension(std::string_view file_name, std::string_view extension);

// The first of `start` and its ancestors, nearest first, for which `holds` is true; nothing
// when none up to the root is. The one upward search for an enclosing project or repository.
std::optional<std::filesystem::path> find_in_ancestors(
    const std::filesystem::path& start,
    const std::function<bool(const std::filesystem::path&)>& holds);

// The path's bytes as UTF-8 text, invalid sequences replaced by U+FFFD (for messages).
std::string path_display(const std::filesystem::path& path);

}  // namespace vell::util

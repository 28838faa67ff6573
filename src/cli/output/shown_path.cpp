#include "cli/output/shown_path.hpp"

#include "util/path.hpp"

namespace vell::cli {

std::filesystem::path shown_path(const std::filesystem::path& path,
                                 const std::filesystem::path& repo_root) {
  return util::relative_to_root(path, repo_root);
}

void show_paths(std::span<model::Diagnostic> diagnostics, const std::filesystem::path& repo_root) {
  for (model::Diagnostic& diagnostic : diagnostics) {
    const auto& location = diagnostic.location();
    if (!location) continue;
    std::filesystem::path shown = shown_path(location->path, repo_root);
    if (location->line && location->column) {
      const std::size_t line = *location->line;
      const std::size_t column = *location->column;
      diagnostic.at(shown, line, column);
    } else {
      diagnostic.file(shown);
    }
  }
}

}  // namespace vell::cli

#include "cli/output/shown_path.hpp"

#include "util/parallel_for.hpp"
#include "util/path.hpp"

namespace vell::cli {

std::filesystem::path shown_path(const std::filesystem::path& path,
                                 const std::filesystem::path& repo_root) {
  return util::relative_to_root(path, repo_root);
}

void show_paths(std::span<model::Diagnostic> diagnostics, const std::filesystem::path& repo_root) {
  // Each finding is its own; a large lint has one per requirement.
  constexpr std::size_t kFindingsPerThread = 2048;
  util::parallel_for(diagnostics.size(),
                     util::thread_count_for(diagnostics.size(), kFindingsPerThread),
                     [&](std::size_t i) {
                       model::Diagnostic& diagnostic = diagnostics[i];
                       const auto& location = diagnostic.location();
                       if (!location) return;
                       std::filesystem::path shown = shown_path(location->path, repo_root);
                       if (location->line && location->column) {
                         const std::size_t line = *location->line;
                         const std::size_t column = *location->column;
                         diagnostic.at(shown, line, column);
                       } else {
                         diagnostic.file(shown);
                       }
                     });
}

}  // namespace vell::cli

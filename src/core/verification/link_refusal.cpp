#include "core/verification/link_refusal.hpp"

#include "core/git/project_boundary.hpp"
#include "core/model/outside_links.hpp"
#include "util/path.hpp"

namespace vell::verification {

std::optional<std::string> link_refusal(const util::FolderBoundary& repository,
                                        const std::filesystem::path& path, bool among_items) {
  auto inside = model::refuse_link_out(repository, path);
  if (inside) return std::nullopt;
  return git::explain_link_out(inside.error(), repository, among_items).message();
}

std::optional<std::string> folder_link_refusal(const util::FolderBoundary& repository,
                                               const std::filesystem::path& folder) {
  auto inside = model::refuse_folder_link_out(repository, folder, "requirements_dir");
  if (inside) return std::nullopt;
  return inside.error().message();
}

bool followed_link(const util::WalkEntry& entry) {
  return entry.is_link &&
         (entry.type == util::EntryType::Directory || util::has_extension(entry.name, "toml"));
}

}  // namespace vell::verification

/*
 * Installs each built-in skill into one folder, either as a symbolic link to its twin in a shared
 * folder or as single files. For single files, the manifest's hashes tell an untouched earlier
 * install from a local edit. The manifest is read once, changed in memory as files are handled and
 * saved last, so a failure midway leaves the stored one as it was. Each path dealt with
 * successfully adds an entry to `written`, also in a dry run.
 */
#include "cli/skills/copy_skills.hpp"

#include <cerrno>
#include <system_error>

#include "cli/skills/builtin.hpp"
#include "cli/file_write.hpp"
#include "cli/skills/manifest.hpp"
#include "util/read_file.hpp"
#include "util/path.hpp"

namespace vell::cli::skills {
namespace fs = std::filesystem;
namespace {

// One ".." per component of the folder, then the link folder and the skill: for
// ".claude/skills" that is "../../.agents/skills/<skill>".
fs::path link_text(const fs::path& folder, const fs::path& link_folder, std::string_view skill) {
  // A relative link is resolved from the folder that holds it, so the climb starts in `folder`,
  // not in the root.
  fs::path text;
  for (std::string_view component : util::path_components(folder.native())) {
    if (component != "." && component != "/") text /= "..";
  }
  return text / link_folder / fs::path(std::string(skill));
}

enum class LinkState { kMatches, kAbsent, kOther };

LinkState link_state(const fs::path& skill_folder, const fs::path& expected) {
  std::error_code ec;
  // This does not follow the link, so a dangling one is still seen as a link and not as absent.
  const auto status = fs::symlink_status(skill_folder, ec);
  if (!ec && fs::is_symlink(status)) {
    const fs::path target = fs::read_symlink(skill_folder, ec);
    if (!ec && util::paths_equal(target, expected)) return LinkState::kMatches;
    return LinkState::kOther;
  }
  if (ec || !fs::exists(status)) return LinkState::kAbsent;
  return LinkState::kOther;
}

util::Expected<Action, CommandError> install_file(const Embedded& file, const fs::path& destination,
                                                  Manifest& manifest, bool force, bool dry_run) {
  auto existing = util::read_text_file(destination);
  Action action;
  if (!existing) {
    if (existing.error().code != ENOENT) {
      return util::unexpected(CommandError::error(existing.error().message));
    }
    action = Action::kCreated;
  } else if (*existing == file.contents) {
    action = Action::kUnchanged;
  } else {
    const auto entry = manifest.find(file.path);
    // Text on disk that still has the recorded hash is an earlier install and may be replaced;
    // with no entry, or another hash, it counts as the user's edit.
    const bool as_installed = entry != manifest.end() && entry->second == sha256(*existing);
    action = as_installed || force ? Action::kUpdated : Action::kSkippedModified;
  }
  // Leaving before the manifest changes keeps the old hash, so undoing the edit makes the file
  // replaceable again.
  if (action == Action::kSkippedModified) return action;
  // Unchanged files are recorded too, which adopts a matching file that had no entry.
  manifest.insert_or_assign(std::string(file.path), sha256(file.contents));
  if (action == Action::kUnchanged || dry_run) return action;
  if (auto made = make_folders(destination.parent_path()); !made) {
    return util::unexpected(made.error());
  }
  if (auto saved = write_text_file(destination, file.contents); !saved) {
    return util::unexpected(saved.error());
  }
  return action;
}

}  // namespace

std::vector<fs::path> skill_files(const fs::path& root, const fs::path& folder) {
  const fs::path base = root / folder;
  std::vector<fs::path> files = {base / kManifestName};
  for (const Embedded& file : builtin_files()) {
    files.push_back(base / fs::path(std::string(file.path)));
  }
  return files;
}

util::Expected<void, CommandError> copy_skills(const fs::path& root, const fs::path& folder,
                                               const std::optional<fs::path>& link_folder,
                                               bool force, bool dry_run,
                                               std::vector<Written>& written) {
  const fs::path base = root / folder;
  Manifest manifest = read_manifest(base);
  for (std::string_view skill : skill_names()) {
    const fs::path skill_folder = base / fs::path(std::string(skill));
    if (link_folder) {
      const fs::path text = link_text(folder, *link_folder, skill);
      const LinkState state = link_state(skill_folder, text);
      if (state == LinkState::kMatches) {
        written.push_back({util::relative_to_root(skill_folder, root), Action::kUnchanged, text});
        continue;
      }
      if (state == LinkState::kAbsent) {
        if (!dry_run) {
          if (auto made = make_folders(base); !made) return util::unexpected(made.error());
          std::error_code ec;
          fs::create_directory_symlink(text, skill_folder, ec);
          if (ec) return util::unexpected(os_error(ec));
        }
        written.push_back({util::relative_to_root(skill_folder, root), Action::kLinked, text});
        continue;
      }
    }
    // Also reached with `link_folder` when something else occupies the skill's path, such as a
    // real folder or a link elsewhere: its files are then installed one by one.
    for (const Embedded& file : files_of_skill(skill)) {
      const fs::path destination = base / fs::path(std::string(file.path));
      auto action = install_file(file, destination, manifest, force, dry_run);
      if (!action) return util::unexpected(action.error());
      written.push_back({util::relative_to_root(destination, root), *action, std::nullopt});
    }
  }
  // Comparing with the stored manifest avoids a needless write; when every skill is a link and no
  // manifest existed, both are empty and none is created.
  if (!dry_run && read_manifest(base) != manifest) {
    if (auto made = make_folders(base); !made) return util::unexpected(made.error());
    if (auto saved = write_manifest(base, manifest); !saved) {
      return util::unexpected(saved.error());
    }
  }
  return {};
}

}  // namespace vell::cli::skills

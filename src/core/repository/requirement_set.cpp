#include "core/repository/requirement_set.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "core/config/id_pattern_regex.hpp"
#include "core/config/load_config.hpp"
#include "core/git/project_boundary.hpp"
#include "core/model/outside_links.hpp"
#include "core/repository/item_loader.hpp"
#include "util/join.hpp"
#include "util/path.hpp"
#include "util/shell_word.hpp"

namespace vell::repository {
namespace {

template <class Map>
const std::string* find_path(const Map& paths, const std::string& id) {
  const auto found = paths.find(typename Map::key_type(id));
  return found == paths.end() ? nullptr : &found->second;
}

// The files of the `.vell` folder that loading reads itself, or that the commands after it do.
constexpr std::string_view kConfigFile = ".vell/config.toml";
constexpr std::string_view kEvidenceFile = ".vell/evidence.toml";

// The command that brings `folders` back into a sparse checkout. In cone mode it takes folders.
// Other patterns are matched as `.gitignore` lines are, the last that matches deciding, so one
// for everything below each folder, added last, overrides any that left part of it out.
std::string sparse_checkout_add(const std::vector<std::string>& folders, bool cone) {
  std::vector<std::string> words;
  for (const std::string& folder : folders) {
    words.push_back(util::shell_word(cone ? folder : "/" + folder + "/**"));
  }
  return "`git sparse-checkout add " + util::join(words, " ") + "`";
}

// Where `path` is in the work tree, as git names it.
std::string in_tree(const git::GitContext& git, const std::filesystem::path& path) {
  return git.path_in_work_tree(path).value_or(path.generic_string());
}

// The configuration itself missing because a sparse checkout left it out (`git clone --sparse`
// checks out the files at the top alone) is named as such, not as a file that cannot be read.
model::Result<void> refuse_config_outside_checkout(const git::GitContext& git,
                                                   const std::filesystem::path& root) {
  const std::array<std::filesystem::path, 1> config = {root / kConfigFile};
  auto outside = git.files_outside_checkout(config);
  if (!outside || outside->counts[0] == 0) return {};
  return util::unexpected(model::VellError(
      model::errors::Git{"`" + in_tree(git, config[0]) + "` is outside this sparse checkout; run " +
                         sparse_checkout_add({in_tree(git, root / ".vell")}, outside->cone)}));
}

// Item files that a sparse checkout left out of the work tree would load as missing, and
// every command would take them for deleted while git shows nothing changed; an evidence file
// left out would read as empty, and the next `verify` would replace it with its own records.
// Refused before anything is read, naming the folders to bring back.
model::Result<void> refuse_files_outside_checkout(const git::GitContext& git,
                                                  const std::filesystem::path& root,
                                                  const config::Config& config) {
  const std::filesystem::path vell_dir = root / ".vell";
  const std::array<std::filesystem::path, 4> paths = {
      root / kEvidenceFile, root / config.repository.requirements_dir,
      root / config.repository.needs_dir, root / config.repository.stakeholders_dir};
  auto outside = git.files_outside_checkout(paths);
  if (!outside) return util::unexpected(std::move(outside).error());
  std::size_t items = 0;
  std::vector<std::string> folders;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (outside->counts[i] == 0) continue;
    if (i > 0) items += outside->counts[i];
    const std::filesystem::path& folder =
        util::path_starts_with(paths[i], vell_dir) ? vell_dir : paths[i];
    std::string name = in_tree(git, folder);
    if (std::find(folders.begin(), folders.end(), name) == folders.end()) {
      folders.push_back(std::move(name));
    }
  }
  if (folders.empty()) return {};
  std::vector<std::string> hidden;
  if (items > 0) {
    hidden.push_back(std::to_string(items) + (items == 1 ? " item file" : " item files"));
  }
  if (outside->counts[0] > 0) hidden.push_back("`" + in_tree(git, paths[0]) + "`");
  const bool several = items > 1 || hidden.size() > 1;
  return util::unexpected(model::VellError(
      model::errors::Git{util::join(hidden, " and ") + (several ? " are" : " is") +
                         " outside this sparse checkout and would be taken for deleted; run " +
                         sparse_checkout_add(folders, outside->cone)}));
}

// What the repository keeps of its own besides the configuration: the evidence file and the
// item folders, wherever configured. A link among them that leads out is refused before any
// of them is read or written; a folder configured outside the repository is the user's
// choice, and so no link inside leads to it.
model::Result<void> refuse_own_links_out(const util::FolderBoundary& repository,
                                         const std::filesystem::path& root,
                                         const config::Config& config) {
  if (auto inside = model::refuse_link_out(repository, root / kEvidenceFile); !inside) {
    return inside;
  }
  const std::array<std::pair<std::string_view, const std::string*>, 3> folders = {{
      {"requirements_dir", &config.repository.requirements_dir},
      {"needs_dir", &config.repository.needs_dir},
      {"stakeholders_dir", &config.repository.stakeholders_dir},
  }};
  for (const auto& [key, folder] : folders) {
    if (auto inside = model::refuse_folder_link_out(repository, root / *folder, key); !inside) {
      return inside;
    }
  }
  return {};
}

}  // namespace

std::optional<std::filesystem::path> RequirementSetData::path_of(
    const model::EntityRef& ref) const {
  const std::string* stored = stored_path_of(ref);
  if (stored == nullptr) return std::nullopt;
  return std::filesystem::path(*stored);
}

const std::string* RequirementSetData::stored_path_of(const model::EntityRef& ref) const {
  switch (ref.kind()) {
    case model::EntityKind::kRequirement:
      return find_path(requirement_paths, ref.id());
    case model::EntityKind::kNeed:
      return find_path(need_paths, ref.id());
    case model::EntityKind::kStakeholder:
      return find_path(stakeholder_paths, ref.id());
  }
  return nullptr;
}

model::Result<OpenedRepository> open_repository(const std::filesystem::path& root) {
  auto git = git::GitContext::open(root);
  if (!git) return util::unexpected(std::move(git).error());
  auto repository = git::repository_boundary(*git, root);
  if (!repository) return util::unexpected(std::move(repository).error());

  std::filesystem::path config_path = root / kConfigFile;
  if (auto inside = model::refuse_link_out(*repository, config_path); !inside) {
    return util::unexpected(std::move(inside).error());
  }
  auto config = config::load_config(config_path);
  if (!config) {
    if (auto checked = refuse_config_outside_checkout(*git, root); !checked) {
      return util::unexpected(std::move(checked).error());
    }
    return util::unexpected(std::move(config).error());
  }
  if (auto inside = refuse_own_links_out(*repository, root, *config); !inside) {
    return util::unexpected(git::explain_link_out(std::move(inside).error(), *repository, false));
  }

  if (auto checked = refuse_files_outside_checkout(*git, root, *config); !checked) {
    return util::unexpected(std::move(checked).error());
  }

  auto id_regex = config::compile_id_pattern(*config);
  if (!id_regex) return util::unexpected(std::move(id_regex).error());
  return OpenedRepository{.root = root,
                          .config_path = std::move(config_path),
                          .config = std::move(*config),
                          .git = std::move(*git),
                          .id_regex = std::move(*id_regex),
                          .boundary = std::move(*repository)};
}

template <class State>
model::Result<RequirementSet<State>> RequirementSet<State>::load_from_repo_root(
    const std::filesystem::path& root,
    LoadOptions options) requires std::same_as<State, Unvalidated> {
  auto opened = open_repository(root);
  if (!opened) return util::unexpected(std::move(opened).error());
  return load_items(std::move(*opened), std::move(options));
}

template <class State>
model::Result<RequirementSet<State>> RequirementSet<State>::load_items(
    OpenedRepository opened, LoadOptions options) requires std::same_as<State, Unvalidated> {
  std::filesystem::path requirements_dir = opened.root / opened.config.repository.requirements_dir;
  std::filesystem::path needs_dir = opened.root / opened.config.repository.needs_dir;
  std::filesystem::path stakeholders_dir = opened.root / opened.config.repository.stakeholders_dir;

  RequirementSetData data{
      .config = std::move(opened.config),
      .requirements = {},
      .needs = {},
      .stakeholders = {},
      .requirement_paths = {},
      .need_paths = {},
      .stakeholder_paths = {},
      .requirements_dir = std::move(requirements_dir),
      .needs_dir = std::move(needs_dir),
      .stakeholders_dir = std::move(stakeholders_dir),
      .root = std::move(opened.root),
      .config_path = std::move(opened.config_path),
      .git = std::move(opened.git),
      .diagnostics = {},
      .unparsed_ids = {},
      .unloaded_files = 0,
      .id_regex = std::move(opened.id_regex),
      .key_places = KeyPlaces(std::move(options.key_paths)),
      .source = options.source,
  };

  if (auto loaded = load_item_files(data, opened.boundary, options.threads); !loaded) {
    return util::unexpected(
        git::explain_link_out(std::move(loaded).error(), opened.boundary, true));
  }
  return RequirementSet(std::move(data));
}

template <class State>
util::Expected<model::Requirement, IdAllocationError> RequirementSet<State>::scaffold_requirement(
    std::string_view category, std::string_view type, std::string_view title,
    std::string_view statement,
    std::optional<std::string_view> rationale) const requires std::same_as<State, Unvalidated> {
  std::vector<std::string_view> ids;
  ids.reserve(requirements.size());
  for (const auto& [id, requirement] : requirements) ids.push_back(id.str());
  auto id = next_requirement_id(ids, config, category);
  if (!id) return util::unexpected(std::move(id).error());

  model::Requirement out;
  out.id = model::RequirementId(std::move(*id));
  out.title = std::string(title);
  out.category = std::string(category);
  out.type = std::string(type);
  out.state = config.lifecycle.default_state;
  out.priority = default_priority(config.priority.levels);
  out.statement = std::string(statement);
  if (rationale) out.rationale = std::string(*rationale);
  const auto& methods = config.verification.methods;
  const auto& phases = config.verification.phases;
  out.verification.method = methods.empty() ? "Test" : methods.front();
  out.verification.level = default_level(config, category);
  out.verification.phase = phases.empty() ? "Development" : phases.front();
  return out;
}

template <class State>
util::Expected<std::string, IdAllocationError> RequirementSet<State>::next_stakeholder_id()
    const requires std::same_as<State, Unvalidated> {
  std::vector<std::string_view> ids;
  for (const auto& [id, stakeholder] : stakeholders) ids.push_back(id.str());
  return next_numbered_id(ids, "STK-", config.identification.zero_padding);
}

template <class State>
util::Expected<std::string, IdAllocationError> RequirementSet<State>::next_need_id()
    const requires std::same_as<State, Unvalidated> {
  std::vector<std::string_view> ids;
  for (const auto& [id, need] : needs) ids.push_back(id.str());
  return next_numbered_id(ids, "NEED-", config.identification.zero_padding);
}

template <class State>
std::string RequirementSet<State>::next_activity_id(
    const model::Requirement& requirement) const requires std::same_as<State, Unvalidated> {
  return repository::next_activity_id(requirements, config, requirement);
}

template class RequirementSet<Unvalidated>;
template class RequirementSet<Validated>;

}  // namespace vell::repository

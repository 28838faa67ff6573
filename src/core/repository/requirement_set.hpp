#pragma once
// The loaded repository: configuration, every requirement, need and stakeholder with the file
// it came from, the load diagnostics and the git context. Loading is strict about the
// repository (configuration, pattern, requirements directory) and forgiving about single item
// files, which become diagnostics. The set exists unvalidated, as loading returns it, and
// validated, as the checks hand it back; only the unvalidated set is edited.

#include <concepts>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/config/config.hpp"
#include "core/git/git_context.hpp"
#include "core/model/diagnostic.hpp"
#include "core/model/entity_ref.hpp"
#include "core/model/ids.hpp"
#include "core/model/need.hpp"
#include "core/model/requirement.hpp"
#include "core/model/stakeholder.hpp"
#include "core/model/vell_error.hpp"
#include "core/repository/id_allocation.hpp"
#include "core/repository/key_places.hpp"
#include "core/repository/stale_hash.hpp"
#include "util/date.hpp"
#include "util/folder_boundary.hpp"
#include "util/regex.hpp"

namespace vell::repository {

/// State marker of a set as loading returns it.
struct Unvalidated {};
/// State marker of a set that went through validation.
struct Validated {};

/// Which versions of the item files a load reads.
enum class ItemSource {
  kWorkTree,  // the files as they are
  // The versions the index holds, which the next commit records (the index GIT_INDEX_FILE
  // names, as git hands it to its hooks): a file the index lacks is not read, one it holds is
  // read out of the object database whatever the work tree holds. Folders outside the work
  // tree, and a project without a repository, are read as they are.
  kIndex,
};

/// How to load a set; the items and findings of the loaded set are the same whatever the
/// threads and key paths say.
struct LoadOptions {
  /// Threads that read item files; 0 sizes the pool to the number of files and the cores.
  std::size_t threads = 0;
  /// Key paths whose places in every loaded item file the set keeps (`key_places`); none by
  /// default, as only commands that show findings at their lines need them.
  std::vector<std::string> key_paths = {};
  ItemSource source = ItemSource::kWorkTree;
};

/// What a load reads before any item file: the git repository around the root, the
/// configuration and its identifier pattern. A command that needs the configuration while the
/// items load (to scan the source tree beside them) opens the repository first and loads the
/// items from what it opened, so the configuration is read once.
struct OpenedRepository {
  std::filesystem::path root;  // as given, never made absolute
  std::filesystem::path config_path;
  config::Config config;
  git::GitContext git;
  util::Regex id_regex;
  util::FolderBoundary boundary;  // what the repository's own files must stay inside
};

/// Finds the git repository at or above `root`, then reads `<root>/.vell/config.toml` and
/// compiles its identifier pattern; the first that fails is the error. The configuration, the
/// evidence file and the item folders are refused (LinkOutside) where a symbolic link inside
/// the repository leads them out of it.
model::Result<OpenedRepository> open_repository(const std::filesystem::path& root);

/// Everything a set holds; the same in both states.
struct RequirementSetData {
  config::Config config;
  std::map<model::RequirementId, model::Requirement> requirements;
  std::map<model::NeedId, model::Need> needs;
  std::map<model::StakeholderId, model::Stakeholder> stakeholders;
  // The file each item was loaded from, as the path's text: a std::filesystem::path also keeps
  // a list of its components, which made the paths a fifth of a large set's memory.
  std::map<model::RequirementId, std::string> requirement_paths;
  std::map<model::NeedId, std::string> need_paths;
  std::map<model::StakeholderId, std::string> stakeholder_paths;
  std::filesystem::path requirements_dir;
  std::filesystem::path needs_dir;
  std::filesystem::path stakeholders_dir;
  std::filesystem::path root;  // as passed to loading, never made absolute
  std::filesystem::path config_path;
  git::GitContext git;
  std::vector<model::Diagnostic> diagnostics;    // load diagnostics, in the order raised
  std::unordered_set<std::string> unparsed_ids;  // ids of valid TOML files that failed as records
  // Item files that gave the set no record (unreadable, not TOML, or no valid record: each a
  // VL100; or an id an earlier file claimed: a VL101). Kept apart from the diagnostics, which
  // validation takes away, because while it is not zero the set may lack items that evidence
  // and findings refer to.
  std::size_t unloaded_files = 0;
  util::Regex id_regex;
  KeyPlaces key_places;  // empty unless the load was asked for key paths
  ItemSource source = ItemSource::kWorkTree;
  // Item files whose text a load from the index read while the work tree holds other bytes
  // there, or none: reading them again would not give the text the set holds.
  std::unordered_set<std::string> read_from_index = {};

  /// The file an item was loaded from; nothing when the id is not loaded under that kind.
  std::optional<std::filesystem::path> path_of(const model::EntityRef& ref) const;
  /// The same as stored: an entry of the path maps, which never moves while the item stays.
  const std::string* stored_path_of(const model::EntityRef& ref) const;
};

class PendingEdits;  // core/repository/edit_toml_file.hpp

/// A requirement file a baseline leaves out of its commit although the tree it tags then lacks
/// the file's stamp, or the whole file.
struct BaselineLeftOut {
  std::filesystem::path path;
  // The tagged tree has no version of the file at all (git does not track it, or nothing is
  // committed and HEAD lacks it); else it has one without this baseline's stamp.
  bool whole_file = false;
};

/// The requirement files a baseline commits, and those it leaves out although the tag then
/// lacks their stamp.
struct BaselineCommit {
  std::vector<std::filesystem::path> files;  // to stage, in id order
  // The files whose stamp the commit adds, in id order: those staged, and those whose stamp
  // the index holds already (staged by a run that git stopped) and HEAD lacks. None when
  // nothing is committed.
  std::vector<std::filesystem::path> stamped;
  // Files whose stamp the tree the baseline tags lacks, in id order: their working copy
  // holds uncommitted changes besides the stamp (or HEAD lacks them), so staging them would
  // commit the user's changes, and what the commit records instead (the index, or HEAD when
  // nothing is committed) lacks the stamp too, or the file.
  std::vector<BaselineLeftOut> left_out;
};

template <class State = Unvalidated>
class RequirementSet : public RequirementSetData {
 public:
  /// Takes over loaded contents; validation uses this to mark a set as validated.
  explicit RequirementSet(RequirementSetData data) : RequirementSetData(std::move(data)) {}

  /// Loads `<root>/.vell/config.toml` and every item file below the configured directories:
  /// open_repository, then load_items.
  static model::Result<RequirementSet> load_from_repo_root(
      const std::filesystem::path& root,
      LoadOptions options = {}) requires std::same_as<State, Unvalidated>;
  /// Loads every item file below the directories an opened repository configures; fails when
  /// a directory cannot be listed (a missing requirements directory included).
  static model::Result<RequirementSet> load_items(
      OpenedRepository opened, LoadOptions options = {}) requires std::same_as<State, Unvalidated>;

  /// A new requirement in `category` with the next free id and the configured defaults; the
  /// caller has checked category and type. Fails only when no further id can be formed.
  util::Expected<model::Requirement, IdAllocationError> scaffold_requirement(
      std::string_view category, std::string_view type, std::string_view title,
      std::string_view statement,
      std::optional<std::string_view> rationale) const requires std::same_as<State, Unvalidated>;
  /// The next "STK-" id after the loaded stakeholders.
  util::Expected<std::string, IdAllocationError> next_stakeholder_id()
      const requires std::same_as<State, Unvalidated>;
  /// The next "NEED-" id after the loaded needs.
  util::Expected<std::string, IdAllocationError> next_need_id()
      const requires std::same_as<State, Unvalidated>;
  /// The next free "VA-" id for `requirement`, which need not be in the set.
  std::string next_activity_id(
      const model::Requirement& requirement) const requires std::same_as<State, Unvalidated>;

  /// Appends a `[[verification.activities]]` entry with the activity's id and name to the
  /// file of a loaded requirement, keeping the rest of the file; returns the file's path.
  model::Result<std::filesystem::path> append_activity(
      const model::RequirementId& id,
      const model::VerificationActivity& activity) const requires std::same_as<State, Unvalidated>;
  /// Requirements, then needs, whose stored hash differs from the computed one (or is
  /// missing, with `include_missing`), each in id order.
  std::vector<StaleHash> stale_hashes(
      bool include_missing) const requires std::same_as<State, Unvalidated>;
  /// Writes the fresh hash of every stale item into its file and into the set; returns the
  /// stale list. Stops at the first failing file without undoing earlier ones.
  model::Result<std::vector<StaleHash>> rehash(
      bool include_missing) requires std::same_as<State, Unvalidated>;
  /// The stamp of a baseline by `approver` on `date` (`approval.baselined_at` and
  /// `approval.baselined_by`) made on every requirement file, waiting to be written; its
  /// `changed()` are the paths whose text it changes, in id order. Nothing visible is written.
  model::Result<PendingEdits> prepare_baseline_stamp(
      std::string_view approver,
      const util::Date& date) const requires std::same_as<State, Unvalidated>;
  /// The paths whose text that stamp would change, in id order, with nothing written.
  model::Result<std::vector<std::filesystem::path>> forecast_baseline_stamp(
      std::string_view approver,
      const util::Date& date) const requires std::same_as<State, Unvalidated>;
  /// Writes a stamp prepare_baseline_stamp made with the same approver and date, and sets it
  /// in the set's records.
  model::Result<void> stamp_baseline(
      PendingEdits stamp, std::string_view approver,
      const util::Date& date) requires std::same_as<State, Unvalidated>;
  /// The requirement files a baseline stamped by `approver` on `date` commits, in id order,
  /// judged before the stamp is written: those `stamped` names (the stamp's changed paths),
  /// and each other one whose text is HEAD's text of it with this stamp applied, which an
  /// earlier run of the same baseline, killed or stopped by git after stamping, left
  /// uncommitted. A file with any other change since HEAD, or not in HEAD, stays out, so that
  /// a baseline never stages a change of the user's; it is listed as left out unless the
  /// tagged tree carries its stamp all the same: the index the commit records, or HEAD when
  /// there is nothing to commit. Without a commit on HEAD yet, every requirement file.
  model::Result<BaselineCommit> baseline_commit_files(
      std::string_view approver, const util::Date& date,
      const std::vector<std::filesystem::path>& stamped)
      const requires std::same_as<State, Unvalidated>;
};

extern template class RequirementSet<Unvalidated>;
extern template class RequirementSet<Validated>;

}  // namespace vell::repository

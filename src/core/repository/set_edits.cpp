// The edits a loaded set makes to its own item files: appending an activity, rewriting stale
// content hashes and stamping a baseline (with the files the baseline commits).

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/repository/edit_toml_file.hpp"
#include "core/repository/requirement_set.hpp"
#include "core/repository/stale_items.hpp"
#include "toml/reader.hpp"
#include "util/date.hpp"
#include "util/parallel_for.hpp"
#include "util/path.hpp"
#include "util/read_file.hpp"

namespace vell::repository {

namespace {

// Sets `content_hash` to the hash of the item the text being edited holds, kept in `hash`: a
// file saved since the set was loaded gets the hash of what it holds now, not of what was
// loaded. A text that no longer reads as an item fails the edit.
template <class Item>
DocumentEdit fresh_content_hash_edit(std::string* hash) {
  return [hash](toml::EditDocument& document) -> util::Expected<void, toml::Error> {
    auto item = toml::read_record<Item>(document.tree().root, document.text());
    if (!item) return util::unexpected(std::move(item).error());
    *hash = item->compute_content_hash();
    return document.set("content_hash", toml::FreeValue{*hash});
  };
}

// The files listed for `dir` (at a revision or in the index) by the path the set keeps for each:
// `dir / path`, joined as text.
std::unordered_map<std::string, const git::ItemFileAtRevision*> by_set_path(
    const std::filesystem::path& dir, const std::vector<git::ItemFileAtRevision>& files) {
  const std::string prefix = util::joined_prefix(dir);
  std::unordered_map<std::string, const git::ItemFileAtRevision*> listed;
  listed.reserve(files.size());
  for (const git::ItemFileAtRevision& file : files) listed.emplace(prefix + file.path, &file);
  return listed;
}

// What the index holds of a requirement file, as the stamp commit would record it.
enum class InIndex : char { kStamped, kUnstamped, kAbsent };

// Per path of `paths` (requirement files), what the index holds of it: a version that
// carries the stamp `stamp` sets, one that lacks it, or none. A version with the bytes of the
// working copy carries it: each of these files carries the stamp already, since a file the
// stamp changes is staged.
model::Result<std::vector<InIndex>> stamps_in_index(const RequirementSetData& set,
                                                    const std::vector<const std::string*>& paths,
                                                    const DocumentEdit& stamp) {
  std::vector<InIndex> found(paths.size(), InIndex::kStamped);
  if (paths.empty()) return found;
  auto staged = set.git.item_files_in_index(set.requirements_dir);
  if (!staged) return util::unexpected(std::move(staged).error());
  const auto in_index = by_set_path(set.requirements_dir, *staged);

  std::vector<std::size_t> read_for;  // per entry of to_read: its place in paths
  std::vector<const git::ItemFileAtRevision*> to_read;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const auto listed = in_index.find(*paths[i]);
    if (listed == in_index.end()) {
      found[i] = InIndex::kAbsent;
    } else if (!listed->second->same_in_working_tree) {
      read_for.push_back(i);
      to_read.push_back(listed->second);
    }
  }
  const git::ItemReader<bool> carries_stamp =
      [&stamp](std::string_view text) -> std::optional<bool> {
    auto edited = edit_text(std::string(text), stamp);
    if (!edited) return std::nullopt;
    return *edited == text;
  };
  auto carries = set.git.read_item_files(std::span<const git::ItemFileAtRevision* const>(to_read),
                                         carries_stamp, "the index", set.requirements_dir);
  if (!carries) return util::unexpected(std::move(carries).error());
  for (std::size_t j = 0; j < to_read.size(); ++j) {
    if (!(*carries)[j].value_or(false)) found[read_for[j]] = InIndex::kUnstamped;
  }
  return found;
}

}  // namespace

template <class State>
model::Result<std::filesystem::path> RequirementSet<State>::append_activity(
    const model::RequirementId& id,
    const model::VerificationActivity& activity) const requires std::same_as<State, Unvalidated> {
  const auto found = requirement_paths.find(id);
  if (found == requirement_paths.end()) {
    return util::unexpected(model::VellError(model::errors::RequirementNotFound{id}));
  }
  const std::filesystem::path path(found->second);
  // Only the id and the name go into the file; the rest of an activity is filled in by hand.
  const toml::KeyValues entries = {{"id", toml::FreeValue(activity.id)},
                                   {"name", toml::FreeValue(activity.name)}};
  auto edited = edit_toml_file(path, [&entries](toml::EditDocument& document) {
    if (document.get("verification") == nullptr) {
      if (auto made = document.ensure_table({"verification"}); !made) return made;
    }
    return document.append_array_table({"verification", "activities"}, entries);
  });
  if (!edited) return util::unexpected(std::move(edited).error());
  return path;
}

template <class State>
std::vector<StaleHash> RequirementSet<State>::stale_hashes(
    bool include_missing) const requires std::same_as<State, Unvalidated> {
  std::vector<StaleItem> items = stale_items(*this, include_missing);
  std::vector<StaleHash> stale;
  stale.reserve(items.size());
  for (StaleItem& item : items) {
    stale.push_back(StaleHash{item.entity(), *item.path, std::move(item.hash)});
  }
  return stale;
}

template <class State>
model::Result<std::vector<StaleHash>> RequirementSet<State>::rehash(
    bool include_missing) requires std::same_as<State, Unvalidated> {
  std::vector<StaleHash> stale = stale_hashes(include_missing);
  std::vector<std::string> hashes(stale.size());
  std::vector<std::pair<std::filesystem::path, DocumentEdit>> edits;
  edits.reserve(stale.size());
  for (std::size_t i = 0; i < stale.size(); ++i) {
    const bool requirement =
        std::holds_alternative<model::RequirementId>(stale[i].entity.variant());
    edits.emplace_back(stale[i].path, requirement
                                          ? fresh_content_hash_edit<model::Requirement>(&hashes[i])
                                          : fresh_content_hash_edit<model::Need>(&hashes[i]));
  }
  if (auto written = edit_toml_files(edits); !written) {
    return util::unexpected(std::move(written).error());
  }
  for (std::size_t i = 0; i < stale.size(); ++i) stale[i].hash = std::move(hashes[i]);
  for (const StaleHash& entry : stale) {
    const auto& variant = entry.entity.variant();
    if (const auto* requirement_id = std::get_if<model::RequirementId>(&variant)) {
      model::Requirement& requirement = requirements.at(*requirement_id);
      requirement.content_hash = entry.hash;
      requirement.stored_hash_check.state = model::StoredHash::kCurrent;
    } else if (const auto* need_id = std::get_if<model::NeedId>(&variant)) {
      model::Need& need = needs.at(*need_id);
      need.content_hash = entry.hash;
      need.stored_hash_check.state = model::StoredHash::kCurrent;
    }
  }
  return stale;
}

namespace {

// The stamp edit for every requirement file, in id order.
std::vector<std::pair<std::filesystem::path, DocumentEdit>> baseline_stamp_edits(
    const RequirementSetData& set, std::string_view approver, const util::Date& date) {
  const DocumentEdit stamp = baseline_stamp_edit(approver, date);
  std::vector<std::pair<std::filesystem::path, DocumentEdit>> edits;
  edits.reserve(set.requirements.size());
  for (const auto& [id, requirement] : set.requirements) {
    edits.emplace_back(set.requirement_paths.at(id), stamp);
  }
  return edits;
}

}  // namespace

template <class State>
model::Result<PendingEdits> RequirementSet<State>::prepare_baseline_stamp(
    std::string_view approver,
    const util::Date& date) const requires std::same_as<State, Unvalidated> {
  return PendingEdits::prepare(baseline_stamp_edits(*this, approver, date));
}

template <class State>
model::Result<std::vector<std::filesystem::path>> RequirementSet<State>::forecast_baseline_stamp(
    std::string_view approver,
    const util::Date& date) const requires std::same_as<State, Unvalidated> {
  return forecast_toml_edits(baseline_stamp_edits(*this, approver, date));
}

template <class State>
model::Result<void> RequirementSet<State>::stamp_baseline(
    PendingEdits stamp, std::string_view approver,
    const util::Date& date) requires std::same_as<State, Unvalidated> {
  if (auto written = stamp.write(); !written) return written;
  for (auto& [id, requirement] : requirements) {
    if (!requirement.approval) requirement.approval.emplace();
    requirement.approval->baselined_at = date;
    requirement.approval->baselined_by = std::string(approver);
  }
  return {};
}

template <class State>
model::Result<BaselineCommit> RequirementSet<State>::baseline_commit_files(
    std::string_view approver, const util::Date& date,
    const std::vector<std::filesystem::path>& stamped)
    const requires std::same_as<State, Unvalidated> {
  if (stamped.size() == requirement_paths.size()) return BaselineCommit{stamped, stamped, {}};
  const std::optional<git::CommitHash> head = git.head_commit();
  if (!head) {
    // Nothing is committed yet: every requirement file goes into the first commit.
    BaselineCommit all;
    all.files.reserve(requirement_paths.size());
    for (const auto& [id, path] : requirement_paths) all.files.emplace_back(path);
    all.stamped = all.files;
    return all;
  }
  auto files = git.item_files_at_commit(*head, requirements_dir);
  if (!files) return util::unexpected(std::move(files).error());
  const auto in_head = by_set_path(requirements_dir, *files);

  // Each requirement file in id order that may go into the commit, with the place among
  // `at_head` of HEAD's text of it (kStampedNow for one stamped now, kNotInHead for one HEAD
  // lacks). A file this run does not stamp carries the stamp already; only one whose bytes
  // differ from HEAD is worth looking at, since HEAD carries the stamp of the others.
  constexpr std::size_t kStampedNow = static_cast<std::size_t>(-1);
  constexpr std::size_t kNotInHead = static_cast<std::size_t>(-2);
  std::vector<std::pair<const std::string*, std::size_t>> candidates;
  std::vector<const git::ItemFileAtRevision*> at_head;
  std::size_t next = 0;  // stamped is in id order too
  for (const auto& [id, path] : requirement_paths) {
    if (next < stamped.size() && stamped[next].native() == path) {
      candidates.emplace_back(&path, kStampedNow);
      ++next;
    } else if (const auto found = in_head.find(path); found == in_head.end()) {
      candidates.emplace_back(&path, kNotInHead);
    } else if (!found->second->same_in_working_tree) {
      candidates.emplace_back(&path, at_head.size());
      at_head.push_back(found->second);
    }
  }

  // HEAD's text with this stamp applied, and whether it carried the stamp already; nothing
  // where it does not parse or take the stamp.
  struct StampedHead {
    std::string text;
    bool had_stamp = false;
  };
  const DocumentEdit stamp = baseline_stamp_edit(approver, date);
  const git::ItemReader<StampedHead> stamp_head_text =
      [&stamp](std::string_view text) -> std::optional<StampedHead> {
    auto edited = edit_text(std::string(text), stamp);
    if (!edited) return std::nullopt;
    const bool had_stamp = *edited == text;
    return StampedHead{std::move(*edited), had_stamp};
  };
  auto stamped_head = git.read_item_files(std::span<const git::ItemFileAtRevision* const>(at_head),
                                          stamp_head_text, "HEAD", requirements_dir);
  if (!stamped_head) return util::unexpected(std::move(stamped_head).error());

  BaselineCommit commit;
  std::unordered_set<const std::string*> head_lacks_stamp;  // of the files not stamped now
  for (const auto& [path, place] : candidates) {
    if (place == kNotInHead) {
      head_lacks_stamp.insert(path);
      commit.left_out.push_back(BaselineLeftOut{*path, true});
      continue;
    }
    if (place != kStampedNow) {
      const std::optional<StampedHead>& expected = (*stamped_head)[place];
      if (!expected || !expected->had_stamp) head_lacks_stamp.insert(path);
      if (!expected) {
        commit.left_out.push_back(BaselineLeftOut{*path, false});
        continue;
      }
      auto text = util::read_file(*path);
      if (!text) return util::unexpected(model::io_error(*path, text.error()));
      if (*text != expected->text) {
        // With HEAD's text stamped already, the tag carries the stamp without this edit.
        if (!expected->had_stamp) commit.left_out.push_back(BaselineLeftOut{*path, false});
        continue;
      }
    }
    commit.files.emplace_back(*path);
  }
  if (commit.files.empty()) return commit;  // the tag goes on HEAD, whose texts decided above

  // The commit records the index, which may hold a stamped version of a file left unstaged
  // here (staged by a run that git stopped), or lack one that HEAD has.
  std::vector<const std::string*> unstaged;  // in id order, as commit.files is
  auto staged = commit.files.cbegin();
  for (const auto& [id, path] : requirement_paths) {
    if (staged != commit.files.cend() && staged->native() == path) {
      ++staged;
    } else {
      unstaged.push_back(&path);
    }
  }
  auto in_index = stamps_in_index(*this, unstaged, stamp);
  if (!in_index) return util::unexpected(std::move(in_index).error());
  commit.left_out.clear();
  staged = commit.files.cbegin();
  std::size_t other = 0;  // in unstaged
  for (const auto& [id, path] : requirement_paths) {
    if (staged != commit.files.cend() && staged->native() == path) {
      commit.stamped.push_back(*staged++);
      continue;
    }
    switch ((*in_index)[other]) {
      case InIndex::kStamped:
        if (head_lacks_stamp.contains(unstaged[other])) commit.stamped.emplace_back(path);
        break;
      case InIndex::kUnstamped:
        commit.left_out.push_back(BaselineLeftOut{path, false});
        break;
      case InIndex::kAbsent:
        commit.left_out.push_back(BaselineLeftOut{path, true});
        break;
    }
    ++other;
  }
  return commit;
}

template model::Result<std::filesystem::path> RequirementSet<Unvalidated>::append_activity(
    const model::RequirementId&, const model::VerificationActivity&) const;
template std::vector<StaleHash> RequirementSet<Unvalidated>::stale_hashes(bool) const;
template model::Result<std::vector<StaleHash>> RequirementSet<Unvalidated>::rehash(bool);
template model::Result<PendingEdits> RequirementSet<Unvalidated>::prepare_baseline_stamp(
    std::string_view, const util::Date&) const;
template model::Result<std::vector<std::filesystem::path>>
RequirementSet<Unvalidated>::forecast_baseline_stamp(std::string_view, const util::Date&) const;
template model::Result<void> RequirementSet<Unvalidated>::stamp_baseline(PendingEdits,
                                                                         std::string_view,
                                                                         const util::Date&);
template model::Result<BaselineCommit> RequirementSet<Unvalidated>::baseline_commit_files(
    std::string_view, const util::Date&, const std::vector<std::filesystem::path>&) const;

}  // namespace vell::repository

// The edits a loaded set makes to its own item files: appending an activity, rewriting stale
// content hashes and stamping a baseline.

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/repository/edit_toml_file.hpp"
#include "core/repository/requirement_set.hpp"
#include "core/repository/stale_items.hpp"
#include "util/date.hpp"
#include "util/parallel_for.hpp"

namespace vell::repository {
namespace {

toml::FreeValue bare_date(const util::Date& date) {
  toml::DateTime value;
  value.kind = toml::DateTimeKind::kLocalDate;
  value.date = {date.year, date.month, date.day};
  return toml::FreeValue(value);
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
  std::vector<std::pair<std::filesystem::path, DocumentEdit>> edits;
  edits.reserve(stale.size());
  for (const StaleHash& entry : stale)
    edits.emplace_back(entry.path, content_hash_edit(entry.hash));
  if (auto written = edit_toml_files(edits); !written) {
    return util::unexpected(std::move(written).error());
  }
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

template <class State>
model::Result<std::vector<std::filesystem::path>> RequirementSet<State>::stamp_baseline(
    std::string_view approver, const util::Date& date) requires std::same_as<State, Unvalidated> {
  const toml::FreeValue date_value = bare_date(date);
  const toml::FreeValue approver_value{std::string(approver)};
  const DocumentEdit stamp = [&](toml::EditDocument& document) {
    if (auto made = document.ensure_table({"approval"}); !made) return made;
    if (auto set = document.set_in({"approval"}, "baselined_at", date_value); !set) return set;
    return document.set_in({"approval"}, "baselined_by", approver_value);
  };
  std::vector<std::pair<std::filesystem::path, DocumentEdit>> edits;
  edits.reserve(requirements.size());
  for (const auto& [id, requirement] : requirements) {
    edits.emplace_back(requirement_paths.at(id), stamp);
  }
  auto changed = edit_toml_files(edits);
  if (!changed) return util::unexpected(std::move(changed).error());
  for (auto& [id, requirement] : requirements) {
    if (!requirement.approval) requirement.approval.emplace();
    requirement.approval->baselined_at = date;
    requirement.approval->baselined_by = std::string(approver);
  }
  return changed;
}

template model::Result<std::filesystem::path> RequirementSet<Unvalidated>::append_activity(
    const model::RequirementId&, const model::VerificationActivity&) const;
template std::vector<StaleHash> RequirementSet<Unvalidated>::stale_hashes(bool) const;
template model::Result<std::vector<StaleHash>> RequirementSet<Unvalidated>::rehash(bool);
template model::Result<std::vector<std::filesystem::path>>
RequirementSet<Unvalidated>::stamp_baseline(std::string_view, const util::Date&);

}  // namespace vell::repository

/*
 * Gathers what is linked to one identifier into a context and writes that context as JSON. The
 * lookup tries requirements, then needs, then stakeholders, and the first match decides which
 * alternative of the variant is built. References the item holds are read from the item, while
 * reverse ones are found by scanning the set, so building a context costs at least one pass over a
 * whole map. The item itself, stakeholders and evidence are kept as pointers to the loaded
 * records; summaries, links, tests and diagnostics are copies.
 */
#include "core/analysis/item_context.hpp"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "core/analysis/trace_view.hpp"
#include "core/model/need_document.hpp"
#include "core/model/requirement_document.hpp"
#include "core/model/stakeholder_document.hpp"

namespace vell::analysis {
namespace {

// The path below the root when it starts with the root's components; else as it is.
std::filesystem::path relative_to_root(const std::filesystem::path& path,
                                       const std::filesystem::path& root) {
  if (path.empty()) return path;
  auto root_end = root.end();
  // A root of "/repo/" has the parts "/", "repo" and an empty one. Left in, the empty part would
  // be compared with "a.toml" of "/repo/a.toml", and the path would come back whole.
  if (root_end != root.begin() && std::prev(root_end)->empty()) --root_end;  // trailing "/"
  auto at = path.begin();
  // Whole components are compared, so the root "/repo" does not match "/repo2/a.toml". The
  // comparison is by text alone: "..", "." and symbolic links are not resolved.
  for (auto part = root.begin(); part != root_end; ++part, ++at) {
    if (at == path.end() || *at != *part) return path;
  }
  // With the root "/repo", "/repo/needs/n.toml" becomes "needs/n.toml"; a path equal to the root
  // becomes empty.
  std::filesystem::path rest;
  for (; at != path.end(); ++at) rest /= *at;
  return rest;
}

// Loading records a file for every item; an item without one gets an empty path rather than
// a failure.
std::filesystem::path file_of(const repository::RequirementSetData& set,
                              const model::EntityRef& item) {
  const std::optional<std::filesystem::path> file = set.path_of(item);
  return file ? relative_to_root(*file, set.root) : std::filesystem::path();
}

// Keeps the order of the given diagnostics and drops those without a subject, since they belong to
// no single item.
std::vector<model::Diagnostic> about(std::span<const model::Diagnostic> diagnostics,
                                     const model::EntityRef& subject) {
  std::vector<model::Diagnostic> out;
  for (const model::Diagnostic& diagnostic : diagnostics) {
    if (diagnostic.subject() && *diagnostic.subject() == subject) out.push_back(diagnostic);
  }
  return out;
}

// Compares the text of the ids, so one template serves lists of parent, need and stakeholder ids
// alike.
template <class Ids>
bool lists(const Ids& ids, std::string_view id) {
  return std::any_of(ids.begin(), ids.end(), [&](const auto& entry) { return entry.str() == id; });
}

// Pairs a field name with the member holding that list, so one table drives both the outgoing and
// the incoming pass and the two cannot disagree on names.
struct TraceList {
  const char* name;
  const toml::CompactList<model::RequirementId> model::Traceability::*list;
};
constexpr TraceList kLinkLists[] = {
    {"derived_from", &model::Traceability::derived_from},
    {"refines", &model::Traceability::refines},
    {"conflicts_with", &model::Traceability::conflicts_with},
    {"depends_on", &model::Traceability::depends_on},
    {"related", &model::Traceability::related},
};

// Expects a requirement that belongs to the set, because the result keeps its address and the
// ancestor walk looks it up by id.
RequirementContext requirement_context(
    const repository::RequirementSetData& set, const model::Requirement& requirement,
    std::span<const scan::SourceLink> links, const evidence::Evidence& evidence,
    const std::map<model::RequirementId, RequirementVerification>& statuses,
    std::span<const model::Diagnostic> diagnostics) {
  const std::string& id = requirement.id.str();
  RequirementContext out;
  out.path = file_of(set, requirement.id);
  out.requirement = &requirement;
  // The walk fails only for an id the set does not hold; the ancestors would then stay empty. Its
  // descendants are not used, since only direct children are listed below.
  if (auto view = trace_view(set, requirement.id)) {
    for (const model::RequirementId& ancestor : view->ancestors) {
      out.ancestors.push_back(summary(set, ancestor.str()));
    }
  }
  for (const auto& [other_id, other] : set.requirements) {
    if (lists(other.trace.parents, id)) out.children.push_back(summary(set, other_id.str()));
  }
  for (const TraceList& list : kLinkLists) {
    for (const model::RequirementId& target : requirement.trace.*list.list) {
      const auto found = set.requirements.find(target);
      // A target that names no requirement is kept with an absent title, so the unresolved
      // reference still shows.
      out.links.push_back({list.name, "outgoing", target.str(),
                           found == set.requirements.end()
                               ? std::nullopt
                               : std::optional<std::string>(found->second.title)});
    }
  }
  // Gives one entry per matching reference, not per requirement: if B names A under both
  // depends_on and related, the context of A gets two incoming links from B.
  for (const auto& [other_id, other] : set.requirements) {
    for (const TraceList& list : kLinkLists) {
      for (const model::RequirementId& target : other.trace.*list.list) {
        if (target.str() == id)
          out.links.push_back({list.name, "incoming", other_id.str(), other.title});
      }
    }
  }
  for (const model::NeedId& need : requirement.trace.satisfies) {
    out.needs.push_back(need_summary(set, need.str()));
  }
  // Without a status for this requirement the field stays empty and is written as null.
  if (const auto status = statuses.find(requirement.id); status != statuses.end()) {
    out.verification = status->second;
  }
  // Holds views of ids owned by the requirement, which outlives this call, so no text is copied.
  std::unordered_set<std::string_view> activities;
  for (const auto& activity : requirement.verification.activities) activities.insert(activity.id);
  for (const scan::SourceLink& link : links) {
    if (activities.contains(link.activity)) out.tests.push_back(link);
  }
  // Bound by reference because the address of the record is kept; with a copy the pointer would
  // dangle after each turn of the loop.
  for (const auto& [activity, record] : evidence.activity_evidence) {
    if (activities.contains(activity)) out.evidence.push_back(&record);
  }
  out.diagnostics = about(diagnostics, requirement.id);
  return out;
}

}  // namespace

Summary summary(const repository::RequirementSetData& set, std::string_view id) {
  const auto found = set.requirements.find(model::RequirementId(id));
  if (found == set.requirements.end()) return {std::string(id), "", std::nullopt};
  return {std::string(id), found->second.title, found->second.statement};
}

Summary need_summary(const repository::RequirementSetData& set, std::string_view id) {
  const auto found = set.needs.find(model::NeedId(id));
  if (found == set.needs.end()) return {std::string(id), "", std::nullopt};
  return {std::string(id), found->second.title, found->second.statement};
}

std::optional<Context> item_context(
    const repository::RequirementSet<repository::Validated>& set, std::string_view id,
    std::span<const scan::SourceLink> links, const evidence::Evidence& evidence,
    const std::map<model::RequirementId, RequirementVerification>& statuses,
    std::span<const model::Diagnostic> diagnostics) {
  if (const auto found = set.requirements.find(model::RequirementId(id));
      found != set.requirements.end()) {
    return requirement_context(set, found->second, links, evidence, statuses, diagnostics);
  }
  if (const auto found = set.needs.find(model::NeedId(id)); found != set.needs.end()) {
    NeedContext out;
    out.path = file_of(set, found->first);
    out.need = &found->second;
    for (const model::StakeholderId& stakeholder : found->second.stakeholders) {
      const auto known = set.stakeholders.find(stakeholder);
      // A stakeholder without a record is left out, as there is nothing to point to, whereas an
      // unknown need or ancestor still gets a summary with an empty title.
      if (known != set.stakeholders.end()) out.stakeholders.push_back(&known->second);
    }
    for (const auto& [requirement_id, requirement] : set.requirements) {
      if (lists(requirement.trace.satisfies, id)) {
        out.satisfied_by.push_back(summary(set, requirement_id.str()));
      }
    }
    out.diagnostics = about(diagnostics, found->first);
    return out;
  }
  if (const auto found = set.stakeholders.find(model::StakeholderId(id));
      found != set.stakeholders.end()) {
    StakeholderContext out;
    out.path = file_of(set, found->first);
    out.stakeholder = &found->second;
    for (const auto& [need_id, need] : set.needs) {
      if (lists(need.stakeholders, id)) out.needs.push_back(need_summary(set, need_id.str()));
    }
    out.diagnostics = about(diagnostics, found->first);
    return out;
  }
  return std::nullopt;
}

void write_json(util::JsonWriter& out, const Summary& summary) {
  out.begin_object();
  out.entry("id", summary.id);
  out.entry("title", summary.title);
  // Null marks an identifier that no item has; an item whose statement is empty gives an empty
  // string instead.
  out.key("statement");
  if (summary.statement) {
    out.string(*summary.statement);
  } else {
    out.null();
  }
  out.end_object();
}

void write_json(util::JsonWriter& out, const TraceLink& link) {
  out.begin_object();
  out.entry("field", link.field);
  out.entry("direction", link.direction);
  out.entry("id", link.id);
  out.key("title");
  if (link.title) {
    out.string(*link.title);
  } else {
    out.null();
  }
  out.end_object();
}

namespace {

// Takes lists of records and lists of pointers to records. The choice must be made at compile
// time, because dereferencing a plain record would not compile. Pointers are followed without a
// null check, so a list must not hold a null one.
template <class Item>
void write_array(util::JsonWriter& out, std::string_view key, const std::vector<Item>& items) {
  out.key(key);
  out.begin_array();
  for (const Item& item : items) {
    if constexpr (std::is_pointer_v<Item>) {
      write_json(out, *item);
    } else {
      write_json(out, item);
    }
  }
  out.end_array();
}

// Writes the two keys shared by the three kinds into an object the caller has already opened.
void write_head(util::JsonWriter& out, std::string_view kind, const std::filesystem::path& path) {
  out.entry("kind", kind);
  out.key("path");
  out.path(path.native());
}

// Follows the requirement pointer unchecked. It is null by default, so a context built by hand
// must set it before it is written; the need and stakeholder writers have the same precondition.
void write_kind(util::JsonWriter& out, const RequirementContext& c) {
  write_head(out, "requirement", c.path);
  out.key("requirement");
  model::write_json(out, *c.requirement);
  write_array(out, "ancestors", c.ancestors);
  write_array(out, "children", c.children);
  write_array(out, "links", c.links);
  write_array(out, "needs", c.needs);
  out.key("verification");
  if (c.verification) {
    write_json(out, *c.verification);
  } else {
    out.null();
  }
  write_array(out, "tests", c.tests);
  write_array(out, "evidence", c.evidence);
  write_array(out, "diagnostics", c.diagnostics);
}

void write_kind(util::JsonWriter& out, const NeedContext& c) {
  write_head(out, "need", c.path);
  out.key("need");
  model::write_json(out, *c.need);
  write_array(out, "stakeholders", c.stakeholders);
  write_array(out, "satisfied_by", c.satisfied_by);
  write_array(out, "diagnostics", c.diagnostics);
}

void write_kind(util::JsonWriter& out, const StakeholderContext& c) {
  write_head(out, "stakeholder", c.path);
  out.key("stakeholder");
  model::write_json(out, *c.stakeholder);
  write_array(out, "needs", c.needs);
  write_array(out, "diagnostics", c.diagnostics);
}

}  // namespace

void write_json(util::JsonWriter& out, const Context& context) {
  out.begin_object();
  // The alternative held selects the overload, so a kind added to the variant without its own
  // writer fails to compile.
  std::visit([&](const auto& kind) { write_kind(out, kind); }, context);
  out.end_object();
}

}  // namespace vell::analysis

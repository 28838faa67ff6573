#include "core/validation/lint_requirements.hpp"

#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/validation/finding.hpp"
#include "core/validation/shall_sentence.hpp"
#include "core/validation/stale_hash_message.hpp"
#include "util/parallel_for.hpp"
#include "util/regex.hpp"
#include "util/utf8.hpp"

namespace vell::validation {
namespace {

using model::Diagnostic;
using model::Requirement;
using TextSet = std::unordered_set<std::string_view>;

// Requirements to a thread: below this, starting a thread costs more than checking its share.
constexpr std::size_t kRequirementsPerThread = 256;

TextSet text_set(const std::vector<std::string>& values) {
  return TextSet(values.begin(), values.end());
}

struct KeywordPattern {
  std::string_view keyword;
  util::Regex pattern;
};

// A keyword the engine cannot compile is dropped: a configuration typo should not stop lint.
std::vector<KeywordPattern> compile_keywords(const std::vector<std::string>& keywords) {
  std::vector<KeywordPattern> patterns;
  for (const std::string& keyword : keywords) {
    auto pattern = util::Regex::compile("(?i)\\b" + util::regex_escape(keyword) + "\\b");
    if (pattern) patterns.push_back({keyword, std::move(*pattern)});
  }
  return patterns;
}

// A match that runs out of the engine's budget has not found anything.
bool matches(const util::Regex& regex, std::string_view text) {
  auto found = regex.is_match(text);
  return found && *found;
}

// Values are shown between backticks in every message.
std::string ticked(std::string_view text) { return "`" + std::string(text) + "`"; }

// Adds findings about one requirement to a list.
struct FindingSink {
  const repository::RequirementSetData& set;
  const Requirement& requirement;
  std::vector<Diagnostic>& out;

  void operator()(std::string_view code, std::string message, std::string_view field) const {
    out.push_back(item_finding(set, requirement.id, code, std::move(message), field));
  }
};

// What a pass prepares once and shares across requirements.
class Linter {
 public:
  explicit Linter(const repository::RequirementSetData& set)
      : set_(set),
        states_(text_set(set.config.lifecycle.states)),
        priorities_(text_set(set.config.priority.levels)),
        criticalities_(text_set(set.config.criticality.levels)),
        types_(text_set(set.config.types.allowed)),
        methods_(text_set(set.config.verification.methods)),
        levels_(text_set(set.config.verification.levels)),
        phases_(text_set(set.config.verification.phases)),
        parent_categories_(text_set(set.config.validation.require_parent_for_categories)),
        keywords_(compile_keywords(set.config.validation.forbidden_keywords)) {}

  // The rules that look at one requirement alone; safe to run on several threads at once.
  void lint_alone(const Requirement& requirement, std::vector<Diagnostic>& out) const {
    FindingSink raise{set_, requirement, out};
    check_vocabularies(requirement, raise);
    check_statement(requirement, raise);
    check_policy(requirement, raise);
    check_references(requirement, raise);
  }

  // The rules that depend on the requirements before this one; run in identifier order.
  void lint_in_order(const Requirement& requirement, std::vector<Diagnostic>& out) {
    FindingSink raise{set_, requirement, out};
    check_activities(requirement, raise);
  }

 private:
  template <class Raise>
  void check_vocabularies(const Requirement& r, Raise& raise) const {
    const auto& rules = set_.config.validation;
    if (!matches(set_.id_regex, r.id.str())) {
      raise("VL001",
            "ID " + ticked(r.id.str()) + " does not match the ID pattern " +
                ticked(set_.id_regex.pattern()),
            "id");
    }
    if (!set_.config.categories.contains(r.category)) {
      raise("VL002", "unknown category " + ticked(r.category), "category");
    }
    if (!types_.contains(r.type))
      raise("VL003", "unknown requirement type " + ticked(r.type), "type");
    if (!states_.contains(r.state))
      raise("VL004", "invalid lifecycle state " + ticked(r.state), "state");
    if (!priorities_.contains(r.priority)) {
      raise("VL005", "invalid priority " + ticked(r.priority), "priority");
    }
    if (r.criticality && !criticalities_.contains(*r.criticality)) {
      raise("VL006", "invalid criticality " + ticked(*r.criticality), "criticality");
    }
    if (rules.require_rationale && (!r.rationale || util::is_blank(*r.rationale))) {
      raise("VL007", "rationale is required but missing", "rationale");
    }
    const std::string_view method = util::trim_whitespace(r.verification.method);
    if (!method.empty()) {
      if (!methods_.contains(method)) {
        raise("VL009", "invalid verification method " + ticked(method), "verification.method");
      }
    } else if (rules.require_verification_method) {
      raise("VL008", "verification.method is required but missing", "verification.method");
    }
    if (!levels_.contains(r.verification.level)) {
      raise("VL024", "invalid verification level " + ticked(r.verification.level),
            "verification.level");
    }
    if (!phases_.contains(r.verification.phase)) {
      raise("VL025", "invalid verification phase " + ticked(r.verification.phase),
            "verification.phase");
    }
  }

  template <class Raise>
  void check_statement(const Requirement& r, Raise& raise) const {
    const auto& shall = set_.config.validation.shall_keywords;
    if (!shall.empty() && is_single_shall_sentence_violation(r.statement, shall)) {
      raise("VL010", "statement must contain exactly one normative sentence with a shall keyword",
            "statement");
    }
    for (const KeywordPattern& keyword : keywords_) {
      if (matches(keyword.pattern, r.statement)) {
        raise("VL011", "statement uses forbidden keyword " + ticked(keyword.keyword), "statement");
      }
    }
  }

  template <class Raise>
  void check_policy(const Requirement& r, Raise& raise) const {
    const auto& rules = set_.config.validation;
    if (parent_categories_.contains(r.category) && r.trace.parents.empty()) {
      raise("VL012", "category " + ticked(r.category) + " requires at least one parent",
            "trace.parents");
    }
    if (r.tbd && !rules.allow_tbd) raise("VL013", "TBD is not allowed by project policy", "tbd");
    if (r.tbr && !rules.allow_tbr) raise("VL014", "TBR is not allowed by project policy", "tbr");
    if (r.content_hash) {
      const std::string computed = r.compute_content_hash();
      if (*r.content_hash != computed) {
        raise("VL021", stale_hash_message(*r.content_hash, computed), "content_hash");
      }
    }
  }

  template <class Raise>
  void check_references(const Requirement& r, Raise& raise) const {
    struct TraceList {
      const toml::CompactList<model::RequirementId>* targets;
      std::string_view name;
      std::string_view code;
      std::string_view field;
    };
    const TraceList lists[] = {
        {&r.trace.parents, "parents", "VL015", "trace.parents"},
        {&r.trace.derived_from, "derived_from", "VL026", "trace.derived_from"},
        {&r.trace.refines, "refines", "VL026", "trace.refines"},
        {&r.trace.conflicts_with, "conflicts_with", "VL026", "trace.conflicts_with"},
        {&r.trace.depends_on, "depends_on", "VL016", "trace.depends_on"},
        {&r.trace.related, "related", "VL026", "trace.related"},
    };
    for (const TraceList& list : lists) {
      for (const model::RequirementId& target : *list.targets) {
        if (set_.requirements.contains(target) || unparsed(target.str())) continue;
        raise(list.code, "unknown " + std::string(list.name) + " reference " + ticked(target.str()),
              list.field);
      }
    }
    for (const model::NeedId& need : r.trace.satisfies) {
      if (set_.needs.contains(need) || unparsed(need.str())) continue;
      raise("VL022", "satisfies references unknown need " + ticked(need.str()), "trace.satisfies");
    }
    if (r.validation && r.validation->stakeholder) {
      const model::StakeholderId& stakeholder = *r.validation->stakeholder;
      if (!set_.stakeholders.contains(stakeholder) && !unparsed(stakeholder.str())) {
        raise("VL023",
              "validation.stakeholder " + ticked(stakeholder.str()) + " is not a known stakeholder",
              "validation.stakeholder");
      }
    }
  }

  template <class Raise>
  void check_activities(const Requirement& r, Raise& raise) {
    for (const model::VerificationActivity& activity : r.verification.activities) {
      auto [held, added] = activity_owners_.try_emplace(activity.id, &r.id);
      if (!added) {
        raise("VL027",
              "verification activity " + ticked(activity.id) + " is already defined by " +
                  ticked(held->second->str()),
              "verification.activities");
        held->second = &r.id;
      }
      for (const std::string& entry : activity.evidence) {
        if (entry.find("://") != std::string::npos || util::is_blank(entry)) continue;
        if (!exists_under_root(entry)) {
          raise("VL031",
                "evidence " + ticked(entry) + " of activity " + ticked(activity.id) +
                    " does not exist",
                "verification.activities");
        }
      }
    }
  }

  bool unparsed(const std::string& id) const { return set_.unparsed_ids.contains(id); }

  // Symbolic links are followed; a query that fails counts as nothing there. A NUL byte would
  // cut the path short at the system call and test a different file, so it names nothing.
  bool exists_under_root(const std::string& entry) const {
    if (entry.find('\0') != std::string::npos) return false;
    std::error_code error;
    return std::filesystem::exists(set_.root / entry, error);
  }

  const repository::RequirementSetData& set_;
  TextSet states_, priorities_, criticalities_, types_, methods_, levels_, phases_;
  TextSet parent_categories_;
  std::vector<KeywordPattern> keywords_;
  // The requirement that defined each activity id most recently; points into the set.
  std::unordered_map<std::string_view, const model::RequirementId*> activity_owners_;
};

}  // namespace

std::vector<Diagnostic> lint_requirements(const repository::RequirementSetData& set,
                                          std::size_t threads) {
  Linter linter(set);
  std::vector<const Requirement*> requirements;
  requirements.reserve(set.requirements.size());
  for (const auto& [id, requirement] : set.requirements) requirements.push_back(&requirement);

  // The stored hash alone costs a digest per requirement, so the rules that need no other
  // requirement run on several threads, each into the requirement's own list; the lists are
  // then joined in identifier order, so the findings are those of one thread.
  std::vector<std::vector<Diagnostic>> alone(requirements.size());
  if (threads == 0) threads = util::thread_count_for(requirements.size(), kRequirementsPerThread);
  util::parallel_for(requirements.size(), threads,
                     [&](std::size_t i) { linter.lint_alone(*requirements[i], alone[i]); });

  std::vector<Diagnostic> findings;
  for (std::size_t i = 0; i < requirements.size(); ++i) {
    findings.insert(findings.end(), std::make_move_iterator(alone[i].begin()),
                    std::make_move_iterator(alone[i].end()));
    linter.lint_in_order(*requirements[i], findings);
  }
  return findings;
}

}  // namespace vell::validation

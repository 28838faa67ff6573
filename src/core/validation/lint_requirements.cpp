#include "core/validation/lint_requirements.hpp"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <span>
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
// Requirements one thread checks one after another into one list of findings.
constexpr std::size_t kRequirementsPerBlock = 16;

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

// A keyword pattern is a literal between word boundaries, which cannot run the engine out of
// its budget on any statement; should it ever, the keyword counts as not found.
bool matches(const util::Regex& regex, std::string_view text) {
  auto found = regex.is_match(text);
  return found && *found;
}

// An identifier the configured pattern could not decide on: the pattern, not the identifier,
// is at fault, so it is the configuration's error instead of a finding.
model::VellError undecided_id(const util::Regex& pattern, std::string_view id,
                              const util::RegexError& failure) {
  return model::errors::InvalidIdPattern{
      pattern.pattern(),
      model::Cause{"cannot tell whether the ID `" + std::string(id) + "` matches it: " +
                       failure.message,
                   {}}};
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

// For each activity of one requirement, the requirement that defined its id most recently
// before it, if any; points into the set.
using EarlierOwners = std::span<const model::RequirementId* const>;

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
  // An identifier the pattern cannot decide on ends the requirement's checks with an error.
  std::optional<model::VellError> lint_alone(const Requirement& requirement,
                                             std::vector<Diagnostic>& out) const {
    FindingSink raise{set_, requirement, out};
    if (auto failed = check_vocabularies(requirement, raise)) return failed;
    check_statement(requirement, raise);
    check_policy(requirement, raise);
    check_references(requirement, raise);
    return std::nullopt;
  }

  // The rules on verification activities, which need to know the earlier definitions.
  void lint_activities(const Requirement& requirement, EarlierOwners earlier,
                       std::vector<Diagnostic>& out) const {
    FindingSink raise{set_, requirement, out};
    check_activities(requirement, earlier, raise);
  }

 private:
  template <class Raise>
  std::optional<model::VellError> check_vocabularies(const Requirement& r, Raise& raise) const {
    const auto& rules = set_.config.validation;
    const auto id_matches = set_.id_regex.is_match(r.id.str());
    if (!id_matches) return undecided_id(set_.id_regex, r.id.str(), id_matches.error());
    if (!*id_matches) {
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
    return std::nullopt;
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
    // Loading already found most stored hashes current; only the others are hashed again.
    if (r.content_hash && r.stored_hash_check.state != model::StoredHash::kCurrent) {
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
  void check_activities(const Requirement& r, EarlierOwners earlier, Raise& raise) const {
    for (std::size_t i = 0; i < r.verification.activities.size(); ++i) {
      const model::VerificationActivity& activity = r.verification.activities[i];
      if (const model::RequirementId* owner = earlier[i]) {
        raise("VL027",
              "verification activity " + ticked(activity.id) + " is already defined by " +
                  ticked(owner->str()),
              "verification.activities");
      }
      for (const std::string entry : activity.evidence) {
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
};

// One verification activity, in the order of requirements and of their activities.
struct ActivityAt {
  std::string_view id;
  const model::RequirementId* owner;
};

// For each activity, the requirement that defined its id most recently before it (nothing for
// the first definition). Sorting by the id's hash, then by position, puts every definition of
// an id right after the one before it; only ids whose hashes collide share a run.
std::vector<const model::RequirementId*> earlier_owners(const std::vector<ActivityAt>& activities) {
  struct Keyed {
    std::size_t hash;
    std::size_t at;
    bool operator<(const Keyed& other) const {
      return hash != other.hash ? hash < other.hash : at < other.at;
    }
  };
  std::vector<Keyed> order;
  order.reserve(activities.size());
  for (std::size_t i = 0; i < activities.size(); ++i) {
    order.push_back({std::hash<std::string_view>{}(activities[i].id), i});
  }
  std::sort(order.begin(), order.end());
  std::vector<const model::RequirementId*> earlier(activities.size(), nullptr);
  for (std::size_t run = 0, next = 0; run < order.size(); run = next) {
    while (next < order.size() && order[next].hash == order[run].hash) ++next;
    for (std::size_t j = run + 1; j < next; ++j) {
      const ActivityAt& activity = activities[order[j].at];
      for (std::size_t k = j; k-- > run;) {
        const ActivityAt& before = activities[order[k].at];
        if (before.id == activity.id) {
          earlier[order[j].at] = before.owner;
          break;
        }
      }
    }
  }
  return earlier;
}

}  // namespace

model::Result<std::vector<Diagnostic>> lint_requirements(const repository::RequirementSetData& set,
                                                         std::size_t threads) {
  Linter linter(set);
  std::vector<const Requirement*> requirements;
  requirements.reserve(set.requirements.size());
  for (const auto& [id, requirement] : set.requirements) requirements.push_back(&requirement);
  if (threads == 0) threads = util::thread_count_for(requirements.size(), kRequirementsPerThread);

  // The stored hash alone costs a digest per requirement, so the rules run on several
  // threads, a block of requirements at a time into the block's own list; the lists are then
  // joined in identifier order, so the findings are those of one thread.
  const std::size_t blocks =
      (requirements.size() + kRequirementsPerBlock - 1) / kRequirementsPerBlock;
  auto block_range = [&](std::size_t block) {
    const std::size_t begin = block * kRequirementsPerBlock;
    return std::pair(begin, std::min(requirements.size(), begin + kRequirementsPerBlock));
  };
  struct Block {
    std::vector<Diagnostic> findings;
    std::vector<std::size_t> ends;  // where each requirement's findings end in `findings`
    std::optional<model::VellError> error;  // the block's first, which ends its checks
  };
  std::vector<Block> own(blocks);

  // The rules on a requirement alone need nothing gathered from the others, so they keep the
  // pool busy while one thread gathers the activities and their earlier definitions.
  std::vector<std::size_t> first_activity(requirements.size() + 1, 0);
  std::vector<const model::RequirementId*> earlier;
  auto alone = [&] {
    util::parallel_for(blocks, threads, [&](std::size_t block) {
      const auto [begin, end] = block_range(block);
      for (std::size_t i = begin; i < end; ++i) {
        own[block].error = linter.lint_alone(*requirements[i], own[block].findings);
        if (own[block].error) return;
        own[block].ends.push_back(own[block].findings.size());
      }
    });
  };
  auto gather = [&] {
    std::vector<ActivityAt> activities;
    for (std::size_t i = 0; i < requirements.size(); ++i) {
      first_activity[i] = activities.size();
      for (const model::VerificationActivity& activity : requirements[i]->verification.activities) {
        activities.push_back({activity.id, &requirements[i]->id});
      }
    }
    first_activity[requirements.size()] = activities.size();
    earlier = earlier_owners(activities);
  };
  if (threads > 1) {
    util::run_side_by_side(alone, gather);
  } else {
    alone();
    gather();
  }
  // Blocks are in identifier order, so the first error found is the one a single pass meets.
  for (Block& block : own) {
    if (block.error) return util::unexpected(std::move(*block.error));
  }

  // The activities' findings follow each requirement's own; most blocks have none.
  util::parallel_for(blocks, threads, [&](std::size_t block) {
    const auto [begin, end] = block_range(block);
    std::vector<Diagnostic> found;
    std::vector<std::size_t> found_ends;
    for (std::size_t i = begin; i < end; ++i) {
      const EarlierOwners mine(earlier.data() + first_activity[i],
                               first_activity[i + 1] - first_activity[i]);
      linter.lint_activities(*requirements[i], mine, found);
      found_ends.push_back(found.size());
    }
    if (found.empty()) return;
    Block& lists = own[block];
    std::vector<Diagnostic> merged;
    merged.reserve(lists.findings.size() + found.size());
    for (std::size_t k = 0; k < end - begin; ++k) {
      const std::size_t alone_begin = k == 0 ? 0 : lists.ends[k - 1];
      const std::size_t found_begin = k == 0 ? 0 : found_ends[k - 1];
      merged.insert(merged.end(), std::make_move_iterator(lists.findings.begin() + alone_begin),
                    std::make_move_iterator(lists.findings.begin() + lists.ends[k]));
      merged.insert(merged.end(), std::make_move_iterator(found.begin() + found_begin),
                    std::make_move_iterator(found.begin() + found_ends[k]));
    }
    lists.findings = std::move(merged);
  });

  std::size_t count = 0;
  for (const Block& block : own) count += block.findings.size();
  std::vector<Diagnostic> findings;
  findings.reserve(count);
  for (Block& block : own) {
    findings.insert(findings.end(), std::make_move_iterator(block.findings.begin()),
                    std::make_move_iterator(block.findings.end()));
  }
  return findings;
}

}  // namespace vell::validation

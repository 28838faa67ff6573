#pragma once
// Everything the Markdown requirements specification is built from: borrowed records of the
// loaded repository and the few facts the command gathered from git and the clock.

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "core/analysis/verification_records.hpp"
#include "core/evidence/evidence_store.hpp"
#include "core/model/ids.hpp"
#include "core/repository/requirement_set.hpp"
#include "core/scan/source_link.hpp"
#include "util/date.hpp"

namespace vell::report {

using ValidatedSet = repository::RequirementSet<repository::Validated>;
using Statuses = std::map<model::RequirementId, analysis::RequirementVerification>;

/// The newest baseline as the document shows it.
struct ReportBaseline {
  std::string tag;                 // "vell/<name>"
  std::size_t changed_files = 0;   // requirement and need files changed since the tag
  std::optional<util::Date> date;  // the UTC date of the baseline's time
};

/// Lives only while the document is rendered: the references must outlive it.
struct ReportInput {
  const ValidatedSet& set;
  const Statuses& statuses;
  const evidence::Evidence& evidence;
  std::span<const scan::SourceLink> links;  // as the scan returns them: sorted by activity first
  std::optional<std::string> head;          // full commit id of HEAD
  bool uncommitted = false;                 // a requirement or need file differs from HEAD
  std::optional<ReportBaseline> baseline;
  util::Date today;
};

}  // namespace vell::report

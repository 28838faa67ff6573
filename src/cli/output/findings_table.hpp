#pragma once
// Findings as a table with a one-line summary under it, the text form of lint and of every
// command that reports diagnostics; and lint's JSON report of them.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output/output.hpp"
#include "core/model/diagnostic.hpp"
#include "util/json_writer.hpp"

namespace vell::cli {

struct FindingCounts {
  std::size_t errors = 0;
  std::size_t warnings = 0;
};

// The findings table as lines (no indentation, no line breaks), for printing and for tests.
std::vector<std::string> render_lint_table(std::span<const model::Diagnostic> diagnostics,
                                           const std::filesystem::path& repo_root, bool styled,
                                           std::optional<std::size_t> max_width,
                                           FindingCounts& counts);

// The findings table as lint_table prints it, each line after `indent`, handed to `print_part`
// in order a part at a time as it is laid out (on a few threads), so that the whole table is
// never held; the findings' paths are those the checks gave, as for lint_table.
void stream_lint_table(std::span<const model::Diagnostic> diagnostics,
                       const std::filesystem::path& repo_root, bool styled,
                       std::optional<std::size_t> max_width, std::string_view indent,
                       const std::function<void(std::string_view)>& print_part,
                       FindingCounts& counts);

// Prints the findings table on standard output; returns the counts per severity. The findings'
// paths are those the checks gave: each is shown as `show_paths` would show it, without
// changing the findings (a large lint would otherwise rebuild every finding's path).
FindingCounts lint_table(const Output& out, std::span<const model::Diagnostic> diagnostics,
                         const std::filesystem::path& repo_root);

// Whether lint's JSON report of these findings cannot fail: no path it writes is other than
// UTF-8. Only such a report may be printed in parts, since a failure prints nothing.
bool report_cannot_fail(std::span<const model::Diagnostic> diagnostics);

// Opens lint's JSON report: its counts, then the findings' array, left open.
void begin_lint_report(util::JsonWriter& writer, std::size_t errors, std::size_t checked,
                       std::size_t findings);

// Lint's JSON report ({errors, warnings, checked, diagnostics}, the findings in their JSON form)
// and a line break, handed to `print_part` in order a part at a time as it is made (the
// findings on a few threads): the bytes the JSON writer gives for the whole document. Only
// for findings whose report cannot fail.
void stream_lint_report(std::size_t errors, std::size_t checked,
                        std::span<const model::Diagnostic> diagnostics,
                        const std::function<void(std::string_view)>& print_part);

// Prints the one-line summary under the findings table.
void lint_summary(const Output& out, std::size_t errors, std::size_t warnings, std::size_t checked);

}  // namespace vell::cli

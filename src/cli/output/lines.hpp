#pragma once
// The styled status and heading lines of text mode, as text (each ends with a line break).

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace vell::cli {

struct SuccessDetail {
  std::string label;
  std::string value;
};

// "  ✓ message" and one "     └─ label  value" line per detail.
std::string format_success(std::string_view message, std::span<const SuccessDetail> details,
                           bool styled);
// The "  ✓ message" line alone.
std::string format_success_head(std::string_view message, bool styled);
// Appends one "     └─ label  value" line to `out`.
void append_success_detail(std::string& out, const SuccessDetail& detail, bool styled);
// "  ✗ message": the text form of a failed command or a failure finding.
std::string format_failure(std::string_view message, bool styled);
// "  ! message".
std::string format_warning(std::string_view message, bool styled);
// An empty line, then "  title" and, when the note is not empty, "  note" on the same line.
std::string format_section(std::string_view title, std::string_view note, bool styled);
// An empty line, then "  N errors  ·  N warnings  (N checked)".
std::string format_lint_summary(std::size_t errors, std::size_t warnings, std::size_t checked,
                                bool styled);
// "{count} {noun}", with "s" added unless the count is exactly 1.
std::string plural(std::size_t count, std::string_view noun);
// A count in a summary line: bold, or a dim "0" when it is zero.
std::string format_count(std::size_t count, bool styled);
// "     ·  text": one item under a heading, the text in bold.
std::string format_row(std::string_view text, bool styled);
// "id  title" for an item that was found, the id alone for one that was not.
std::string item_row_text(std::string_view id, const std::string* title);
// The compact error object {"error":{"kind":...,"message":...}} with a line break.
std::string format_json_error(std::string_view message, bool usage);
// The compact warning object {"warning":{"message":...}} with a line break.
std::string format_json_warning(std::string_view message);

}  // namespace vell::cli

/*
 * Builds each status line, heading and small JSON object as a string and prints nothing, so the
 * callers choose the stream. Text pieces that can carry a style go through `paint` with the
 * caller's `styled` flag, which keeps the wording and spacing the same with and without styles.
 * The success form is put together from a head and detail lines that can also be made separately,
 * which lets `Output::success_each` print a long list in chunks.
 */
#include "cli/output/lines.hpp"

#include "cli/output/style.hpp"
#include "util/json_writer.hpp"

namespace vell::cli {
namespace {

// The column at which detail values line up, counted in bytes from the start of the label: a
// 4-byte label gets 16 spaces after it.
constexpr std::size_t kLabelWidth = 20;

}  // namespace

std::string format_success(std::string_view message, std::span<const SuccessDetail> details,
                           bool styled) {
  std::string out = format_success_head(message, styled);
  for (const SuccessDetail& detail : details) append_success_detail(out, detail, styled);
  return out;
}

std::string format_success_head(std::string_view message, bool styled) {
  return "  " + paint("✓", {Colour::kGreen, true, false}, styled) + " " +
         paint(message, {Colour::kNone, true, false}, styled) + "\n";
}

// The label is padded before it is painted, because style codes added first would count towards
// its size and shift the value. A label needs to be shorter than `kLabelWidth` for a space to
// remain before the value, since none is added here.
void append_success_detail(std::string& out, const SuccessDetail& detail, bool styled) {
  std::string label = detail.label;
  if (label.size() < kLabelWidth) label.append(kLabelWidth - label.size(), ' ');
  out += "     " + paint("└─", {Colour::kNone, false, true}, styled) + " " +
         paint(label, {Colour::kNone, false, true}, styled) +
         paint(detail.value, {Colour::kCyan, false, false}, styled) + "\n";
}

std::string format_failure(std::string_view message, bool styled) {
  return "  " + paint("✗", {Colour::kRed, true, false}, styled) + " " +
         paint(message, {Colour::kNone, true, false}, styled) + "\n";
}

std::string format_warning(std::string_view message, bool styled) {
  return "  " + paint("!", {Colour::kYellow, true, false}, styled) + " " +
         paint(message, {Colour::kYellow, false, false}, styled) + "\n";
}

std::string format_section(std::string_view title, std::string_view note, bool styled) {
  std::string out = "\n  " + paint(title, {Colour::kNone, true, false}, styled);
  // An empty note is left out together with its two separating spaces, so the title line has no
  // trailing blanks.
  if (!note.empty()) out += "  " + paint(note, {Colour::kNone, false, true}, styled);
  return out + "\n";
}

// A zero count is dimmed so that only real findings stand out in colour. With 1 error, 0 warnings
// and 12 checked, the text is "1 error  ·  0 warnings  (12 checked)".
std::string format_lint_summary(std::size_t errors, std::size_t warnings, std::size_t checked,
                                bool styled) {
  std::string error_part =
      errors == 0 ? paint("0 errors", {Colour::kNone, false, true}, styled)
                  : paint(plural(errors, "error"), {Colour::kRed, true, false}, styled);
  std::string warning_part =
      warnings == 0 ? paint("0 warnings", {Colour::kNone, false, true}, styled)
                    : paint(plural(warnings, "warning"), {Colour::kYellow, true, false}, styled);
  std::string checked_part =
      paint("(" + std::to_string(checked) + " checked)", {Colour::kNone, false, true}, styled);
  return "\n  " + error_part + "  ·  " + warning_part + "  " + checked_part + "\n";
}

std::string plural(std::size_t count, std::string_view noun) {
  // Only an "s" is ever added, so the noun must be one whose plural is formed that way.
  std::string text = std::to_string(count) + " " + std::string(noun);
  if (count != 1) text += 's';
  return text;
}

std::string format_count(std::size_t count, bool styled) {
  if (count == 0) return paint("0", {Colour::kNone, false, true}, styled);
  return paint(std::to_string(count), {Colour::kNone, true, false}, styled);
}

std::string format_row(std::string_view text, bool styled) {
  return "     " + paint("·", {Colour::kNone, false, true}, styled) + "  " +
         paint(text, {Colour::kNone, true, false}, styled) + "\n";
}

// A null title means the item was not found; an empty title still counts as found and keeps the
// two spaces.
std::string item_row_text(std::string_view id, const std::string* title) {
  if (title == nullptr) return std::string(id);
  return std::string(id) + "  " + *title;
}

std::string format_json_error(std::string_view message, bool usage) {
  util::JsonWriter writer(util::JsonStyle::kCompact);
  writer.begin_object();
  writer.key("error");
  writer.begin_object();
  writer.entry("kind", usage ? "usage" : "error");
  writer.entry("message", message);
  writer.end_object();
  writer.end_object();
  // Strings are written lossily, so this document cannot fail.
  return writer.finish().value_or(std::string()) + "\n";
}

// The outer key differs from that of the error object, so a reader of standard error can tell the
// two apart.
std::string format_json_warning(std::string_view message) {
  util::JsonWriter writer(util::JsonStyle::kCompact);
  writer.begin_object();
  writer.key("warning");
  writer.begin_object();
  writer.entry("message", message);
  writer.end_object();
  writer.end_object();
  return writer.finish().value_or(std::string()) + "\n";
}

}  // namespace vell::cli

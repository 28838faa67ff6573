#include "cli/output/output.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include "cli/output/stream.hpp"
#include "cli/output/style.hpp"
#include "cli/output/table.hpp"
#include "util/path.hpp"

namespace vell::cli {
namespace {

std::optional<std::size_t> terminal_columns(int fd) {
  if (::isatty(fd) != 1) return std::nullopt;
  struct winsize size {};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
  return static_cast<std::size_t>(size.ws_col);
}

std::string location_text(const model::Diagnostic& diagnostic,
                          const std::filesystem::path& repo_root) {
  const auto& location = diagnostic.location();
  if (!location) return "-";
  std::string text = util::relative_to_root(location->path, repo_root).string();
  if (location->line) text += ":" + std::to_string(*location->line);
  return text;
}

}  // namespace

Output::Output(bool json, bool stdout_styled, bool stderr_styled,
               std::optional<std::size_t> terminal_width)
    : json_(json),
      stdout_styled_(stdout_styled),
      stderr_styled_(stderr_styled),
      terminal_width_(terminal_width) {}

Output Output::for_run(bool json) {
  return Output(json, colour_enabled(colour_environment_of(1)),
                colour_enabled(colour_environment_of(2)), terminal_columns(1));
}

util::Expected<void, CommandError> Output::json(const util::JsonValue& value) const {
  util::JsonWriter writer;
  writer.value(value);
  return print_json_document(writer);
}

util::Expected<void, CommandError> Output::print_json_document(util::JsonWriter& writer) const {
  auto document = writer.finish();
  if (!document) return util::unexpected(CommandError::error(document.error()));
  print(Stream::kStdout, *document + "\n");
  return {};
}

void Output::error(std::string_view message, bool usage) const {
  if (json_) {
    print(Stream::kStderr, format_json_error(message, usage));
  } else {
    failure(message);
  }
}

void Output::failure(std::string_view message) const {
  print(Stream::kStderr, format_failure(message, stderr_styled_));
}

void Output::success(std::string_view message, std::span<const SuccessDetail> details) const {
  print(Stream::kStdout, format_success(message, details, stdout_styled_));
}

void Output::warning(std::string_view message) const {
  print(Stream::kStderr, format_warning(message, stderr_styled_));
}

void Output::section(std::string_view title, std::string_view note) const {
  print(Stream::kStdout, format_section(title, note, stdout_styled_));
}

void Output::line(std::string_view text) const { print(Stream::kStdout, std::string(text) + "\n"); }

void Output::text(std::string_view text) const { print(Stream::kStdout, text); }

void Output::error_text(std::string_view text) const { print(Stream::kStderr, text); }

std::vector<std::string> render_lint_table(std::span<const model::Diagnostic> diagnostics,
                                           const std::filesystem::path& repo_root, bool styled,
                                           std::optional<std::size_t> max_width,
                                           FindingCounts& counts) {
  const Style bold{Colour::kNone, true, false};
  TextTable table;
  table.set_header(
      {{"Location", bold}, {"ID", bold}, {"Severity", bold}, {"Code", bold}, {"Message", bold}});
  for (const model::Diagnostic& diagnostic : diagnostics) {
    bool is_error = diagnostic.severity() == model::Severity::kError;
    (is_error ? counts.errors : counts.warnings) += 1;
    table.add_row({
        {location_text(diagnostic, repo_root), {Colour::kDarkGrey, false, false}},
        {diagnostic.subject() ? diagnostic.subject()->id() : "-", bold},
        {is_error ? "error" : "warning", {is_error ? Colour::kRed : Colour::kYellow, false, false}},
        {std::string(diagnostic.code()), {}},
        {diagnostic.message(), {}},
    });
  }
  return table.render(styled, max_width);
}

FindingCounts Output::lint_table(std::span<const model::Diagnostic> diagnostics,
                                 const std::filesystem::path& repo_root) const {
  FindingCounts counts;
  std::string text;
  // Each line is indented by two spaces, so the table gets two columns less than the terminal.
  std::optional<std::size_t> width;
  if (terminal_width_) width = *terminal_width_ > 2 ? *terminal_width_ - 2 : *terminal_width_;
  for (const std::string& line :
       render_lint_table(diagnostics, repo_root, stdout_styled_, width, counts)) {
    std::string_view view = line;
    if (!view.empty() && view.back() == '\r') view.remove_suffix(1);
    text += "  ";
    text += view;
    text += '\n';
  }
  print(Stream::kStdout, text);
  return counts;
}

void Output::lint_summary(std::size_t errors, std::size_t warnings, std::size_t checked) const {
  print(Stream::kStdout, format_lint_summary(errors, warnings, checked, stdout_styled_));
}

}  // namespace vell::cli

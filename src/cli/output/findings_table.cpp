#include "cli/output/findings_table.hpp"

#include <string_view>

#include "cli/output/lines.hpp"
#include "cli/output/stream.hpp"
#include "cli/output/style.hpp"
#include "cli/output/table.hpp"
#include "util/parallel_for.hpp"
#include "util/path.hpp"

namespace vell::cli {
namespace {

constexpr std::size_t kRowsPerThread = 2048;

std::string location_text(const model::Diagnostic& diagnostic,
                          const std::filesystem::path& repo_root) {
  const auto& location = diagnostic.location();
  if (!location) return "-";
  std::string text = util::relative_to_root(location->path, repo_root).string();
  if (location->line) text += ":" + std::to_string(*location->line);
  return text;
}

}  // namespace

std::vector<std::string> render_lint_table(std::span<const model::Diagnostic> diagnostics,
                                           const std::filesystem::path& repo_root, bool styled,
                                           std::optional<std::size_t> max_width,
                                           FindingCounts& counts) {
  const Style bold{Colour::kNone, true, false};
  TextTable table;
  table.set_header(
      {{"Location", bold}, {"ID", bold}, {"Severity", bold}, {"Code", bold}, {"Message", bold}});
  // Each row's texts (a relative path among them) are made on the pool, then taken in order.
  std::vector<std::vector<TableCell>> rows(diagnostics.size());
  util::parallel_for(
      diagnostics.size(), util::thread_count_for(diagnostics.size(), kRowsPerThread),
      [&](std::size_t i) {
        const model::Diagnostic& diagnostic = diagnostics[i];
        const bool is_error = diagnostic.severity() == model::Severity::kError;
        rows[i] = {
            {location_text(diagnostic, repo_root), {Colour::kDarkGrey, false, false}},
            {diagnostic.subject() ? diagnostic.subject()->id() : "-", bold},
            {is_error ? "error" : "warning",
             {is_error ? Colour::kRed : Colour::kYellow, false, false}},
            {std::string(diagnostic.code()), {}},
            {diagnostic.message(), {}},
        };
      });
  for (std::size_t i = 0; i < diagnostics.size(); ++i) {
    (diagnostics[i].severity() == model::Severity::kError ? counts.errors : counts.warnings) += 1;
    table.add_row(std::move(rows[i]));
  }
  return table.render(styled, max_width);
}

FindingCounts lint_table(const Output& out, std::span<const model::Diagnostic> diagnostics,
                         const std::filesystem::path& repo_root) {
  FindingCounts counts;
  std::string text;
  // Each line is indented by two spaces, so the table gets two columns less than the terminal.
  // Cells are styled only on a terminal, whatever forces styles elsewhere.
  const std::optional<std::size_t> terminal = out.terminal_width();
  std::optional<std::size_t> width;
  if (terminal) width = *terminal > 2 ? *terminal - 2 : *terminal;
  const bool styled = out.styled() && terminal.has_value();
  std::vector<std::string> lines = render_lint_table(diagnostics, repo_root, styled, width, counts);
  for (const std::string& line : lines) {
    std::string_view view = line;
    if (!view.empty() && view.back() == '\r') view.remove_suffix(1);
    text += "  ";
    text += view;
    text += '\n';
  }
  // The lines were made on the pool; freeing them all here was a serial step of its own.
  util::drop_in_parallel(lines, kRowsPerThread);
  print(Stream::kStdout, text);
  return counts;
}

void lint_summary(const Output& out, std::size_t errors, std::size_t warnings,
                  std::size_t checked) {
  print(Stream::kStdout, format_lint_summary(errors, warnings, checked, out.styled()));
}

}  // namespace vell::cli

#include "cli/output/findings_table.hpp"

#include <optional>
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

// How a finding's place is shown. When `as_found`, its path is still the one the checks gave,
// and is first shown relative to the root the way `show_paths` would have placed it.
std::string location_text(const model::Diagnostic& diagnostic,
                          const std::filesystem::path& repo_root, bool as_found) {
  const auto& location = diagnostic.location();
  if (!location) return "-";
  const std::string& root = repo_root.native();
  std::string text =
      as_found ? util::relative_text(util::relative_text(location->path.native(), root), root)
               : util::relative_text(location->path.native(), root);
  const bool placed = location->line && (!as_found || location->column);
  if (placed) text += ":" + std::to_string(*location->line);
  return text;
}

// The findings as a table, counted per severity on the way.
TextTable findings_table(std::span<const model::Diagnostic> diagnostics,
                         const std::filesystem::path& repo_root, bool as_found,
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
            {location_text(diagnostic, repo_root, as_found), {Colour::kDarkGrey, false, false}},
            {diagnostic.subject() ? diagnostic.subject()->id() : "-", bold},
            {is_error ? "error" : "warning",
             {is_error ? Colour::kRed : Colour::kYellow, false, false}},
            {std::string(diagnostic.code()), {}},
            {diagnostic.message(), {}},
        };
      });
  for (const model::Diagnostic& diagnostic : diagnostics) {
    (diagnostic.severity() == model::Severity::kError ? counts.errors : counts.warnings) += 1;
  }
  table.add_rows(std::move(rows));
  return table;
}

}  // namespace

std::vector<std::string> render_lint_table(std::span<const model::Diagnostic> diagnostics,
                                           const std::filesystem::path& repo_root, bool styled,
                                           std::optional<std::size_t> max_width,
                                           FindingCounts& counts) {
  return findings_table(diagnostics, repo_root, false, counts).render(styled, max_width);
}

FindingCounts lint_table(const Output& out, std::span<const model::Diagnostic> diagnostics,
                         const std::filesystem::path& repo_root) {
  FindingCounts counts;
  // Each line is indented by two spaces, so the table gets two columns less than the terminal.
  // Cells are styled only on a terminal, whatever forces styles elsewhere.
  const std::optional<std::size_t> terminal = out.terminal_width();
  std::optional<std::size_t> width;
  if (terminal) width = *terminal > 2 ? *terminal - 2 : *terminal;
  const bool styled = out.styled() && terminal.has_value();
  const std::string text =
      findings_table(diagnostics, repo_root, true, counts).render_text(styled, width, "  ");
  print(Stream::kStdout, text);
  return counts;
}

void lint_summary(const Output& out, std::size_t errors, std::size_t warnings,
                  std::size_t checked) {
  print(Stream::kStdout, format_lint_summary(errors, warnings, checked, out.styled()));
}

}  // namespace vell::cli

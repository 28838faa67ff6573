#include "cli/output/findings_table.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "cli/output/lines.hpp"
#include "cli/output/stream.hpp"
#include "cli/output/style.hpp"
#include "cli/output/table.hpp"
#include "util/json_writer.hpp"
#include "util/ordered_pipeline.hpp"
#include "util/parallel_for.hpp"
#include "util/path.hpp"
#include "util/utf8.hpp"

namespace vell::cli {
namespace {

constexpr std::size_t kRowsPerThread = 2048;
// The size of the parts the table is laid out and printed in: few writes, little memory.
constexpr std::size_t kPartBytes = Output::kPartBytes;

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

// A finding's row as views: `location` holds the location's text, which the row refers to.
std::array<CellView, 5> row_cells(const model::Diagnostic& diagnostic,
                                  const std::filesystem::path& repo_root, std::string& location) {
  const Style bold{Colour::kNone, true, false};
  const bool is_error = diagnostic.severity() == model::Severity::kError;
  location = location_text(diagnostic, repo_root, true);
  return {CellView{location, {Colour::kDarkGrey, false, false}},
          CellView{diagnostic.subject() ? std::string_view(diagnostic.subject()->id()) : "-", bold},
          CellView{is_error ? "error" : "warning",
                   {is_error ? Colour::kRed : Colour::kYellow, false, false}},
          CellView{diagnostic.code(), {}}, CellView{diagnostic.message(), {}}};
}

std::vector<TableCell> header_cells() {
  const Style bold{Colour::kNone, true, false};
  return {{"Location", bold}, {"ID", bold}, {"Severity", bold}, {"Code", bold}, {"Message", bold}};
}

// About what a finding takes as text, to size the parts it is printed in.
std::size_t finding_bytes(const model::Diagnostic& diagnostic) {
  constexpr std::size_t kBesidesMessage = 96;
  return diagnostic.message().size() + kBesidesMessage;
}

// Findings laid out together and printed as one part.
struct FindingBatch {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t bytes = 0;  // about what the text takes
  std::string text;
};

// Lays out the findings in order a part at a time, `append(i, text)` adding finding i's text,
// and hands each part to `print_part`: the parts are laid out on a few threads and only a few
// are held at a time, so a long output is never held whole.
void print_in_parts(std::span<const model::Diagnostic> diagnostics,
                    const std::function<void(std::size_t, std::string&)>& append,
                    const std::function<void(std::string_view)>& print_part) {
  std::size_t bytes = 0;
  for (const model::Diagnostic& diagnostic : diagnostics) bytes += finding_bytes(diagnostic);
  util::PipelineStages<FindingBatch> stages;
  stages.produce = [&](const std::function<bool(FindingBatch&&)>& publish) {
    std::size_t begin = 0;
    std::size_t batch_bytes = 0;
    for (std::size_t i = 0; i < diagnostics.size(); ++i) {
      batch_bytes += finding_bytes(diagnostics[i]);
      if (batch_bytes < kPartBytes && i + 1 < diagnostics.size()) continue;
      if (!publish(FindingBatch{begin, i + 1, batch_bytes, {}})) return;
      begin = i + 1;
      batch_bytes = 0;
    }
  };
  stages.work = [&](FindingBatch& batch) {
    // Made at about its size at once rather than doubled into, the part leaves fewer freed
    // blocks of every size behind in each thread's heap.
    batch.text.reserve(batch.bytes + batch.bytes / 4);
    for (std::size_t i = batch.begin; i < batch.end; ++i) append(i, batch.text);
  };
  stages.take = [&](FindingBatch& batch) {
    print_part(batch.text);
    const std::string printed = std::move(batch.text);
  };
  const std::size_t threads = util::thread_count_for(bytes, kPartBytes);
  util::run_ordered_pipeline(stages, threads, 2 * threads);
}

// Long messages that several findings share (a cycle's member list, carried by each member's
// finding), each as the JSON writer quotes it: quoting one is most of the cost of a finding,
// so it is done once.
using SharedMessages = std::unordered_map<const std::string*, std::string>;

constexpr std::size_t kLongMessage = 4096;

SharedMessages shared_long_messages(std::span<const model::Diagnostic> diagnostics) {
  std::unordered_map<const std::string*, std::size_t> uses;
  for (const model::Diagnostic& diagnostic : diagnostics) {
    if (diagnostic.message().size() >= kLongMessage) ++uses[&diagnostic.message()];
  }
  SharedMessages shared;
  for (const auto& [message, count] : uses) {
    if (count > 1) util::append_json_string(shared[message], *message);
  }
  return shared;
}

// The finding as the document's writer writes an entry of its findings array.
void append_finding_json(std::string& text, const model::Diagnostic& diagnostic,
                         const SharedMessages& shared) {
  constexpr int kEntryDepth = 2;
  util::JsonWriter entry(util::JsonStyle::kPretty, kEntryDepth);
  const auto quoted = shared.find(&diagnostic.message());
  if (quoted == shared.end()) {
    model::write_json(entry, diagnostic);
  } else {
    model::write_json(entry, diagnostic, quoted->second);
  }
  text += entry.finish().value_or(std::string());
}

}  // namespace

std::vector<std::string> render_lint_table(std::span<const model::Diagnostic> diagnostics,
                                           const std::filesystem::path& repo_root, bool styled,
                                           std::optional<std::size_t> max_width,
                                           FindingCounts& counts) {
  return findings_table(diagnostics, repo_root, false, counts).render(styled, max_width);
}

void stream_lint_table(std::span<const model::Diagnostic> diagnostics,
                       const std::filesystem::path& repo_root, bool styled,
                       std::optional<std::size_t> max_width, std::string_view indent,
                       const std::function<void(std::string_view)>& print_part,
                       FindingCounts& counts) {
  const std::vector<TableCell> header = header_cells();
  // The widths come first, from every row; the rows are then made again, laid out and printed
  // a part at a time, so that neither the rows nor the text are ever held whole (a cycle of n
  // requirements gives n rows that each carry the n-member list).
  const std::size_t blocks = util::thread_count_for(diagnostics.size(), kRowsPerThread);
  std::vector<TableWidths> block_widths(blocks, TableWidths(header, max_width));
  util::parallel_for(blocks, blocks, [&](std::size_t block) {
    std::string location;
    const std::size_t begin = diagnostics.size() * block / blocks;
    const std::size_t end = diagnostics.size() * (block + 1) / blocks;
    for (std::size_t i = begin; i < end; ++i) {
      block_widths[block].measure(row_cells(diagnostics[i], repo_root, location));
    }
  });
  TableWidths measured(header, max_width);
  for (const TableWidths& widths : block_widths) measured.merge(widths);
  for (const model::Diagnostic& diagnostic : diagnostics) {
    (diagnostic.severity() == model::Severity::kError ? counts.errors : counts.warnings) += 1;
  }
  const std::vector<std::size_t> widths = measured.fit();

  std::string header_text;
  append_table_row(header_text, header, widths, styled, indent);
  print_part(header_text);
  print_in_parts(
      diagnostics,
      [&](std::size_t i, std::string& text) {
        std::string location;
        append_table_row(text, row_cells(diagnostics[i], repo_root, location), widths, styled,
                         indent);
      },
      print_part);
}

bool report_cannot_fail(std::span<const model::Diagnostic> diagnostics) {
  return std::all_of(diagnostics.begin(), diagnostics.end(), [](const model::Diagnostic& d) {
    return !d.location() || util::is_valid_utf8(d.location()->path.native());
  });
}

void begin_lint_report(util::JsonWriter& writer, std::size_t errors, std::size_t checked,
                       std::size_t findings) {
  writer.begin_object();
  writer.key("errors");
  writer.integer(errors);
  writer.key("warnings");
  writer.integer(findings - errors);
  writer.key("checked");
  writer.integer(checked);
  writer.key("diagnostics");
  writer.begin_array();
}

void stream_lint_report(std::size_t errors, std::size_t checked,
                        std::span<const model::Diagnostic> diagnostics,
                        const std::function<void(std::string_view)>& print_part) {
  util::JsonWriter writer;
  begin_lint_report(writer, errors, checked, diagnostics.size());
  if (diagnostics.empty()) {
    writer.end_array();
    writer.end_object();
    print_part(writer.finish().value_or(std::string()) + "\n");
    return;
  }
  // Each finding is written by a writer of its own, indented as the document's array entries
  // are, and the array's separators and ending are those the one writer would have written.
  print_part(writer.take_written());
  const SharedMessages shared = shared_long_messages(diagnostics);
  print_in_parts(
      diagnostics,
      [&](std::size_t i, std::string& text) {
        text += i == 0 ? "\n    " : ",\n    ";
        append_finding_json(text, diagnostics[i], shared);
      },
      print_part);
  print_part("\n  ]\n}\n");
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
  stream_lint_table(
      diagnostics, repo_root, styled, width, "  ",
      [](std::string_view part) { print(Stream::kStdout, part); }, counts);
  return counts;
}

void lint_summary(const Output& out, std::size_t errors, std::size_t warnings,
                  std::size_t checked) {
  print(Stream::kStdout, format_lint_summary(errors, warnings, checked, out.styled()));
}

}  // namespace vell::cli

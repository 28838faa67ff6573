#pragma once
// The functions through which every command shows its results. One Output belongs to one run:
// the colour decisions are made when it is built, never stored process-wide.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/command_error.hpp"
#include "cli/output/lines.hpp"
#include "core/model/diagnostic.hpp"
#include "util/expected.hpp"
#include "util/json_value.hpp"
#include "util/json_writer.hpp"

namespace vell::cli {

struct FindingCounts {
  std::size_t errors = 0;
  std::size_t warnings = 0;
};

class Output {
 public:
  // `terminal_width` is set only when standard output is a terminal.
  Output(bool json, bool stdout_styled, bool stderr_styled,
         std::optional<std::size_t> terminal_width);

  // Decides the styles of both streams from the environment and the terminals, for one run.
  static Output for_run(bool json);

  bool json_mode() const { return json_; }
  bool stdout_styled() const { return stdout_styled_; }
  bool stderr_styled() const { return stderr_styled_; }

  // Prints `value` as one pretty JSON document and a line break on standard output.
  util::Expected<void, CommandError> json(const util::JsonValue& value) const;
  // Prints a record that has a write_json(JsonWriter&, const T&) form, the same way.
  template <class T>
  util::Expected<void, CommandError> json(const T& record) const {
    util::JsonWriter writer;
    write_json(writer, record);
    return print_json_document(writer);
  }
  // Prints the document built by the writer; a failed document prints nothing.
  util::Expected<void, CommandError> print_json_document(util::JsonWriter& writer) const;

  // Reports a failed command on standard error: compact JSON in JSON mode, else a failure line.
  void error(std::string_view message, bool usage) const;
  // "  ✗ message" on standard error.
  void failure(std::string_view message) const;
  // "  ✓ message" and its details on standard output.
  void success(std::string_view message, std::span<const SuccessDetail> details = {}) const;
  // "  ! message" on standard error.
  void warning(std::string_view message) const;
  // A blank line and a bold title with an optional dim note on standard output.
  void section(std::string_view title, std::string_view note = {}) const;
  // One plain line on standard output (a line break is added).
  void line(std::string_view text) const;
  // Raw text on standard output, printed as given.
  void text(std::string_view text) const;
  // Raw text on standard error, printed as given.
  void error_text(std::string_view text) const;

  // The findings table on standard output; returns the counts per severity.
  FindingCounts lint_table(std::span<const model::Diagnostic> diagnostics,
                           const std::filesystem::path& repo_root) const;
  // The one-line summary under the findings table.
  void lint_summary(std::size_t errors, std::size_t warnings, std::size_t checked) const;

 private:
  bool json_;
  bool stdout_styled_;
  bool stderr_styled_;
  std::optional<std::size_t> terminal_width_;
};

// The findings table as lines (no indentation, no line breaks), for printing and for tests.
std::vector<std::string> render_lint_table(std::span<const model::Diagnostic> diagnostics,
                                           const std::filesystem::path& repo_root, bool styled,
                                           std::optional<std::size_t> max_width,
                                           FindingCounts& counts);

}  // namespace vell::cli

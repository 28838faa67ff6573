#pragma once
// The streams of one run and their styles: JSON documents, error reports and the styled status
// lines. Renderers of larger records (the findings table, say) are functions that take it.
// Whether styles are emitted is decided once per process, from standard output, and holds for
// standard error too, so that every run in one interpreter agrees. Text printed on a terminal
// shows control characters as `\u{1b}` (terminal_text); JSON documents are printed as made.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/command_error.hpp"
#include "cli/output/lines.hpp"
#include "util/expected.hpp"
#include "util/json_value.hpp"
#include "util/json_writer.hpp"

namespace vell::cli {

class Output {
 public:
  // `terminal_width` is set only when standard output is a terminal.
  Output(bool json, bool styled, std::optional<std::size_t> terminal_width);

  // The output of one run: the process's style decision and standard output's width now.
  static Output for_run(bool json);

  // Has the messages (errors, failures and warnings) name the root, which the run works on as
  // `root`, as the command line gave it: `given`.
  void show_root_as_given(const std::filesystem::path& root, const std::filesystem::path& given);

  bool json_mode() const { return json_; }
  // Whether both streams carry styles.
  bool styled() const { return styled_; }
  // Standard output's width in columns when it is a terminal.
  std::optional<std::size_t> terminal_width() const { return terminal_width_; }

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
  // The size of the parts in which a long output is printed: few writes, little memory.
  static constexpr std::size_t kPartBytes = std::size_t{64} << 10;

  // Prints what the writer holds once it has reached `at_least` bytes, so that a long document
  // is printed as it is made; only for a document that cannot fail, as a failure found later
  // would leave a part printed. print_json_document prints the rest.
  void print_json_part(util::JsonWriter& writer, std::size_t at_least = kPartBytes) const;

  // Reports a failed command on standard error: compact JSON in JSON mode, else a failure line.
  void error(std::string_view message, bool usage) const;
  // "  ✗ message" on standard error.
  void failure(std::string_view message) const;
  // "  ✓ message" and its details on standard output.
  void success(std::string_view message, std::span<const SuccessDetail> details = {}) const;
  // The same for `count` details made one at a time by `detail(i)` and printed in chunks as
  // they are made, so that a long list is never held whole, neither as details nor as text.
  void success_each(std::string_view message, std::size_t count,
                    const std::function<SuccessDetail(std::size_t)>& detail) const;
  // A warning on standard error: compact JSON in JSON mode, else "  ! message".
  void warning(std::string_view message) const;
  // A blank line and a bold title with an optional dim note on standard output.
  void section(std::string_view title, std::string_view note = {}) const;
  // One plain line on standard output (a line break is added).
  void line(std::string_view text) const;
  // Raw text on standard output, printed as given.
  void text(std::string_view text) const;
  // Raw text on standard error, printed as given.
  void error_text(std::string_view text) const;

 private:
  // The message as shown: the root as given where it names the root.
  std::string shown(std::string_view message) const;

  bool json_;
  bool styled_;
  std::optional<std::size_t> terminal_width_;
  std::string root_;  // empty: messages are shown as they are
  std::string given_root_;
};

// The style decision of this process, made on first use from standard output's environment.
bool process_styled();

}  // namespace vell::cli

/*
 * Carries the output decisions of one run and sends finished text or JSON to standard output or
 * standard error. `for_run` fixes the mode, style and width; `show_root_as_given` has to come
 * before the first message that should name the root as given. Errors, failures and warnings pass
 * through `shown`, while success lines, sections and raw text do not. JSON mode changes only
 * errors and warnings here, so callers choose between text and documents for the rest.
 */
#include "cli/output/output.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include "cli/output/shown_path.hpp"
#include "cli/output/stream.hpp"
#include "cli/output/style.hpp"

namespace vell::cli {
namespace {

// A width of zero is treated as unknown, so a caller gets either a positive number of columns or
// none.
std::optional<std::size_t> terminal_columns(int fd) {
  if (::isatty(fd) != 1) return std::nullopt;
  struct winsize size {};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
  return static_cast<std::size_t>(size.ws_col);
}

}  // namespace

bool process_styled() {
  // The static is set on the first call, so later changes to the environment have no effect.
  static const bool styled = colour_enabled(colour_environment_of(1));
  return styled;
}

Output::Output(bool json, bool styled, std::optional<std::size_t> terminal_width)
    : json_(json), styled_(styled), terminal_width_(terminal_width) {}

Output Output::for_run(bool json) { return Output(json, process_styled(), terminal_columns(1)); }

void Output::show_root_as_given(const std::filesystem::path& root,
                                const std::filesystem::path& given) {
  root_ = root.native();
  given_root_ = given.native();
}

std::string Output::shown(std::string_view message) const {
  return with_root_as_given(message, root_, given_root_);
}

util::Expected<void, CommandError> Output::json(const util::JsonValue& value) const {
  util::JsonWriter writer;
  writer.value(value);
  return print_json_document(writer);
}

util::Expected<void, CommandError> Output::print_json_document(util::JsonWriter& writer) const {
  // The document is finished before anything is printed, so a failure becomes the command's error
  // with no output from this call.
  auto document = writer.finish();
  if (!document) return util::unexpected(CommandError::error(document.error()));
  document->push_back('\n');
  print_json(Stream::kStdout, *document);
  return {};
}

void Output::print_json_part(util::JsonWriter& writer, std::size_t at_least) const {
  // Taking the written text empties the writer's buffer, so no byte is printed twice and memory
  // stays bounded.
  if (writer.written_size() >= at_least) print_json(Stream::kStdout, writer.take_written());
}

void Output::error(std::string_view message, bool usage) const {
  if (json_) {
    print_json(Stream::kStderr, format_json_error(shown(message), usage));
  } else {
    // The message goes on unchanged because `failure` applies `shown` itself.
    failure(message);
  }
}

void Output::failure(std::string_view message) const {
  print(Stream::kStderr, format_failure(shown(message), styled_));
}

void Output::success(std::string_view message, std::span<const SuccessDetail> details) const {
  print(Stream::kStdout, format_success(message, details, styled_));
}

void Output::success_each(std::string_view message, std::size_t count,
                          const std::function<SuccessDetail(std::size_t)>& detail) const {
  std::string chunk = format_success_head(message, styled_);
  for (std::size_t i = 0; i < count; ++i) {
    append_success_detail(chunk, detail(i), styled_);
    // The size is checked after each detail, so a chunk can exceed `kPartBytes` by part of one
    // detail. With a count of zero, the head alone is printed below.
    if (chunk.size() >= kPartBytes) {
      print(Stream::kStdout, chunk);
      chunk.clear();
    }
  }
  print(Stream::kStdout, chunk);
}

void Output::warning(std::string_view message) const {
  // The root is replaced before JSON quoting, while the path still has its plain spelling.
  const std::string text = shown(message);
  print(Stream::kStderr, json_ ? format_json_warning(text) : format_warning(text, styled_));
}

void Output::section(std::string_view title, std::string_view note) const {
  print(Stream::kStdout, format_section(title, note, styled_));
}

void Output::line(std::string_view text) const { print(Stream::kStdout, std::string(text) + "\n"); }

void Output::text(std::string_view text) const { print(Stream::kStdout, text); }

void Output::error_text(std::string_view text) const { print(Stream::kStderr, text); }

}  // namespace vell::cli

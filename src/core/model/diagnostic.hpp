#pragma once
// One finding about a repository: which rule it breaks, how severe that is, what it says,
// which item it concerns and where. Findings are values collected by the checks, never
// failures.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/model/entity_ref.hpp"
#include "util/expected.hpp"
#include "util/json_writer.hpp"
#include "util/name_table.hpp"

namespace vell::model {

/// How serious a finding is; always taken from the rule table.
enum class Severity { kError, kWarning };

/// The words used in JSON and text output.
inline constexpr util::NameEntry<Severity> kSeverityNames[] = {{"error", Severity::kError},
                                                               {"warning", Severity::kWarning}};
static_assert(util::names_every_member(kSeverityNames, 2));

/// "error" or "warning".
constexpr std::string_view severity_name(Severity severity) {
  return util::name_of(kSeverityNames, severity);
}

/// A place in a file: line and column are both present or both absent.
struct Location {
  std::filesystem::path path;
  std::optional<std::size_t> line;
  std::optional<std::size_t> column;  // 1-based, counted in characters

  bool operator==(const Location&) const = default;
};

/// Diagnostic::make was handed a code that is not in the rule table (a programming error).
struct UnknownRuleCode {
  std::string code;

  /// "unknown rule code {code}".
  std::string message() const;
};

class Diagnostic {
 public:
  /// A finding for a rule code with that rule's severity, or an error when no rule has the code.
  static util::Expected<Diagnostic, UnknownRuleCode> make(std::string_view code,
                                                          std::string message);

  /// Places the finding at a line and column of a file, replacing any location.
  Diagnostic& at(const std::filesystem::path& path, std::size_t line, std::size_t column) &;
  Diagnostic at(const std::filesystem::path& path, std::size_t line, std::size_t column) &&;
  /// Places the finding in a file without line and column, replacing any location.
  Diagnostic& file(const std::filesystem::path& path) &;
  Diagnostic file(const std::filesystem::path& path) &&;
  /// Sets the item the finding concerns, replacing any subject.
  Diagnostic& subject(EntityRef ref) &;
  Diagnostic subject(EntityRef ref) &&;
  /// Sets the dotted TOML key path used later to find the line; `path` must outlive the record.
  Diagnostic& field(std::string_view path) &;
  Diagnostic field(std::string_view path) &&;

  Severity severity() const { return severity_; }
  /// The rule code; refers to the rule table's static text.
  std::string_view code() const { return code_; }
  const std::string& message() const { return *message_; }
  const std::optional<EntityRef>& subject() const { return subject_; }
  const std::optional<Location>& location() const { return location_; }
  const std::optional<std::string_view>& field() const { return field_; }

  /// Equal when all parts are, the message compared by its text.
  bool operator==(const Diagnostic& other) const;

 private:
  Diagnostic(Severity severity, std::string_view code, std::string message)
      : severity_(severity),
        code_(code),
        message_(std::make_shared<const std::string>(std::move(message))) {}

  Severity severity_;
  std::string_view code_;
  // Copies share the text: a cycle of n requirements gives n findings that all carry the
  // n-member list, which must cost one text, not n.
  std::shared_ptr<const std::string> message_;
  std::optional<EntityRef> subject_;
  std::optional<Location> location_;
  std::optional<std::string_view> field_;
};

/// A 1-based line and column (in characters).
struct LineCol {
  std::size_t line = 1;
  std::size_t column = 1;

  bool operator==(const LineCol&) const = default;
};

namespace diagnostic {

/// Line and column of byte `offset` in `text`; offsets past the end give the end's position,
/// and an offset inside a multi-byte character gives that character's column.
LineCol line_col(std::string_view text, std::size_t offset);

}  // namespace diagnostic

/// Writes a location as {path, line, column}; a path that is not UTF-8 fails the document.
void write_json(util::JsonWriter& out, const Location& location);

/// Writes a finding as {severity, code, message, subject, location}; the field path is omitted.
void write_json(util::JsonWriter& out, const Diagnostic& diagnostic);
/// The same with the message given already quoted and escaped (`util::append_json_string`),
/// for a long message that many findings share.
void write_json(util::JsonWriter& out, const Diagnostic& diagnostic,
                std::string_view quoted_message);

}  // namespace vell::model

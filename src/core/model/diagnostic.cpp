/*
 * Builds findings, places them in files and writes them as JSON. A finding can only be made
 * through `make`, which takes the severity from the rule table; the setters then add subject,
 * location and field in any order. `line_col` turns a byte offset into the line and column that
 * `at` expects.
 */
#include "core/model/diagnostic.hpp"

#include <algorithm>

#include "core/model/rules.hpp"

namespace vell::model {

namespace {

// True for bytes of the form 10xxxxxx. In "é", stored as C3 A9, A9 masks to 80 and matches, while
// the lead byte C3 masks to C0 and does not.
bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A UTF-8 character has at most three continuation bytes.
constexpr std::size_t kMaxContinuationBytes = 3;

}  // namespace

std::string UnknownRuleCode::message() const { return "unknown rule code " + code; }

util::Expected<Diagnostic, UnknownRuleCode> Diagnostic::make(std::string_view code,
                                                             std::string message) {
  const Rule* rule = rules::rule(code);
  if (rule == nullptr) return util::unexpected(UnknownRuleCode{std::string(code)});
  // Keep the table's own text so the record never points into the caller's storage.
  return Diagnostic(rule->severity, rule->code, std::move(message));
}

// Findings made separately hold different message pointers, so the texts are compared, not the
// pointers. A moved-from finding has no text left and must not be compared.
bool Diagnostic::operator==(const Diagnostic& other) const {
  return severity_ == other.severity_ && code_ == other.code_ && *message_ == *other.message_ &&
         subject_ == other.subject_ && location_ == other.location_ && field_ == other.field_;
}

Diagnostic& Diagnostic::at(const std::filesystem::path& path, std::size_t line,
                           std::size_t column) & {
  location_ = Location{path, line, column};
  return *this;
}

Diagnostic Diagnostic::at(const std::filesystem::path& path, std::size_t line,
                          std::size_t column) && {
  // `*this` is an lvalue here even in the && overload, so this calls the & version and does not
  // recurse. Returning by value lets a chain that starts from a temporary outlive it.
  return std::move(at(path, line, column));
}

Diagnostic& Diagnostic::file(const std::filesystem::path& path) & {
  location_ = Location{path, std::nullopt, std::nullopt};
  return *this;
}

Diagnostic Diagnostic::file(const std::filesystem::path& path) && { return std::move(file(path)); }

Diagnostic& Diagnostic::subject(EntityRef ref) & {
  subject_ = std::move(ref);
  return *this;
}

Diagnostic Diagnostic::subject(EntityRef ref) && { return std::move(subject(std::move(ref))); }

Diagnostic& Diagnostic::field(std::string_view path) & {
  field_ = path;
  return *this;
}

Diagnostic Diagnostic::field(std::string_view path) && { return std::move(field(path)); }

namespace diagnostic {

LineCol line_col(std::string_view text, std::size_t offset) {
  std::size_t end = std::min(offset, text.size());
  // No caller points inside a character, but if one does, report the character's own column
  // rather than the one after it. A line feed is never a continuation byte, so the line
  // cannot change.
  for (std::size_t steps = 0; steps < kMaxContinuationBytes && end > 0 && end < text.size() &&
                              is_continuation_byte(text[end]);
       ++steps) {
    --end;
  }
  const std::string_view before = text.substr(0, end);
  const std::size_t line =
      static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
  const std::size_t last_feed = before.rfind('\n');
  // Without a line feed before the offset, the line starts at the beginning of the text.
  const std::size_t line_start = last_feed == std::string_view::npos ? 0 : last_feed + 1;
  const std::string_view in_line = before.substr(line_start);
  // Counting the bytes that are not continuation bytes counts each character once, by its lead
  // byte.
  const std::size_t characters = static_cast<std::size_t>(std::count_if(
      in_line.begin(), in_line.end(), [](char c) { return !is_continuation_byte(c); }));
  return LineCol{line, characters + 1};
}

}  // namespace diagnostic

void write_json(util::JsonWriter& out, const Location& location) {
  out.begin_object();
  out.key("path");
  out.path(location.path.native());
  out.key("line");
  // A location without a line still writes the key, as null, so the object has the same keys in
  // every case.
  if (location.line) {
    out.integer(*location.line);
  } else {
    out.null();
  }
  out.key("column");
  if (location.column) {
    out.integer(*location.column);
  } else {
    out.null();
  }
  out.end_object();
}

namespace {

// Shared by both overloads below so that their key order cannot drift apart. `write_message` runs
// right after the "message" key and must write exactly one value.
template <class WriteMessage>
void write_diagnostic(util::JsonWriter& out, const Diagnostic& diagnostic,
                      const WriteMessage& write_message) {
  out.begin_object();
  out.entry("severity", severity_name(diagnostic.severity()));
  out.entry("code", diagnostic.code());
  out.key("message");
  write_message();
  out.key("subject");
  if (diagnostic.subject()) {
    write_json(out, *diagnostic.subject());
  } else {
    out.null();
  }
  out.key("location");
  if (diagnostic.location()) {
    write_json(out, *diagnostic.location());
  } else {
    out.null();
  }
  out.end_object();
}

}  // namespace

void write_json(util::JsonWriter& out, const Diagnostic& diagnostic) {
  write_diagnostic(out, diagnostic, [&] { out.string(diagnostic.message()); });
}

void write_json(util::JsonWriter& out, const Diagnostic& diagnostic,
                std::string_view quoted_message) {
  // The finding's own message is not consulted here, so the caller must pass the quoted form of
  // that same text.
  write_diagnostic(out, diagnostic, [&] { out.quoted_string(quoted_message); });
}

}  // namespace vell::model

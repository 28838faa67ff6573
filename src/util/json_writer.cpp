/*
 * Builds JSON text by appending to one string while a stack of open containers decides commas and
 * indentation. Each value passes through before_value() exactly once before its text is appended,
 * and key() does the same work for object entries, leaving a flag that the next value consumes.
 * Misuse does not stop the writer: the first failure is recorded, later calls may still append,
 * and finish() returns the message in place of the text.
 */
#include "util/json_writer.hpp"

#include <cmath>

#include "util/float_text.hpp"
#include "util/utf8.hpp"

namespace vell::util {
namespace {

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        // The cast matters where char is signed: bytes of 0x80 and above would be negative there
        // and be taken for control characters, instead of passing through as UTF-8.
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out.push_back(kHex[(c >> 4) & 0x0F]);
          out.push_back(kHex[c & 0x0F]);
        } else {
          out.push_back(c);
        }
    }
  }
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  if (is_valid_utf8(text)) {
    append_escaped(out, text);
  } else {
    append_escaped(out, utf8_lossy(text));
  }
  out.push_back('"');
}

JsonWriter::JsonWriter(JsonStyle style, int indent_level)
    : style_(style), base_indent_(indent_level < 0 ? 0 : indent_level) {}

void JsonWriter::newline_and_indent(std::size_t depth) {
  if (style_ == JsonStyle::kCompact) return;
  out_.push_back('\n');
  // With a base indent of 1 and a depth of 2, the line starts with 6 spaces.
  out_.append((static_cast<std::size_t>(base_indent_) + depth) * 2, ' ');
}

// Places a value: directly after its key, as the sole top-level value, or as an array element with
// its comma and line break.
void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) {
    if (!out_.empty()) fail("JSON writer misuse: more than one top-level value");
    return;
  }
  Level& level = levels_.back();
  if (level.is_object) {
    fail("JSON writer misuse: object value without a key");
  }
  // The comma is written ahead of an element, so none is left trailing when the array closes.
  if (!level.empty) out_.push_back(',');
  level.empty = false;
  newline_and_indent(levels_.size());
}

void JsonWriter::begin_object() {
  before_value();
  out_.push_back('{');
  levels_.push_back(Level{true, true});
}

void JsonWriter::begin_array() {
  before_value();
  out_.push_back('[');
  levels_.push_back(Level{false, true});
}

void JsonWriter::key(std::string_view name) {
  if (levels_.empty() || !levels_.back().is_object || after_key_) {
    fail("JSON writer misuse: key outside an object");
    return;
  }
  Level& level = levels_.back();
  if (!level.empty) out_.push_back(',');
  level.empty = false;
  newline_and_indent(levels_.size());
  append_json_string(out_, name);
  out_ += style_ == JsonStyle::kPretty ? ": " : ":";
  // The value that follows stays on this line and gets no comma of its own; until it comes,
  // another key or the end of the object is refused.
  after_key_ = true;
}

void JsonWriter::end_object() {
  if (levels_.empty() || !levels_.back().is_object || after_key_) {
    fail("JSON writer misuse: unbalanced end of object");
    return;
  }
  const bool empty = levels_.back().empty;
  levels_.pop_back();
  // The level is popped first, so the brace lines up with the line that opened the object; an
  // empty one stays "{}".
  if (!empty) newline_and_indent(levels_.size());
  out_.push_back('}');
}

void JsonWriter::end_array() {
  // No pending key needs checking here: a key is only accepted with an object innermost, and
  // opening an array consumes it.
  if (levels_.empty() || levels_.back().is_object) {
    fail("JSON writer misuse: unbalanced end of array");
    return;
  }
  const bool empty = levels_.back().empty;
  levels_.pop_back();
  if (!empty) newline_and_indent(levels_.size());
  out_.push_back(']');
}

void JsonWriter::strings(const std::vector<std::string>& texts) {
  begin_array();
  for (const std::string& text : texts) string(text);
  end_array();
}

void JsonWriter::string(std::string_view text) {
  before_value();
  append_json_string(out_, text);
}

// Appended unchecked, so the caller must pass a complete JSON string with its quotes.
void JsonWriter::quoted_string(std::string_view json_string) {
  before_value();
  out_ += json_string;
}

void JsonWriter::path(std::string_view raw_bytes) {
  // The text is still written, lossily, but finish() then reports the failure.
  if (!is_valid_utf8(raw_bytes)) fail("path contains invalid UTF-8 characters");
  string(raw_bytes);
}

void JsonWriter::write_signed(std::int64_t value) {
  before_value();
  out_ += std::to_string(value);
}

void JsonWriter::write_unsigned(std::uint64_t value) {
  before_value();
  out_ += std::to_string(value);
}

void JsonWriter::floating(double value) {
  const std::optional<std::string> text = float_to_json(value);
  if (!text) {
    // null() makes its own before_value() call, so calling it earlier here would place two values.
    null();
    return;
  }
  before_value();
  out_ += *text;
}

void JsonWriter::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void JsonWriter::null() {
  before_value();
  out_ += "null";
}

void JsonWriter::entry(std::string_view name, std::string_view text) {
  key(name);
  string(text);
}

void JsonWriter::value(const JsonValue& value) {
  switch (value.kind()) {
    case JsonValue::Kind::kNull:
      null();
      break;
    case JsonValue::Kind::kBool:
      boolean(value.as_bool());
      break;
    case JsonValue::Kind::kInt:
      integer(value.as_int());
      break;
    case JsonValue::Kind::kUint:
      integer(value.as_uint());
      break;
    case JsonValue::Kind::kDouble:
      floating(value.as_double());
      break;
    case JsonValue::Kind::kString:
      string(value.as_string());
      break;
    case JsonValue::Kind::kArray:
      begin_array();
      // Nested containers recurse, so stack use grows with the depth of the value.
      for (const JsonValue& element : value.as_array()) this->value(element);
      end_array();
      break;
    case JsonValue::Kind::kObject:
      begin_object();
      for (const auto& [name, entry_value] : value.as_object()) {
        key(name);
        this->value(entry_value);
      }
      end_object();
      break;
  }
}

void JsonWriter::fail(std::string message) {
  if (!error_) error_ = std::move(message);
}

Expected<std::string, std::string> JsonWriter::finish() {
  // A container left open, or a key without its value, turns into a failure here unless an earlier
  // one is already recorded.
  if (!levels_.empty() || after_key_) fail("JSON writer misuse: document not closed");
  if (error_) return unexpected(*error_);
  return out_;
}

std::string to_json_text(const JsonValue& value, JsonStyle style, int indent_level) {
  JsonWriter writer(style, indent_level);
  writer.value(value);
  // A generic value holds only well-formed parts, so the writer cannot fail here.
  auto text = writer.finish();
  return text ? std::move(*text) : std::string();
}

}  // namespace vell::util

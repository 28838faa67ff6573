#pragma once
// Streaming JSON writer with the project's fixed layout: pretty (two spaces per
// level, "{}" and "[]" when empty) or compact (one line, "," and ":").

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/expected.hpp"
#include "util/json_value.hpp"

namespace vell::util {

enum class JsonStyle { kPretty, kCompact };

class JsonWriter {
 public:
  // Starts a document; in pretty style nested lines are indented from `indent_level`,
  // so the output can be embedded as a value at that depth of another document.
  explicit JsonWriter(JsonStyle style = JsonStyle::kPretty, int indent_level = 0);

  // Opens an object (as a value).
  void begin_object();
  // Closes the innermost object.
  void end_object();
  // Writes the key of the next object entry.
  void key(std::string_view name);
  // Opens an array (as a value).
  void begin_array();
  // Closes the innermost array.
  void end_array();
  // An array of strings (as a value).
  void strings(const std::vector<std::string>& texts);

  // Writes a string value; invalid UTF-8 is written lossily (U+FFFD).
  void string(std::string_view text);
  // Writes a string value already quoted and escaped by append_json_string, so that a long text
  // written into many documents is escaped once.
  void quoted_string(std::string_view json_string);
  // Writes a file path given as raw bytes; invalid UTF-8 fails the whole document.
  void path(std::string_view raw_bytes);
  // Writes a signed or unsigned integer value.
  template <std::integral T>
  requires(!std::same_as<T, bool>) void integer(T value) {
    if constexpr (std::is_signed_v<T>) {
      write_signed(static_cast<std::int64_t>(value));
    } else {
      write_unsigned(static_cast<std::uint64_t>(value));
    }
  }
  // Writes a float value; null when not finite.
  void floating(double value);
  // Writes true or false.
  void boolean(bool value);
  // Writes null.
  void null();
  // Writes a generic value with the same layout.
  void value(const JsonValue& value);

  // Writes a key and then a string value (shorthand for objects of texts).
  void entry(std::string_view name, std::string_view text);

  // Marks the document as failed; only the first message is kept.
  void fail(std::string message);
  // True once a failure was recorded.
  bool failed() const { return error_.has_value(); }
  // The number of bytes written and not yet taken.
  std::size_t written_size() const { return out_.size(); }
  // Hands over the text written so far and forgets it, so that a long document can be printed
  // as it is made; finish() then returns only the rest. Only for a document that cannot fail.
  std::string take_written() { return std::exchange(out_, std::string()); }
  // Returns the document text (no trailing newline) or the first failure message.
  Expected<std::string, std::string> finish();

 private:
  struct Level {
    bool is_object = false;
    bool empty = true;
  };
  void before_value();
  void newline_and_indent(std::size_t depth);
  void write_signed(std::int64_t value);
  void write_unsigned(std::uint64_t value);
  void write_quoted(std::string_view text);

  JsonStyle style_;
  int base_indent_;
  std::string out_;
  std::vector<Level> levels_;
  bool after_key_ = false;
  std::optional<std::string> error_;
};

// Returns `value` as a JSON document in the given style (no trailing newline).
std::string to_json_text(const JsonValue& value, JsonStyle style = JsonStyle::kPretty,
                         int indent_level = 0);

// Appends `text` as a quoted, escaped JSON string (lossy for invalid UTF-8).
void append_json_string(std::string& out, std::string_view text);

}  // namespace vell::util

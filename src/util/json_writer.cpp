#include "util/json_writer.hpp"

namespace vell::util {
JsonWriter::JsonWriter(JsonStyle style, int indent_level)
    : style_(style), base_indent_(indent_level) {}
void JsonWriter::begin_object() {}
void JsonWriter::end_object() {}
void JsonWriter::key(std::string_view) {}
void JsonWriter::begin_array() {}
void JsonWriter::end_array() {}
void JsonWriter::string(std::string_view) {}
void JsonWriter::path(std::string_view) {}
void JsonWriter::floating(double) {}
void JsonWriter::boolean(bool) {}
void JsonWriter::null() {}
void JsonWriter::value(const JsonValue&) {}
void JsonWriter::entry(std::string_view, std::string_view) {}
void JsonWriter::fail(std::string message) {
  if (!error_) error_ = std::move(message);
}
Expected<std::string, std::string> JsonWriter::finish() { return out_; }
void JsonWriter::write_signed(std::int64_t) {}
void JsonWriter::write_unsigned(std::uint64_t) {}
std::string to_json_text(const JsonValue&, JsonStyle, int) { return {}; }
void append_json_string(std::string&, std::string_view) {}
}  // namespace vell::util

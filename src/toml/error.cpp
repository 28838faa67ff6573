#include "toml/error.hpp"

#include <algorithm>

namespace vell::toml {
namespace {

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Characters in `bytes`: every byte that does not continue a UTF-8 sequence
// starts one, so malformed text still counts sensibly.
std::size_t count_characters(std::string_view bytes) {
  return static_cast<std::size_t>(
      std::count_if(bytes.begin(), bytes.end(), [](char c) { return !is_continuation_byte(c); }));
}

struct Line {
  std::size_t number = 1;
  std::size_t begin = 0;   // first byte of the line
  std::size_t end = 0;     // its line feed or the end of the text
  std::size_t column = 1;  // of the located offset, in characters
};

// The line holding `offset`: 1 plus the line feeds before it, so an offset just past a final
// line feed is on the empty line after it. An offset beyond the end lies on the last line, one
// column per byte beyond it.
Line line_at(std::string_view text, std::size_t offset) {
  Line line;
  const std::size_t anchor = std::min(offset, text.size());
  const std::string_view before = text.substr(0, anchor);
  line.number = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t previous = before.rfind('\n');
  line.begin = previous == std::string_view::npos ? 0 : previous + 1;
  const std::size_t next = text.find('\n', anchor);
  line.end = next == std::string_view::npos ? text.size() : next;
  line.column = 1 + count_characters(before.substr(line.begin)) + (offset - anchor);
  return line;
}

}  // namespace

Position locate(std::string_view text, std::size_t offset) {
  const Line line = line_at(text, offset);
  return Position{line.number, line.column};
}

Error Error::at(std::string message) {
  Error error;
  error.message = std::move(message);
  return error;
}

Error Error::at(std::string message, Span span, std::string_view source) {
  Error error;
  error.message = std::move(message);
  error.span = span;
  error.source = std::string(source);
  return error;
}

std::string Error::render() const {
  if (!source || !span) {
    std::string out = message + "\n";
    if (!key_path.empty()) {
      out += "in `";
      for (std::size_t i = 0; i < key_path.size(); ++i) {
        if (i != 0) out += '.';
        out += key_path[i];
      }
      out += "`\n";
    }
    return out;
  }
  const std::string_view text = *source;
  const Line line = line_at(text, span->begin);
  const Position position{line.number, line.column};
  std::string_view line_text = text.substr(line.begin, line.end - line.begin);
  if (!line_text.empty() && line_text.back() == '\r') line_text.remove_suffix(1);

  std::size_t carets = 1;
  if (span->begin < line.begin + line_text.size()) {
    const std::size_t stop = std::min(span->end, line.begin + line_text.size());
    if (stop > span->begin) {
      carets =
          std::max<std::size_t>(1, count_characters(text.substr(span->begin, stop - span->begin)));
    }
  }

  const std::string number = std::to_string(position.line);
  const std::string gutter(number.size() + 1, ' ');
  std::string out =
      "TOML parse error at line " + number + ", column " + std::to_string(position.column) + "\n";
  out += gutter + "|\n";
  out += number + " | ";
  out += line_text;
  out += "\n";
  out += gutter + "|" + std::string(position.column, ' ') + std::string(carets, '^') + "\n";
  out += message + "\n";
  return out;
}

}  // namespace vell::toml

#pragma once
// Reading position over the document text, shared by the lexers and the
// parser. The first failure wins; later ones are ignored.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "toml/span.hpp"

namespace vell::toml::detail {

struct Failure {
  std::string message;
  Span span;
};

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  /// The whole text.
  std::string_view text() const { return text_; }
  /// Current byte offset.
  std::size_t pos() const { return pos_; }
  /// True when every byte was consumed.
  bool at_end() const { return pos_ >= text_.size(); }
  /// The byte `ahead` positions on, or '\0' past the end (check at_end where NUL matters).
  char peek(std::size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  /// True when the remaining text starts with `prefix`.
  bool starts_with(std::string_view prefix) const { return text_.substr(pos_).starts_with(prefix); }
  /// Moves forward by `n` bytes.
  void advance(std::size_t n = 1) { pos_ += n; }
  /// Consumes a line break (LF or CRLF) at the current byte; false when there is none.
  bool take_newline() {
    if (at_end()) return false;
    if (peek() == '\n') {
      advance();
      return true;
    }
    if (peek() == '\r' && peek(1) == '\n') {
      advance(2);
      return true;
    }
    return false;
  }

  /// Records a failure at `span` (unless one is recorded already); returns false.
  bool fail(std::string message, Span span) {
    // Lexers may point one byte past a truncated construct; keep spans inside the text.
    span.end = std::min(span.end, text_.size());
    span.begin = std::min(span.begin, span.end);
    if (!failure_) failure_ = Failure{std::move(message), span};
    return false;
  }
  /// Records a failure at the current byte (an empty span at the end of the text).
  bool fail_here(std::string message) {
    return fail(std::move(message), Span{pos_, at_end() ? pos_ : pos_ + 1});
  }
  /// The recorded failure, if any.
  const std::optional<Failure>& failure() const { return failure_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::optional<Failure> failure_;
};

/// A byte that TOML forbids in comments and strings: controls other than tab, and DEL.
constexpr bool is_forbidden_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && byte != '\t') || byte == 0x7F;
}

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace vell::toml::detail

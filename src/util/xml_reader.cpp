#include "util/xml_reader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "util/byte_vector.hpp"
#include "util/utf8.hpp"

namespace vell::util {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kMinimumRead = 4;  // what a byte source may be asked for at least

// Byte classes, looked up instead of compared: the reader spends its time in these loops.
enum ByteClass : unsigned char {
  kForbiddenInName = 1,  // no name of any markup this reader accepts holds it
  kTagStop = 2,          // a quote, '<' or '>': what the scan for the end of a tag stops at
  kAttention = 4,        // an attribute value character that is not copied as it is
  kSpace = 8,            // white space between the parts of a tag
  kColon = 16,           // what ends the prefix of a name
};

constexpr std::array<unsigned char, 256> byte_classes() {
  std::array<unsigned char, 256> classes{};
  for (char c : {'<', '>', '"', '\'', '=', '&', '/'}) {
    classes[static_cast<unsigned char>(c)] |= kForbiddenInName;
  }
  for (char c : {'<', '>', '"', '\''}) classes[static_cast<unsigned char>(c)] |= kTagStop;
  for (char c : {'&', '\r', '\n', '\t'}) classes[static_cast<unsigned char>(c)] |= kAttention;
  for (char c : {' ', '\t', '\n', '\r'}) classes[static_cast<unsigned char>(c)] |= kSpace;
  classes[static_cast<unsigned char>(':')] |= kColon;
  return classes;
}

constexpr std::array<unsigned char, 256> kByteClasses = byte_classes();

bool has_class(char c, unsigned char byte_classes) {
  return (kByteClasses[static_cast<unsigned char>(c)] & byte_classes) != 0;
}

bool is_space(char c) { return has_class(c, kSpace); }

bool needs_attention(char c) { return has_class(c, kAttention); }

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// Whether any byte of `word` is below `limit` (at most 128; exact for the whole word).
constexpr bool word_has_byte_below(std::uint64_t word, unsigned char limit) {
  return ((word - kOnes * limit) & ~word & (kOnes << 7)) != 0;
}

// Whether any byte of `word` equals `c` (exact, no false positives for the whole word).
constexpr bool word_has_byte(std::uint64_t word, char c) {
  return word_has_byte_below(word ^ (kOnes * static_cast<unsigned char>(c)), 1);
}

// The first byte at or after `i` (before `end`) that needs attention in an attribute value;
// plain runs are skipped eight bytes at a time.
std::size_t next_attention(const char* data, std::size_t i, std::size_t end) {
  for (; i + sizeof(std::uint64_t) <= end; i += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, data + i, sizeof word);
    // Tab, line feed and carriage return are the only attention bytes below 14.
    if (word_has_byte(word, '&') || word_has_byte_below(word, 14)) {
      break;
    }
  }
  while (i < end && !needs_attention(data[i])) ++i;
  return i;
}

// The first byte at or after `i` (before `end`) that is `quote` or needs attention in an
// attribute value: for the common value, its end and the proof that it is its own text in
// one pass of a few vector steps.
std::size_t next_quote_or_attention(const char* data, std::size_t i, std::size_t end, char quote) {
  for (; i + sizeof(Bytes16) <= end; i += sizeof(Bytes16)) {
    const Bytes16 bytes = load_bytes16(data + i);
    const auto hits = (bytes == static_cast<unsigned char>(quote)) | (bytes == '&') |
                      (bytes == '\t') | (bytes == '\n') | (bytes == '\r');
    if (const auto hit = first_nonzero_byte(hits)) return i + *hit;
  }
  while (i < end && data[i] != quote && !needs_attention(data[i])) ++i;
  return i;
}

// Name comparison without a call of memcmp: names are short, and most pairs differ at once.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

bool is_valid_name(std::string_view name) {
  return !name.empty() && std::none_of(name.begin(), name.end(),
                                       [](char c) { return has_class(c, kForbiddenInName); });
}

std::size_t characters_in(std::string_view bytes) {
  return static_cast<std::size_t>(std::count_if(bytes.begin(), bytes.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::optional<char32_t> numeric_reference(std::string_view digits) {
  unsigned base = 10;
  if (!digits.empty() && digits.front() == 'x') {
    base = 16;
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  char32_t value = 0;
  for (char c : digits) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * base + digit;
    if (value > 0x10FFFF) return std::nullopt;
  }
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return value;
}

std::optional<char> predefined_entity(std::string_view name) {
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "amp") return '&';
  if (name == "apos") return '\'';
  if (name == "quot") return '"';
  return std::nullopt;
}

}  // namespace

std::string XmlError::text() const {
  if (input) return message;
  return fmt::format("{} at line {}, column {}", message, line, column);
}

XmlReader::XmlReader(ByteSource& source, std::size_t chunk_size) : source_(source) {
  buffer_.resize(std::max(chunk_size, 2 * kMinimumRead));
}

Expected<void, XmlError> XmlReader::fill() {
  if (pos_ > 0) {
    // Positions are kept only as line feeds and the characters after the last one, counted
    // sixteen bytes at a time: most bytes are never looked at twice.
    const std::string_view gone(buffer_.data(), pos_);
    const std::size_t line_feeds = count_byte(gone.data(), gone.size(), '\n');
    if (line_feeds > 0) {
      lines_before_ += line_feeds;
      columns_before_ = characters_in(gone.substr(gone.rfind('\n') + 1));
    } else {
      columns_before_ += characters_in(gone);
    }
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  // Growing only when the unfinished token fills the whole buffer keeps rescans of a token
  // to a number logarithmic in its size.
  if (buffer_.size() - end_ < kMinimumRead) buffer_.resize(buffer_.size() * 2);
  while (!at_end_ && buffer_.size() - end_ >= kMinimumRead) {
    auto got = source_.read(buffer_.data() + end_, buffer_.size() - end_);
    if (!got) {
      XmlError error;
      error.message = got.error().message;
      error.input = std::move(got).error();
      return unexpected(std::move(error));
    }
    if (*got == 0) {
      at_end_ = source_done_ = true;
    } else if (const void* nul = std::memchr(buffer_.data() + end_, '\0', *got)) {
      // No XML text holds a NUL byte; a writer that died leaves them as padding. The input
      // ends there for the parsing, and whatever meets that end names the NUL.
      end_ = static_cast<std::size_t>(static_cast<const char*>(nul) - buffer_.data());
      at_end_ = nul_ = true;
    } else {
      end_ += *got;
    }
  }
  return {};
}

Expected<bool, XmlError> XmlReader::read_until(std::size_t count) {
  while (end_ - pos_ < count) {
    if (at_end_) return false;
    if (auto filled = fill(); !filled) return unexpected(std::move(filled).error());
  }
  return true;
}

XmlError XmlReader::end_error(std::string message) const {
  return error_at(end_, nul_ ? std::string("unexpected NUL byte") : std::move(message));
}

XmlError XmlReader::error_at(std::size_t offset, std::string message) const {
  const std::string_view before(buffer_.data(), std::min(offset, end_));
  const std::size_t line_feeds =
      static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  XmlError error;
  error.message = std::move(message);
  error.line = lines_before_ + line_feeds + 1;
  error.column = line_feeds > 0 ? characters_in(before.substr(before.rfind('\n') + 1)) + 1
                                : columns_before_ + characters_in(before) + 1;
  return error;
}

Expected<XmlEvent, XmlError> XmlReader::next() {
  // Views of the last event point into the buffer, which the next fill moves: an event that
  // sets no name or attributes must not hand out those of an earlier one.
  text_ = {};
  name_ = {};
  local_name_ = {};
  attributes_.clear();
  attributes_pending_ = false;
  // The common case, markup or text under way in the buffer, without the checks below: they
  // would cost every event more than the event itself.
  if (started_ && inside_ == Inside::kMarkup && pos_ < end_) [[likely]] {
    if (buffer_[pos_] == '<') return read_markup();
    return read_text();
  }
  return next_slowly();
}

Expected<XmlEvent, XmlError> XmlReader::next_slowly() {
  if (!started_) {
    auto enough = ensure(kByteOrderMark.size());
    if (!enough) return unexpected(std::move(enough).error());
    if (std::string_view(buffer_.data() + pos_, end_ - pos_).starts_with(kByteOrderMark)) {
      pos_ += kByteOrderMark.size();
      columns_before_ = 0;
      lines_before_ = 0;
      // The mark is no character of the text: positions start after it.
      buffer_.erase(0, pos_);
      buffer_.resize(buffer_.size() + pos_);
      end_ -= pos_;
      pos_ = 0;
    }
    started_ = true;
  }
  if (inside_ != Inside::kMarkup) return read_section(inside_);

  auto available = ensure(1);
  if (!available) return unexpected(std::move(available).error());
  if (!*available) {
    // A document cut off inside an element, as a runner that crashed leaves it, holds no
    // complete record of what it was writing.
    if (nul_) return unexpected(end_error({}));
    if (!open_.empty()) {
      return unexpected(error_at(
          end_, fmt::format("unexpected end of input: `<{}>` is not closed", innermost())));
    }
    return XmlEvent::kEndOfInput;
  }
  if (buffer_[pos_] == '<') return read_markup();
  return read_text();
}

XmlEvent XmlReader::read_text() {
  const std::string_view rest(buffer_.data() + pos_, end_ - pos_);
  // Most text is the white space between two tags: its end is looked for among the next
  // sixteen bytes before the search that pays off only for longer runs.
  std::optional<std::size_t> near;
  if (rest.size() >= sizeof(Bytes16)) near = first_nonzero_byte(load_bytes16(rest.data()) == '<');
  const std::size_t length = near ? *near : std::min(rest.find('<'), rest.size());
  text_ = rest.substr(0, length);
  pos_ += length;
  return XmlEvent::kText;
}

Expected<XmlEvent, XmlError> XmlReader::read_section(Inside inside) {
  const std::string_view terminator = inside == Inside::kCData ? "]]>" : "-->";
  const XmlEvent event = inside == Inside::kCData ? XmlEvent::kCData : XmlEvent::kComment;
  inside_ = inside;
  while (true) {
    const std::string_view rest(buffer_.data() + pos_, end_ - pos_);
    const std::size_t found = rest.find(terminator);
    if (found != std::string_view::npos) {
      text_ = rest.substr(0, found);
      pos_ += found + terminator.size();
      inside_ = Inside::kMarkup;
      return event;
    }
    if (at_end_) {
      return unexpected(end_error(inside == Inside::kCData
                                      ? "unexpected end of input inside a CDATA section"
                                      : "unexpected end of input inside a comment"));
    }
    // Hand out what cannot belong to a terminator cut by the end of the buffer.
    if (rest.size() > terminator.size() - 1) {
      text_ = rest.substr(0, rest.size() - (terminator.size() - 1));
      pos_ += text_.size();
      return event;
    }
    if (auto filled = fill(); !filled) return unexpected(std::move(filled).error());
  }
}

Expected<XmlEvent, XmlError> XmlReader::read_markup() {
  if (end_ - pos_ < 2) [[unlikely]] {
    auto enough = ensure(2);
    if (!enough) return unexpected(std::move(enough).error());
    if (!*enough) {
      if (nul_) return unexpected(end_error({}));
      return unexpected(error_at(pos_, "unexpected end of input after `<`"));
    }
  }
  const char second = buffer_[pos_ + 1];
  if (second == '/') {
    if (const auto event = read_plain_end_tag()) return *event;
    return read_end_tag();
  }
  if (second == '?') return read_processing_instruction();
  if (second == '!') return read_declaration();
  if (const auto event = read_plain_tag()) return *event;
  return read_tag();
}

Expected<XmlEvent, XmlError> XmlReader::read_declaration() {
  // Captured output comes as CDATA: it is recognised first, by its third byte. The checks
  // below would find it too, with the same reads of the input.
  constexpr std::string_view kCDataOpening = "<![CDATA[";
  if (pos_ + 2 < end_ && buffer_[pos_ + 2] == '[') {
    auto enough_for_cdata = ensure(kCDataOpening.size());
    if (!enough_for_cdata) return unexpected(std::move(enough_for_cdata).error());
    if (*enough_for_cdata &&
        std::string_view(buffer_.data() + pos_, kCDataOpening.size()) == kCDataOpening) {
      pos_ += kCDataOpening.size();
      return read_section(Inside::kCData);
    }
  }
  auto starts_with = [&](std::string_view literal) -> Expected<bool, XmlError> {
    auto got = ensure(literal.size());
    if (!got) return unexpected(std::move(got).error());
    return *got && std::string_view(buffer_.data() + pos_, literal.size()) == literal;
  };
  for (const auto& [literal, inside] : {std::pair{std::string_view("<!--"), Inside::kComment},
                                        std::pair{kCDataOpening, Inside::kCData}}) {
    auto matches = starts_with(literal);
    if (!matches) return unexpected(std::move(matches).error());
    if (*matches) {
      pos_ += literal.size();
      return read_section(inside);
    }
  }
  auto doctype = starts_with("<!DOCTYPE");
  if (!doctype) return unexpected(std::move(doctype).error());
  if (*doctype) return read_doctype();
  return unexpected(error_at(pos_, "malformed markup declaration"));
}

// Flattened: the calls it makes for every attribute (storing it, scanning its value) would
// cost more than the work they do.
[[gnu::flatten]] std::optional<XmlEvent> XmlReader::read_plain_tag() {
  // The common tag, whole in the buffer and well formed, read in one pass with its
  // attributes. Anything else (a tag cut by the end of the buffer, any fault at all) is left
  // to read_tag's careful reading, which gives the same events and tells which fault came
  // first, leaving a fault in the attributes to the call that asks for them.
  const char* data = buffer_.data();
  auto skip_space = [&](std::size_t i) {
    while (i < end_ && is_space(data[i])) ++i;
    return i;
  };
  // Names run to white space or a character no name holds; which one ends them decides. The
  // first ':' on the way (into `local`, just after it) starts the local name.
  auto name_end = [&](std::size_t i, std::size_t& local) {
    local = i;
    bool prefixed = false;
    while (true) {
      while (i < end_ && !has_class(data[i], kSpace | kForbiddenInName | kColon)) ++i;
      if (i == end_ || data[i] != ':') return i;
      if (!prefixed) local = i + 1;
      prefixed = true;
      ++i;
    }
  };
  std::size_t local = 0;
  std::size_t i = name_end(pos_ + 1, local);
  if (i == end_ || i == pos_ + 1) return std::nullopt;
  if (!is_space(data[i]) && data[i] != '/' && data[i] != '>') return std::nullopt;
  const std::string_view name(data + pos_ + 1, i - pos_ - 1);
  const std::size_t name_local = local - pos_ - 1;
  attributes_.clear();
  while (true) {
    const std::size_t after_value = i;
    i = skip_space(i);
    if (i == end_) return std::nullopt;
    if (data[i] == '>') return finish_tag(name, name_local, i, false);
    if (data[i] == '/') {
      if (i + 1 < end_ && data[i + 1] == '>') return finish_tag(name, name_local, i + 1, true);
      return std::nullopt;
    }
    if (i == after_value) return std::nullopt;  // no white space before the attribute
    const std::size_t name_begin = i;
    i = name_end(i, local);
    if (i == end_ || i == name_begin || (!is_space(data[i]) && data[i] != '=')) {
      return std::nullopt;
    }
    const std::string_view attribute(data + name_begin, i - name_begin);
    const std::string_view attribute_local(data + local, i - local);
    i = skip_space(i);
    if (i == end_ || data[i] != '=') return std::nullopt;
    i = skip_space(i + 1);
    if (i == end_ || (data[i] != '"' && data[i] != '\'')) return std::nullopt;
    const char quote = data[i];
    const std::size_t value_begin = i + 1;
    for (const XmlAttribute& earlier : attributes_) {
      if (same_name(earlier.name, attribute)) return std::nullopt;
    }
    std::size_t value_end = next_quote_or_attention(data, value_begin, end_, quote);
    if (value_end == end_) return std::nullopt;
    if (data[value_end] == quote) {
      // Most values are their own text: they are handed out where they stand.
      attributes_.push_back(
          {attribute, std::string_view(data + value_begin, value_end - value_begin), attribute_local});
    } else {
      const void* closing = std::memchr(data + value_end, quote, end_ - value_end);
      if (closing == nullptr) return std::nullopt;
      value_end = static_cast<std::size_t>(static_cast<const char*>(closing) - data);
      auto value = attribute_value(value_begin, value_end);
      if (!value) return std::nullopt;
      attributes_.push_back({attribute, *value, attribute_local});
    }
    i = value_end + 1;
  }
}

XmlEvent XmlReader::finish_tag(std::string_view name, std::size_t local, std::size_t close,
                                bool empty) {
  name_ = name;
  local_name_ = name.substr(local);
  pos_ = close + 1;
  if (empty) return XmlEvent::kEmpty;
  open_.push_back({open_names_.size(), local});
  open_names_.append(name);
  return XmlEvent::kStart;
}

Expected<XmlEvent, XmlError> XmlReader::read_tag() {
  // Find the closing '>' outside quoted attribute values.
  std::size_t close = 0;
  while (true) {
    for (std::size_t i = pos_ + 1; i < end_; ++i) {
      const char c = buffer_[i];
      if (!has_class(c, kTagStop)) continue;
      if (c == '"' || c == '\'') {
        const void* closing = std::memchr(buffer_.data() + i + 1, c, end_ - i - 1);
        if (closing == nullptr) break;
        i = static_cast<std::size_t>(static_cast<const char*>(closing) - buffer_.data());
      } else if (c == '<') {
        return unexpected(error_at(i, "unexpected `<` inside a tag"));
      } else if (c == '>') {
        close = i;
        break;
      }
    }
    if (close != 0) break;
    if (at_end_) return unexpected(end_error("unexpected end of input inside a tag"));
    if (auto filled = fill(); !filled) return unexpected(std::move(filled).error());
  }

  const bool empty = buffer_[close - 1] == '/' && close - 1 > pos_;
  const std::size_t content_end = empty ? close - 1 : close;
  std::size_t name_end = pos_ + 1;
  while (name_end < content_end && !is_space(buffer_[name_end]) && buffer_[name_end] != '/') {
    ++name_end;
  }
  const std::string_view name(buffer_.data() + pos_ + 1, name_end - pos_ - 1);
  if (!is_valid_name(name)) return unexpected(error_at(pos_ + 1, "malformed element name"));
  attributes_.clear();
  // Read only when asked for, so that a fault in them fails only a caller that reads them.
  attributes_pending_ = true;
  pending_begin_ = name_end;
  pending_end_ = content_end;
  return finish_tag(name, static_cast<std::size_t>(xml_local_name(name).data() - name.data()),
                    close, empty);
}

Expected<std::span<const XmlAttribute>, XmlError> XmlReader::read_pending_attributes() {
  attributes_.clear();
  // Left pending on a fault, so that asking again gives the same fault.
  if (auto read = read_attributes(pending_begin_, pending_end_); !read) {
    return unexpected(std::move(read).error());
  }
  attributes_pending_ = false;
  return std::span<const XmlAttribute>(attributes_);
}

Expected<void, XmlError> XmlReader::read_attributes(std::size_t begin, std::size_t end) {
  std::size_t i = begin;
  auto skip_space = [&] {
    const std::size_t from = i;
    while (i < end && is_space(buffer_[i])) ++i;
    return i > from;
  };
  while (true) {
    const bool spaced = skip_space();
    if (i == end) return {};
    if (!spaced) return unexpected(error_at(i, "expected white space before an attribute"));
    const std::size_t name_begin = i;
    while (i < end && !is_space(buffer_[i]) && buffer_[i] != '=') ++i;
    const std::string_view name(buffer_.data() + name_begin, i - name_begin);
    if (!is_valid_name(name)) return unexpected(error_at(name_begin, "malformed attribute"));
    skip_space();
    if (i == end || buffer_[i] != '=') {
      return unexpected(error_at(name_begin, fmt::format("attribute `{}` has no value", name)));
    }
    ++i;
    skip_space();
    if (i == end || (buffer_[i] != '"' && buffer_[i] != '\'')) {
      return unexpected(error_at(i, fmt::format("value of attribute `{}` is not quoted", name)));
    }
    const char quote = buffer_[i];
    const std::size_t value_begin = i + 1;
    const std::size_t value_end = std::string_view(buffer_.data(), end).find(quote, value_begin);
    if (value_end == std::string_view::npos) {
      return unexpected(error_at(i, fmt::format("value of attribute `{}` is not closed", name)));
    }
    for (const XmlAttribute& earlier : attributes_) {
      if (earlier.name == name) {
        return unexpected(error_at(name_begin, fmt::format("duplicate attribute `{}`", name)));
      }
    }
    auto value = attribute_value(value_begin, value_end);
    if (!value) return unexpected(std::move(value).error());
    attributes_.push_back({name, *value, xml_local_name(name)});
    i = value_end + 1;
  }
}

Expected<std::string_view, XmlError> XmlReader::attribute_value(std::size_t begin,
                                                                std::size_t end) {
  std::size_t special = next_attention(buffer_.data(), begin, end);
  // Most values are their own text: they are handed out where they stand.
  if (special == end) return std::string_view(buffer_.data() + begin, end - begin);
  while (decoded_.size() <= attributes_.size()) decoded_.emplace_back();
  std::string& out = decoded_[attributes_.size()];
  out.clear();
  const std::string_view value(buffer_.data(), end);
  for (std::size_t i = begin; i < end; ++i) {
    // Copy the run up to the next character that needs attention in one go.
    if (i > begin) special = next_attention(buffer_.data(), i, end);
    out.append(value.substr(i, special - i));
    i = special;
    if (i == end) break;
    const char c = buffer_[i];
    switch (c) {
      case '\r':
        if (i + 1 < end && buffer_[i + 1] == '\n') ++i;
        out += ' ';
        break;
      case '\n':
      case '\t':
        out += ' ';
        break;
      case '&': {
        const std::size_t semicolon = std::string_view(buffer_.data(), end).find(';', i);
        if (semicolon == std::string_view::npos || semicolon == i + 1) {
          return unexpected(error_at(i, "malformed reference"));
        }
        const std::string_view reference(buffer_.data() + i + 1, semicolon - i - 1);
        if (reference.front() == '#') {
          const auto code_point = numeric_reference(reference.substr(1));
          if (!code_point) {
            return unexpected(
                error_at(i, fmt::format("invalid character reference `&{};`", reference)));
          }
          append_utf8(out, *code_point);
        } else if (const auto character = predefined_entity(reference)) {
          out += *character;
        } else if (is_valid_name(reference) && std::none_of(reference.begin(), reference.end(),
                                                            [](char ch) { return is_space(ch); })) {
          return unexpected(error_at(i, fmt::format("unknown entity `&{};`", reference)));
        } else {
          return unexpected(error_at(i, "malformed reference"));
        }
        i = semicolon;
        break;
      }
      default:
        out += c;
    }
  }
  return std::string_view(out);
}

XmlEvent XmlReader::close_innermost(std::size_t close) {
  // The end tag holds the same name as the start tag did: the view goes into the buffer,
  // which stays put until the next call.
  name_ = std::string_view(buffer_.data() + pos_ + 2, innermost().size());
  local_name_ = name_.substr(open_.back().local);
  open_names_.resize(open_.back().start);
  open_.pop_back();
  pos_ = close + 1;
  return XmlEvent::kEnd;
}

std::optional<XmlEvent> XmlReader::read_plain_end_tag() {
  // The common end tag, "</" and the innermost name and '>' already in the buffer. No name
  // holds a '>', so that is the first one.
  if (open_.empty()) return std::nullopt;
  const std::string_view expected = innermost();
  const std::size_t close = pos_ + 2 + expected.size();
  if (close < end_ && buffer_[close] == '>' &&
      std::memcmp(buffer_.data() + pos_ + 2, expected.data(), expected.size()) == 0) {
    return close_innermost(close);
  }
  return std::nullopt;
}

Expected<XmlEvent, XmlError> XmlReader::read_end_tag() {
  std::size_t close = std::string_view::npos;
  while ((close = std::string_view(buffer_.data(), end_).find('>', pos_ + 2)) ==
         std::string_view::npos) {
    if (at_end_) return unexpected(end_error("unexpected end of input inside an end tag"));
    if (auto filled = fill(); !filled) return unexpected(std::move(filled).error());
  }
  std::string_view content(buffer_.data() + pos_ + 2, close - pos_ - 2);
  while (!content.empty() && is_space(content.back())) content.remove_suffix(1);
  // The name of an open element was checked at its start tag.
  if (!open_.empty() && innermost() == content) return close_innermost(close);
  if (!is_valid_name(content) ||
      std::any_of(content.begin(), content.end(), [](char c) { return is_space(c); })) {
    return unexpected(error_at(pos_, "malformed end tag"));
  }
  if (open_.empty()) {
    return unexpected(error_at(pos_, fmt::format("unexpected end tag `</{}>`", content)));
  }
  return unexpected(error_at(
      pos_,
      fmt::format("mismatched end tag: expected `</{}>`, found `</{}>`", innermost(), content)));
}

Expected<XmlEvent, XmlError> XmlReader::read_processing_instruction() {
  std::size_t close = std::string_view::npos;
  while ((close = std::string_view(buffer_.data(), end_).find("?>", pos_ + 2)) ==
         std::string_view::npos) {
    if (at_end_) {
      return unexpected(end_error("unexpected end of input inside a processing instruction"));
    }
    if (auto filled = fill(); !filled) return unexpected(std::move(filled).error());
  }
  const std::string_view body(buffer_.data() + pos_ + 2, close - pos_ - 2);
  std::size_t target_end = 0;
  while (target_end < body.size() && !is_space(body[target_end])) ++target_end;
  const std::string_view target = body.substr(0, target_end);
  if (!is_valid_name(target)) {
    return unexpected(error_at(pos_, "malformed processing instruction"));
  }
  name_ = target;
  std::string_view content = body.substr(target_end);
  while (!content.empty() && is_space(content.front())) content.remove_prefix(1);
  text_ = content;
  pos_ = close + 2;
  return XmlEvent::kProcessingInstruction;
}

Expected<XmlEvent, XmlError> XmlReader::read_doctype() {
  constexpr std::size_t kOpening = std::string_view("<!DOCTYPE").size();
  while (true) {
    char quote = 0;
    int brackets = 0;
    for (std::size_t i = pos_ + kOpening; i < end_; ++i) {
      const char c = buffer_[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        ++brackets;
      } else if (c == ']') {
        --brackets;
      } else if (c == '>' && brackets <= 0) {
        text_ = std::string_view(buffer_.data() + pos_ + kOpening, i - pos_ - kOpening);
        pos_ = i + 1;
        return XmlEvent::kDoctype;
      }
    }
    if (at_end_) {
      return unexpected(end_error("unexpected end of input inside a document type"));
    }
    if (auto filled = fill(); !filled) return unexpected(std::move(filled).error());
  }
}

Expected<void, FileError> XmlReader::drain() {
  while (!source_done_) {
    auto got = source_.read(buffer_.data(), buffer_.size());
    if (!got) return unexpected(std::move(got).error());
    source_done_ = *got == 0;
  }
  pos_ = end_ = 0;
  return {};
}

}  // namespace vell::util

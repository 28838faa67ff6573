#pragma once
// A small streaming XML pull reader. It reads its input in chunks and hands out one event at a
// time, so a file of any size is read in memory proportional to its largest tag.
//
// Strict about markup: end tags must match their start tags. The attributes of a tag are read
// only when asked for, and a fault in them (malformed syntax, a repeated name, an unknown
// entity or a bad reference) is the fault of that call alone: a tag whose attributes nobody
// reads cannot fail the input. Values are normalised by the XML 1.0 rules with character
// references and the five predefined entities; a raw `<` in a value is taken as the
// character, as test runners write it. Lenient about documents: text and several elements
// may stand at the top level, and text, CDATA and comments are passed on raw, unchecked. But
// the input must end with every element closed and hold no NUL byte: a writer that crashed
// leaves its document cut off, or padded with NUL bytes, and that is an error at its end. A
// document type declaration is skipped and never interpreted, so no entity it declares is
// ever expanded and no external resource is ever read.

#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/byte_source.hpp"
#include "util/expected.hpp"
#include "util/file_error.hpp"

namespace vell::util {

enum class XmlEvent {
  kStart,                  // <name ...>
  kEmpty,                  // <name .../>, not followed by an end event
  kEnd,                    // </name>
  kText,                   // character data, raw; long runs come in several pieces
  kCData,                  // the content of a CDATA section, raw; may come in several pieces
  kComment,                // the content of a comment, raw; may come in several pieces
  kProcessingInstruction,  // <?target content?>, the XML declaration included
  kDoctype,                // <!DOCTYPE ...>, skipped unread
  kEndOfInput,             // repeated on every further call
};

/// Views into the reader, valid until its next call of next(): a consumer copies what it keeps.
struct XmlAttribute {
  std::string_view name;        // as written, prefix included
  std::string_view value;       // normalised: references replaced, tab and line ends made spaces
  std::string_view local_name;  // the name after its first ':' (xml_local_name)
};

/// A failure: malformed markup (with its 1-based line and column), or the input's own failure.
struct XmlError {
  std::string message;
  std::size_t line = 0;
  std::size_t column = 0;
  std::optional<FileError> input;  // set when the byte source failed

  /// The message with its position, e.g. "mismatched end tag ... at line 3, column 5".
  std::string text() const;
};

/// The part of a qualified name after the first ':' (the whole name when there is none).
/// A loop rather than a call of memchr: names are short.
inline std::string_view xml_local_name(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == ':') return name.substr(i + 1);
  }
  return name;
}

class XmlReader {
 public:
  /// Reads from `source`, which must outlive the reader. `chunk_size` is the first buffer
  /// size; the buffer grows only to hold a tag larger than it.
  explicit XmlReader(ByteSource& source, std::size_t chunk_size = 64 * 1024);

  /// The next event; after an error the reader must not be used further.
  Expected<XmlEvent, XmlError> next();

  /// Of the last kStart, kEmpty or kEnd event the element name; of kProcessingInstruction
  /// the target. Valid until the next call of next().
  std::string_view name() const { return name_; }
  /// Of the last kStart, kEmpty or kEnd event the element name after its first ':'
  /// (xml_local_name of name()), found while the name is read.
  std::string_view local_name() const { return local_name_; }
  /// The attributes of the last kStart or kEmpty event, in the order written (none for other
  /// events), or the first fault in them. Valid until the next call of next().
  Expected<std::span<const XmlAttribute>, XmlError> attributes() {
    if (attributes_pending_) [[unlikely]] return read_pending_attributes();
    return std::span<const XmlAttribute>(attributes_);
  }
  /// The raw content of the last kText, kCData, kComment, kProcessingInstruction or kDoctype
  /// event. Valid until the next call of next().
  std::string_view text() const { return text_; }
  /// The number of open elements after the last event (a start counts its own element).
  std::size_t depth() const { return open_.size(); }

  /// Reads the rest of the input without parsing it, so that a failure of the input itself
  /// (unreadable, not UTF-8) can be told from the markup error that stopped the reading.
  Expected<void, FileError> drain();

 private:
  enum class Inside { kMarkup, kCData, kComment };

  Expected<void, XmlError> fill();
  // Whether `count` unread bytes are in the buffer, reading on when they are not. Inline:
  // every event asks, and the bytes are nearly always there.
  Expected<bool, XmlError> ensure(std::size_t count) {
    if (end_ - pos_ >= count) return true;
    return read_until(count);
  }
  Expected<bool, XmlError> read_until(std::size_t count);
  XmlError error_at(std::size_t offset, std::string message) const;
  // The error of a token or document that meets the end of the input: `message`, or, where a
  // NUL byte ended it, that byte's.
  XmlError end_error(std::string message) const;

  Expected<XmlEvent, XmlError> next_slowly();
  XmlEvent read_text();
  Expected<XmlEvent, XmlError> read_section(Inside inside);
  Expected<XmlEvent, XmlError> read_markup();
  // A start or empty-element tag: read_plain_tag for the common one, whole in the buffer and
  // well formed, else read_tag.
  std::optional<XmlEvent> read_plain_tag();
  Expected<XmlEvent, XmlError> read_tag();
  XmlEvent finish_tag(std::string_view name, std::size_t local, std::size_t close, bool empty);
  // An end tag: read_plain_end_tag for the common one, closing the innermost element and
  // whole in the buffer, else read_end_tag.
  std::optional<XmlEvent> read_plain_end_tag();
  Expected<XmlEvent, XmlError> read_end_tag();
  Expected<XmlEvent, XmlError> read_declaration();
  Expected<XmlEvent, XmlError> read_processing_instruction();
  Expected<XmlEvent, XmlError> read_doctype();
  Expected<void, XmlError> read_attributes(std::size_t begin, std::size_t end);
  Expected<std::span<const XmlAttribute>, XmlError> read_pending_attributes();
  std::string_view innermost() const {
    return std::string_view(open_names_).substr(open_.back().start);
  }
  XmlEvent close_innermost(std::size_t close);
  Expected<std::string_view, XmlError> attribute_value(std::size_t begin, std::size_t end);

  ByteSource& source_;
  std::string buffer_;
  std::size_t pos_ = 0;  // next unread byte
  std::size_t end_ = 0;  // one past the last byte read into the buffer
  bool at_end_ = false;  // no more input for the parsing: the source is exhausted or a NUL came
  bool source_done_ = false;  // the source is exhausted
  bool nul_ = false;          // the input for the parsing ends at a NUL byte
  bool started_ = false;      // a leading byte-order mark was looked for
  Inside inside_ = Inside::kMarkup;

  // Position of buffer_[0] in the whole input, for messages.
  std::size_t lines_before_ = 0;    // line feeds before buffer_[0]
  std::size_t columns_before_ = 0;  // characters between the last of them and buffer_[0]

  // The names of the open elements, end to end, and where each starts: one string instead of
  // one per element, so that opening and closing one copies only its name.
  struct OpenElement {
    std::size_t start;  // in open_names_
    std::size_t local;  // where its local name starts, from its own start
  };
  std::string open_names_;
  std::vector<OpenElement> open_;
  std::string_view name_;        // into buffer_
  std::string_view local_name_;  // the end of name_
  std::string_view text_;
  std::vector<XmlAttribute> attributes_;
  // The attributes of a tag the careful path read are left in the buffer until asked for.
  bool attributes_pending_ = false;
  std::size_t pending_begin_ = 0;
  std::size_t pending_end_ = 0;
  // Normalised values that differ from their text, one per attribute of the tag; a deque, so
  // that adding one never moves the others out from under their views, and reused, so that
  // a value needs no allocation once the reader has seen one as long.
  std::deque<std::string> decoded_;
};

}  // namespace vell::util

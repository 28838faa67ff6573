#include "toml/parser.hpp"

#include <string>
#include <unordered_map>
#include <vector>

#include "toml/cursor.hpp"
#include "toml/lex_scalar.hpp"
#include "toml/lex_string.hpp"
#include "toml/utf8_check.hpp"

namespace vell::toml {
namespace {

using detail::Cursor;

struct KeySegment {
  std::string text;
  Span span;
};

// A dotted key. `segments` only grows, so that parsing key after key reuses
// its strings' buffers; the first `count` segments are this key's.
struct Key {
  std::vector<KeySegment> segments;
  std::size_t count = 0;
  Span span;  // the whole dotted key
};

// Tables longer than this get their keys indexed; shorter ones are scanned.
constexpr std::size_t kLinearScan = 16;

struct BareKeyBytes {
  bool bare[256] = {};
  constexpr BareKeyBytes() {
    for (int b = 0; b < 256; ++b) {
      bare[b] = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
                b == '_' || b == '-';
    }
  }
};
constexpr BareKeyBytes kBareKeyBytes;

bool is_bare_key_char(char c) { return kBareKeyBytes.bare[static_cast<unsigned char>(c)]; }

// A table's identity for the key index: the path from the root, each key
// length-prefixed and each array-of-tables element by its position, so that
// the identity survives the tree's vectors moving.
void append_segment(std::string& path, std::string_view key) {
  path += std::to_string(key.size());
  path += ':';
  path += key;
}

void append_element(std::string& path, std::size_t index) {
  path += '[';
  path += std::to_string(index);
  path += ']';
}

std::string join_keys(const std::vector<KeySegment>& segments, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) out += '.';
    out += segments[i].text;
  }
  return out;
}

Value make_table(TableKind kind, Span span, Span body) {
  Table table;
  table.kind = kind;
  table.body = body;
  return Value{std::move(table), span};
}

class Parser {
 public:
  explicit Parser(std::string_view text) : c_(text) {}

  util::Expected<Document, Error> run() {
    const std::string_view text = c_.text();
    doc_.root = make_table(TableKind::kRoot, Span{0, 0}, Span{0, text.size()});
    section_ = doc_.root.as_table();
    if (const auto bad = detail::first_invalid_utf8(text)) {
      return util::unexpected(Error::at("invalid UTF-8", *bad, text));
    }
    if (c_.starts_with("\xEF\xBB\xBF")) c_.advance(3);
    while (!c_.at_end() && parse_expression()) {
    }
    if (const auto& failure = c_.failure()) {
      return util::unexpected(Error::at(failure->message, failure->span, text));
    }
    section_->body.end = text.size();
    return std::move(doc_);
  }

 private:
  // --- whitespace, comments, line ends -------------------------------------------------

  void skip_blanks() {
    while (c_.peek() == ' ' || c_.peek() == '\t') c_.advance();
  }

  bool parse_comment() {
    const std::size_t start = c_.pos();
    const std::string_view text = c_.text();
    std::size_t i = start + 1;
    while (i < text.size() && text[i] != '\n') {
      const char ch = text[i];
      if (ch == '\r') {
        if (i + 1 < text.size() && text[i + 1] == '\n') break;
        return c_.fail("carriage return without a line feed", Span{i, i + 1});
      }
      if (detail::is_forbidden_control(ch)) {
        return c_.fail("control character in comment", Span{i, i + 1});
      }
      ++i;
    }
    doc_.comments.push_back(Span{start, i});
    c_.advance(i - start);
    return true;
  }

  // After an expression: blanks, an optional comment, then a newline or the end.
  bool finish_line(const char* after) {
    skip_blanks();
    if (c_.peek() == '#' && !c_.at_end() && !parse_comment()) return false;
    if (c_.at_end() || c_.take_newline()) return true;
    if (c_.peek() == '\r') return c_.fail_here("carriage return without a line feed");
    return c_.fail_here(std::string("expected a newline after ") + after);
  }

  // Inside arrays: any mix of blanks, newlines and comments.
  bool skip_array_space() {
    for (;;) {
      skip_blanks();
      if (c_.at_end()) return true;
      if (c_.peek() == '#') {
        if (!parse_comment()) return false;
      } else if (!c_.take_newline()) {
        if (c_.peek() == '\r') return c_.fail_here("carriage return without a line feed");
        return true;
      }
    }
  }

  // --- document structure ---------------------------------------------------------------

  bool parse_expression() {
    const std::size_t line_start = c_.pos();
    skip_blanks();
    if (c_.at_end()) return true;
    const char ch = c_.peek();
    if (ch == '#') return parse_comment() && finish_line("a comment");
    if (ch == '\n' || ch == '\r') return finish_line("blank space");
    if (ch == '[') {
      section_->body.end = line_start;
      return parse_header(line_start);
    }
    return parse_section_pair(line_start);
  }

  bool parse_key(Key& key) {
    const std::string_view text = c_.text();
    key.count = 0;
    for (;;) {
      skip_blanks();
      if (key.count == key.segments.size()) key.segments.emplace_back();
      KeySegment& segment = key.segments[key.count];
      const std::size_t start = c_.pos();
      const char ch = c_.peek();
      if (c_.at_end()) return c_.fail_here("expected a key");
      if (ch == '"' || ch == '\'') {
        String s;
        if (!detail::lex_string(c_, s, false)) return false;
        segment.text = std::move(s.text);
      } else if (is_bare_key_char(ch)) {
        std::size_t end = start + 1;
        while (end < text.size() && is_bare_key_char(text[end])) ++end;
        segment.text.assign(text.data() + start, end - start);
        c_.advance(end - start);
      } else {
        return c_.fail_here("expected a key");
      }
      segment.span = Span{start, c_.pos()};
      ++key.count;
      skip_blanks();
      if (c_.peek() != '.') break;
      c_.advance();
    }
    key.span = Span{key.segments.front().span.begin, key.segments[key.count - 1].span.end};
    return true;
  }

  bool parse_section_pair(std::size_t line_start) {
    Key& key = key_;
    if (!parse_key(key)) return false;
    key_depth_ = section_depth_ + key.count - 1;
    if (!check_key_depth(key)) return false;
    if (c_.peek() != '=') return c_.fail_here("expected `=` after a key");
    c_.advance();
    skip_blanks();
    // The entry is placed first and its value read in place: values never touch
    // the tree, so the entry stays where it is.
    created_.clear();
    Entry* entry = insert_pair(*section_, section_path_, key, line_start, created_);
    if (entry == nullptr || !parse_value(entry->value, 0) || !finish_line("a value")) return false;
    for (Entry* made : created_) made->line_span.end = c_.pos();
    return true;
  }

  // Looks `key` up in `table` (whose identity is `path`); the index of its entry or npos.
  std::size_t find(const Table& table, const std::string& path, std::string_view key) {
    if (table.entries.size() <= kLinearScan) {
      for (std::size_t i = 0; i < table.entries.size(); ++i) {
        if (table.entries[i].key == key) return i;
      }
      return std::string::npos;
    }
    std::string id = path;
    append_segment(id, key);
    const auto it = index_.find(id);
    return it == index_.end() ? std::string::npos : it->second;
  }

  Entry* fail_entry(std::string message, Span span) {
    c_.fail(std::move(message), span);
    return nullptr;
  }

  Entry& append(Table& table, const std::string& path, Entry entry) {
    // Most tables hold a handful of keys: one allocation instead of three growths.
    if (table.entries.empty()) table.entries.reserve(4);
    table.entries.push_back(std::move(entry));
    const std::size_t size = table.entries.size();
    if (size > kLinearScan) {
      for (std::size_t i = size == kLinearScan + 1 ? 0 : size - 1; i < size; ++i) {
        std::string id = path;
        append_segment(id, table.entries[i].key);
        index_.emplace(std::move(id), i);
      }
    }
    return table.entries.back();
  }

  // Makes the entry for the dotted `key` in `table`, creating dotted tables on
  // the way, and returns it with an empty value (nullptr on failure). The
  // entries made are added to `created` so the caller can close their line spans.
  Entry* insert_pair(Table& table, const std::string& table_path, Key& key, std::size_t line_start,
                     std::vector<Entry*>& created) {
    Table* current = &table;
    std::string& path = path_scratch_;
    path.assign(table_path);
    const std::size_t last = key.count - 1;
    for (std::size_t i = 0; i < last; ++i) {
      KeySegment& segment = key.segments[i];
      const std::size_t found = find(*current, path, segment.text);
      if (found == std::string::npos) {
        Entry& made = append(
            *current, path,
            Entry{segment.text, segment.span, key.span, Span{line_start, line_start},
                  make_table(TableKind::kDotted, key.span, Span{key.span.begin, key.span.begin})});
        append_segment(path, segment.text);
        created.push_back(&made);
        current = made.value.as_table();
        continue;
      }
      Table* next = current->entries[found].value.as_table();
      if (next == nullptr) {
        return fail_entry("dotted key `" + join_keys(key.segments, i + 1) +
                              "` runs through a value that is not a table",
                          segment.span);
      }
      switch (next->kind) {
        case TableKind::kImplicit:
          // Named so far only as a prefix of headers: the dotted key defines it, so a
          // header can no longer.
          next->kind = TableKind::kDotted;
          break;
        case TableKind::kDotted:
          break;
        case TableKind::kInline:
          return fail_entry(
              "cannot add keys to inline table `" + join_keys(key.segments, i + 1) + "`",
              segment.span);
        default:
          return fail_entry("cannot add keys with a dotted key to table `" +
                                join_keys(key.segments, i + 1) + "`, which has its own header",
                            segment.span);
      }
      append_segment(path, segment.text);
      current = next;
    }
    KeySegment& leaf = key.segments[last];
    if (find(*current, path, leaf.text) != std::string::npos) {
      c_.fail("duplicate key", leaf.span);
      return nullptr;
    }
    Entry& made =
        append(*current, path,
               Entry{leaf.text, leaf.span, key.span, Span{line_start, line_start}, Value{}});
    created.push_back(&made);
    return &made;
  }

  bool parse_header(std::size_t line_start) {
    const std::size_t start = c_.pos();
    const bool array = c_.peek(1) == '[';
    c_.advance(array ? 2 : 1);
    Key& key = key_;
    if (!parse_key(key)) return false;
    key_depth_ = section_depth_ = key.count;
    if (!check_key_depth(key)) return false;
    if (c_.peek() != ']' || (array && c_.peek(1) != ']')) {
      return c_.fail_here(array ? "expected `]]` to close the header"
                                : "expected `]` to close the header");
    }
    c_.advance(array ? 2 : 1);
    const Span header{start, c_.pos()};
    if (!finish_line("a table header")) return false;
    const Span line{line_start, c_.pos()};
    const Span body{c_.pos(), c_.pos()};

    Table* current = doc_.root.as_table();
    std::string path;
    const std::size_t last = key.count - 1;
    for (std::size_t i = 0; i < last; ++i) {
      const KeySegment& segment = key.segments[i];
      const std::size_t found = find(*current, path, segment.text);
      if (found == std::string::npos) {
        Entry& made = append(
            *current, path,
            Entry{segment.text, segment.span, key.span, line,
                  make_table(TableKind::kImplicit, header, Span{header.begin, header.begin})});
        append_segment(path, segment.text);
        current = made.value.as_table();
        continue;
      }
      append_segment(path, segment.text);
      Value& value = current->entries[found].value;
      if (Table* table = value.as_table()) {
        if (table->kind == TableKind::kInline) {
          return c_.fail(
              "cannot add a table to inline table `" + join_keys(key.segments, i + 1) + "`",
              segment.span);
        }
        current = table;
      } else if (Array* items = value.as_array(); items && items->kind == ArrayKind::kTables) {
        append_element(path, items->items.size() - 1);
        current = items->items.back().as_table();
      } else if (items) {
        return c_.fail("cannot add a table to array `" + join_keys(key.segments, i + 1) + "`",
                       segment.span);
      } else {
        return c_.fail("key `" + join_keys(key.segments, i + 1) + "` holds a value, not a table",
                       segment.span);
      }
    }

    const KeySegment& leaf = key.segments[last];
    const std::size_t found = find(*current, path, leaf.text);
    std::string leaf_path = path;
    append_segment(leaf_path, leaf.text);
    if (!array) {
      if (found == std::string::npos) {
        Entry& made = append(*current, path,
                             Entry{leaf.text, leaf.span, key.span, line,
                                   make_table(TableKind::kHeader, header, body)});
        section_ = made.value.as_table();
      } else {
        Entry& entry = current->entries[found];
        Table* table = entry.value.as_table();
        if (table == nullptr || table->kind != TableKind::kImplicit) {
          return c_.fail("duplicate key", leaf.span);
        }
        table->kind = TableKind::kHeader;
        table->body = body;
        entry.value.span = header;
        entry.key_span = leaf.span;
        entry.full_key_span = key.span;
        entry.line_span = line;
        section_ = table;
      }
      section_path_ = std::move(leaf_path);
      return true;
    }

    Array* items = nullptr;
    if (found == std::string::npos) {
      Array fresh;
      fresh.kind = ArrayKind::kTables;
      Entry& made =
          append(*current, path,
                 Entry{leaf.text, leaf.span, key.span, line, Value{std::move(fresh), header}});
      items = made.value.as_array();
    } else {
      items = current->entries[found].value.as_array();
      if (items == nullptr) return c_.fail("duplicate key", leaf.span);
      if (items->kind != ArrayKind::kTables) {
        return c_.fail("cannot append to array `" + join_keys(key.segments, last + 1) + "`",
                       leaf.span);
      }
    }
    items->items.push_back(make_table(TableKind::kArrayElement, header, body));
    append_element(leaf_path, items->items.size() - 1);
    section_ = items->items.back().as_table();
    section_path_ = std::move(leaf_path);
    return true;
  }

  // --- values ----------------------------------------------------------------------------

  bool parse_value(Value& out, std::size_t depth) {
    const std::size_t start = c_.pos();
    const char ch = c_.peek();
    bool ok = false;
    if (c_.at_end()) {
      return c_.fail_here("expected a value");
    } else if (ch == '"' || ch == '\'') {
      ok = detail::lex_string(c_, out.data.emplace<String>(), true);
    } else if (ch == '[') {
      ok = parse_array(out, depth + 1);
    } else if (ch == '{') {
      ok = parse_inline_table(out, depth + 1);
    } else if (ch == 't' || ch == 'f') {
      ok = parse_bool(out);
    } else if (detail::is_digit(ch) || ch == '+' || ch == '-' || ch == 'i' || ch == 'n') {
      ok = detail::lex_scalar(c_, out.data);
    } else {
      return c_.fail_here("expected a value");
    }
    out.span = Span{start, c_.pos()};
    return ok;
  }

  bool parse_bool(Value& out) {
    const std::size_t start = c_.pos();
    const bool value = c_.starts_with("true");
    if (!value && !c_.starts_with("false")) return c_.fail_here("expected a value");
    c_.advance(value ? 4 : 5);
    if (is_bare_key_char(c_.peek())) return c_.fail("invalid value", Span{start, c_.pos() + 1});
    out.data = value;
    return true;
  }

  bool check_depth(std::size_t depth) {
    if (depth <= kMaxNesting) return true;
    return c_.fail_here("arrays and inline tables nest deeper than " + std::to_string(kMaxNesting) +
                        " levels");
  }

  // `key_depth_` counts the tables that headers and dotted keys make from the root down to
  // the key just read; tables opened by brackets are counted by `depth` instead.
  bool check_key_depth(const Key& key) {
    if (key_depth_ <= kMaxKeyNesting) return true;
    return c_.fail("keys nest tables deeper than " + std::to_string(kMaxKeyNesting) + " levels",
                   key.span);
  }

  bool parse_array(Value& out, std::size_t depth) {
    if (!check_depth(depth)) return false;
    c_.advance();
    // Items are read in place; reading one never touches the items before it.
    Array& array = out.data.emplace<Array>();
    for (;;) {
      if (!skip_array_space()) return false;
      if (c_.peek() == ']') break;
      if (array.items.empty()) array.items.reserve(4);
      if (!parse_value(array.items.emplace_back(), depth)) return false;
      if (!skip_array_space()) return false;
      if (c_.peek() == ',') {
        c_.advance();
        continue;
      }
      if (c_.peek() == ']') break;
      return c_.fail_here("expected `,` or `]` in an array");
    }
    c_.advance();
    return true;
  }

  bool parse_inline_table(Value& out, std::size_t depth) {
    if (!check_depth(depth)) return false;
    const std::size_t open = c_.pos();
    c_.advance();
    Table& table = out.data.emplace<Table>();
    table.kind = TableKind::kInline;
    table.body = Span{open + 1, open + 1};
    std::string path = "{" + std::to_string(inline_tables_++) + "}";
    skip_blanks();
    if (c_.peek() != '}') {
      for (;;) {
        Key key;
        if (!parse_key(key)) return false;
        key_depth_ += key.count - 1;
        if (!check_key_depth(key)) return false;
        if (c_.peek() != '=') return c_.fail_here("expected `=` after a key");
        c_.advance();
        skip_blanks();
        std::vector<Entry*> created;
        Entry* entry = insert_pair(table, path, key, key.span.begin, created);
        if (entry == nullptr || !parse_value(entry->value, depth)) return false;
        key_depth_ -= key.count - 1;
        for (Entry* made : created) made->line_span.end = c_.pos();
        skip_blanks();
        if (c_.peek() == ',') {
          c_.advance();
          continue;
        }
        if (c_.peek() == '}') break;
        if (c_.peek() == '\n' || c_.peek() == '\r') {
          return c_.fail_here("an inline table must stay on one line");
        }
        return c_.fail_here("expected `,` or `}` in an inline table");
      }
    }
    table.body.end = c_.pos();
    c_.advance();
    return true;
  }

  Cursor c_;
  Document doc_;
  Table* section_ = nullptr;  // the table that key/value lines go to
  std::string section_path_;
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<Entry*> created_;
  std::string path_scratch_;
  Key key_;  // reused by top-level keys and headers to keep their buffers
  std::size_t inline_tables_ = 0;
  std::size_t section_depth_ = 0;  // key segments of the current header
  std::size_t key_depth_ = 0;
};

// The text of line `begin` onwards, up to its line feed, without a carriage return before it.
std::string_view line_from(std::string_view text, std::size_t begin) {
  std::size_t end = text.find('\n', begin);
  if (end == std::string_view::npos) end = text.size();
  std::string_view line = text.substr(begin, end - begin);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// A marker line: seven of `c` alone, or followed by a space and a label.
bool is_marker(std::string_view line, char c) {
  if (line.size() < 7 || line.find_first_not_of(c) < 7) return false;
  return line.size() == 7 || line[7] == ' ';
}

// Whether the text holds a conflict as git's merge leaves it in the file: a "<<<<<<<" line,
// then a "=======" line, then a ">>>>>>>" line.
bool holds_conflict_markers(std::string_view text) {
  int seen = 0;  // markers of the conflict found so far, in their order
  for (std::size_t begin = 0; begin < text.size();) {
    const std::string_view line = line_from(text, begin);
    if (seen == 0 && is_marker(line, '<')) {
      seen = 1;
    } else if (seen == 1 && line == "=======") {
      seen = 2;
    } else if (seen == 2 && is_marker(line, '>')) {
      return true;
    }
    const std::size_t feed = text.find('\n', begin);
    if (feed == std::string_view::npos) break;
    begin = feed + 1;
  }
  return false;
}

}  // namespace

util::Expected<Document, Error> parse(std::string_view text) {
  auto document = Parser(text).run();
  // Every reader of a file vell keeps under git parses it here, and a merge that stopped on
  // a conflict in it leaves it unparsable: the error says why, wherever it is shown.
  if (!document && holds_conflict_markers(text)) {
    document.error().message += " (the file holds git's conflict markers; resolve the merge first)";
  }
  return document;
}

}  // namespace vell::toml

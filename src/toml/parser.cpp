#include "toml/parser.hpp"

#include <string>
#include <type_traits>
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

struct Key {
  std::vector<KeySegment> segments;
  Span span;  // the whole dotted key
};

// Tables longer than this get their keys indexed; shorter ones are scanned.
constexpr std::size_t kLinearScan = 16;

bool is_bare_key_char(char c) {
  return detail::is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         c == '-';
}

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

  // Consumes one newline; false (without failing) when there is none.
  bool take_newline() {
    if (c_.at_end()) return false;
    if (c_.peek() == '\n') {
      c_.advance();
      return true;
    }
    if (c_.peek() == '\r' && c_.peek(1) == '\n') {
      c_.advance(2);
      return true;
    }
    return false;
  }

  // After an expression: blanks, an optional comment, then a newline or the end.
  bool finish_line(const char* after) {
    skip_blanks();
    if (c_.peek() == '#' && !c_.at_end() && !parse_comment()) return false;
    if (c_.at_end() || take_newline()) return true;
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
      } else if (!take_newline()) {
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
    key.segments.clear();
    for (;;) {
      skip_blanks();
      KeySegment segment;
      const std::size_t start = c_.pos();
      const char ch = c_.peek();
      if (c_.at_end()) return c_.fail_here("expected a key");
      if (ch == '"' || ch == '\'') {
        String s;
        if (!detail::lex_string(c_, s, false)) return false;
        segment.text = std::move(s.text);
      } else if (is_bare_key_char(ch)) {
        while (is_bare_key_char(c_.peek())) c_.advance();
        segment.text = std::string(c_.text().substr(start, c_.pos() - start));
      } else {
        return c_.fail_here("expected a key");
      }
      segment.span = Span{start, c_.pos()};
      key.segments.push_back(std::move(segment));
      skip_blanks();
      if (c_.peek() != '.') break;
      c_.advance();
    }
    key.span = Span{key.segments.front().span.begin, key.segments.back().span.end};
    return true;
  }

  bool parse_section_pair(std::size_t line_start) {
    Key key;
    if (!parse_key(key)) return false;
    if (c_.peek() != '=') return c_.fail_here("expected `=` after a key");
    c_.advance();
    skip_blanks();
    Value value;
    if (!parse_value(value, 0)) return false;
    created_.clear();
    if (!insert_pair(*section_, section_path_, key, std::move(value), line_start)) return false;
    if (!finish_line("a value")) return false;
    for (Entry* entry : created_) entry->line_span.end = c_.pos();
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

  Entry& append(Table& table, const std::string& path, Entry entry) {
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

  // Places `value` under the dotted `key` in `table`, creating dotted tables on
  // the way. The entries made are listed in created_ so the caller can close
  // their line spans.
  bool insert_pair(Table& table, const std::string& table_path, const Key& key, Value value,
                   std::size_t line_start) {
    Table* current = &table;
    std::string path = table_path;
    const std::size_t last = key.segments.size() - 1;
    for (std::size_t i = 0; i < last; ++i) {
      const KeySegment& segment = key.segments[i];
      const std::size_t found = find(*current, path, segment.text);
      Table* next = nullptr;
      if (found == std::string::npos) {
        Entry entry{segment.text, segment.span, key.span, Span{line_start, line_start},
                    make_table(TableKind::kDotted, key.span, Span{key.span.begin, key.span.begin})};
        Entry& made = append(*current, path, std::move(entry));
        created_.push_back(&made);
        next = made.value.as_table();
      } else {
        next = current->entries[found].value.as_table();
        const std::string name = join_keys(key.segments, i + 1);
        if (next == nullptr) {
          return c_.fail("dotted key `" + name + "` runs through a value that is not a table",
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
            return c_.fail("cannot add keys to inline table `" + name + "`", segment.span);
          default:
            return c_.fail("cannot add keys with a dotted key to table `" + name +
                               "`, which has its own header",
                           segment.span);
        }
      }
      append_segment(path, segment.text);
      current = next;
    }
    const KeySegment& leaf = key.segments[last];
    if (find(*current, path, leaf.text) != std::string::npos) {
      return c_.fail("duplicate key", leaf.span);
    }
    Entry& made = append(
        *current, path,
        Entry{leaf.text, leaf.span, key.span, Span{line_start, line_start}, std::move(value)});
    created_.push_back(&made);
    return true;
  }

  bool parse_header(std::size_t line_start) {
    const std::size_t start = c_.pos();
    const bool array = c_.peek(1) == '[';
    c_.advance(array ? 2 : 1);
    Key key;
    if (!parse_key(key)) return false;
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
    const std::size_t last = key.segments.size() - 1;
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
      const std::string name = join_keys(key.segments, i + 1);
      if (Table* table = value.as_table()) {
        if (table->kind == TableKind::kInline) {
          return c_.fail("cannot add a table to inline table `" + name + "`", segment.span);
        }
        current = table;
      } else if (Array* items = value.as_array(); items && items->kind == ArrayKind::kTables) {
        append_element(path, items->items.size() - 1);
        current = items->items.back().as_table();
      } else if (items) {
        return c_.fail("cannot add a table to array `" + name + "`", segment.span);
      } else {
        return c_.fail("key `" + name + "` holds a value, not a table", segment.span);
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
      String s;
      ok = detail::lex_string(c_, s, true);
      out.data = std::move(s);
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

  bool parse_array(Value& out, std::size_t depth) {
    if (!check_depth(depth)) return false;
    c_.advance();
    Array array;
    for (;;) {
      if (!skip_array_space()) return false;
      if (c_.peek() == ']') break;
      Value item;
      if (!parse_value(item, depth)) return false;
      array.items.push_back(std::move(item));
      if (!skip_array_space()) return false;
      if (c_.peek() == ',') {
        c_.advance();
        continue;
      }
      if (c_.peek() == ']') break;
      return c_.fail_here("expected `,` or `]` in an array");
    }
    c_.advance();
    out.data = std::move(array);
    return true;
  }

  bool parse_inline_table(Value& out, std::size_t depth) {
    if (!check_depth(depth)) return false;
    const std::size_t open = c_.pos();
    c_.advance();
    Value table = make_table(TableKind::kInline, Span{}, Span{open + 1, open + 1});
    std::string path = "{" + std::to_string(inline_tables_++) + "}";
    skip_blanks();
    if (c_.peek() != '}') {
      for (;;) {
        Key key;
        if (!parse_key(key)) return false;
        if (c_.peek() != '=') return c_.fail_here("expected `=` after a key");
        c_.advance();
        skip_blanks();
        Value value;
        if (!parse_value(value, depth)) return false;
        created_.clear();
        if (!insert_pair(*table.as_table(), path, key, std::move(value), key.span.begin)) {
          return false;
        }
        for (Entry* entry : created_) entry->line_span.end = c_.pos();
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
    table.as_table()->body.end = c_.pos();
    c_.advance();
    out.data = std::move(table.data);
    return true;
  }

  Cursor c_;
  Document doc_;
  Table* section_ = nullptr;  // the table that key/value lines go to
  std::string section_path_;
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<Entry*> created_;
  std::size_t inline_tables_ = 0;
};

}  // namespace

util::Expected<Document, Error> parse(std::string_view text) { return Parser(text).run(); }

}  // namespace vell::toml

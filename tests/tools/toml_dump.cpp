// toml_dump [FILE]: parses a TOML document (FILE or standard input) and prints
// its value tree as tagged JSON: tables as objects, arrays as arrays, every
// other value as {"type": ..., "value": ...}. On a syntax error prints the
// rendered error on standard error and exits with status 1.
// toml_dump --lines FILE...: one JSON line per file, {"ok": tree} or {"error": text}.

#include <fmt/format.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "toml/parser.hpp"
#include "util/json_writer.hpp"

namespace {

using namespace vell::toml;

std::string two(int n) { return fmt::format("{:02d}", n); }

// Prints as many fraction digits as fraction_digits says, so trailing zeros stay: 120000000
// nanoseconds with 3 digits gives ".120", and with 0 digits no point is written.
std::string format_time(const LocalTime& t) {
  std::string out = two(t.hour) + ":" + two(t.minute) + ":" + two(t.second);
  if (t.fraction_digits > 0) {
    // The padded nanosecond text holds nine digits, so a longer fraction is cut to nine.
    const int digits = t.fraction_digits > 9 ? 9 : t.fraction_digits;
    // The padding on the left keeps each digit at its place: 5000000 becomes "005000000", and 3
    // digits of it ".005" rather than ".500".
    std::string nanos = fmt::format("{:09d}", t.nanosecond);
    out += "." + nanos.substr(0, static_cast<std::size_t>(digits));
  }
  return out;
}

std::string format_date(const LocalDate& d) {
  return fmt::format("{:04d}-{:02d}-{:02d}", d.year, d.month, d.day);
}

// The value goes out as a JSON string for every type, numbers and booleans included, so a JSON
// reader cannot round it. Only the value is escaped; the type must be a plain literal.
void write_tagged(std::string& out, const char* type, std::string_view value) {
  out += "{\"type\":\"";
  out += type;
  out += "\",\"value\":";
  vell::util::append_json_string(out, value);
  out += '}';
}

// Declared ahead because tables and values write each other recursively.
void write_value(std::string& out, const Value& value);

void write_table(std::string& out, const Table& table) {
  out += '{';
  bool first = true;
  for (const Entry& entry : table.entries) {
    if (!first) out += ',';
    first = false;
    vell::util::append_json_string(out, entry.key);
    out += ':';
    write_value(out, entry.value);
  }
  out += '}';
}

// Each accessor yields a pointer that is null for other kinds, so the chain tests for the kind and
// not for the content: a false boolean or a zero still reaches its branch.
void write_value(std::string& out, const Value& value) {
  if (const auto* s = value.as_string()) {
    write_tagged(out, "string", s->text);
  } else if (const auto* i = value.as_integer()) {
    write_tagged(out, "integer", to_decimal(*i));
  } else if (const auto* f = value.as_float()) {
    // The default format gives the shortest text that reads back as the same number; infinities
    // and NaN, which JSON numbers cannot express, fit because the value is a string.
    write_tagged(out, "float", fmt::format("{}", f->value));
  } else if (const auto* b = value.as_bool()) {
    write_tagged(out, "bool", *b ? "true" : "false");
  } else if (const auto* dt = value.as_date_time()) {
    switch (dt->kind) {
      case DateTimeKind::kOffsetDateTime: {
        std::string text = format_date(dt->date) + "T" + format_time(dt->time);
        // A time written with Z stays distinct from one at +00:00.
        if (dt->zulu) {
          text += "Z";
        } else {
          // The sign is split off before dividing. An offset of -30 has 0 whole hours, which carry
          // no sign of their own, and must still print as "-00:30"; -330 gives "-05:30".
          const int minutes = dt->offset_minutes < 0 ? -dt->offset_minutes : dt->offset_minutes;
          text +=
              (dt->offset_minutes < 0 ? "-" : "+") + two(minutes / 60) + ":" + two(minutes % 60);
        }
        write_tagged(out, "datetime", text);
        break;
      }
      case DateTimeKind::kLocalDateTime:
        write_tagged(out, "datetime-local", format_date(dt->date) + "T" + format_time(dt->time));
        break;
      case DateTimeKind::kLocalDate:
        write_tagged(out, "date-local", format_date(dt->date));
        break;
      case DateTimeKind::kLocalTime:
        write_tagged(out, "time-local", format_time(dt->time));
        break;
    }
  } else if (const auto* a = value.as_array()) {
    out += '[';
    for (std::size_t k = 0; k < a->items.size(); ++k) {
      if (k != 0) out += ',';
      write_value(out, a->items[k]);
    }
    out += ']';
  } else if (const auto* t = value.as_table()) {
    write_table(out, *t);
  }
}

// Stream buffer iterators skip no whitespace, so the parser gets each byte as the stream delivers
// it; an empty stream gives an empty string.
std::string read_all(std::istream& in) {
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One JSON line per file, {"ok": tree} or {"error": rendered error}, so a test
// can check many documents with one process.
int dump_lines(int argc, char** argv) {
  // The files start at index 2, after the program name and --lines; with none given, nothing is
  // printed and the status is 0.
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::cerr << "cannot open " << argv[i] << "\n";
      // A file that cannot be opened ends the run, with the lines of the earlier files already
      // printed. A syntax error only becomes that file's line and leaves the status at 0.
      return 2;
    }
    const auto document = parse(read_all(in));
    std::string out;
    if (document) {
      out += "{\"ok\":";
      write_table(out, document->table());
    } else {
      out += "{\"error\":";
      // JSON escaping turns line breaks in the rendered error into \n, which keeps the record on
      // one line.
      vell::util::append_json_string(out, document.error().render());
    }
    out += "}\n";
    std::cout << out;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The switch counts only as the first argument; anything else there is taken as a file name.
  if (argc > 1 && std::string_view(argv[1]) == "--lines") return dump_lines(argc, argv);
  std::string text;
  if (argc > 1) {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
      std::cerr << "cannot open " << argv[1] << "\n";
      return 2;
    }
    text = read_all(in);
  } else {
    text = read_all(std::cin);
  }
  const auto document = parse(text);
  // Nothing has been written to standard output yet, so a failed parse leaves it empty. Status 1
  // means bad TOML, 2 a file that could not be opened.
  if (!document) {
    std::cerr << document.error().render();
    return 1;
  }
  std::string out;
  write_table(out, document->table());
  out += '\n';
  std::cout << out;
  return 0;
}

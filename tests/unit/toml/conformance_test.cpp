// The public TOML 1.0 conformance corpus: every valid document must parse to
// its expected tagged-JSON tree, every invalid one must be rejected.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "toml/parser.hpp"

namespace vell::toml {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Runs the parser over a corpus on disk, using the corpus's own list file to choose the documents.
// Valid documents are parsed and walked alongside the tagged JSON file of the same name, and the
// walk stops at the first difference and reports its path. Invalid documents must fail with a
// message and a span that lies inside the text. Both tests are skipped when the corpus directory
// is absent.
const fs::path kCorpus = fs::path(VELL_SHARED_DIR) / "conformance" / "toml-test";

// Binary mode keeps carriage returns as they are, which matters both to the parser and to the span
// check against the text's size. A file that cannot be opened gives an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A missing list file gives an empty result, so callers assert that it is not empty; otherwise
// their loops would pass without testing anything.
std::vector<std::string> corpus_files(std::string_view prefix) {
  std::vector<std::string> files;
  std::ifstream list(kCorpus / "files-toml-1.0.0");
  for (std::string line; std::getline(list, line);) {
    if (line.starts_with(prefix) && line.ends_with(".toml")) files.push_back(line);
  }
  return files;
}

// Expected date-times are compared as values: read them with the parser itself.
std::optional<DateTime> read_date_time(const std::string& text) {
  // Wraps the text as the value of a one-key document. Text that does not parse, or parses to
  // another type, gives nullopt.
  auto document = parse("v = " + text);
  if (!document) return std::nullopt;
  const DateTime* dt = document->table().find("v")->as_date_time();
  return dt ? std::optional<DateTime>(*dt) : std::nullopt;
}

// Compares fields, not points in time. `10:00:00Z` equals `10:00:00+00:00` because Z counts as
// offset 0, but it differs from `11:00:00+01:00`.
bool same_instant_fields(const DateTime& a, const DateTime& b) {
  const int offset_a = a.zulu ? 0 : a.offset_minutes;
  const int offset_b = b.zulu ? 0 : b.offset_minutes;
  return a.kind == b.kind && a.date == b.date && a.time.hour == b.time.hour &&
         a.time.minute == b.time.minute && a.time.second == b.time.second &&
         a.time.nanosecond == b.time.nanosecond && offset_a == offset_b;
}

// The special names are handled by hand after the sign is split off: "+inf" becomes "inf", and
// "-inf" gives the negative infinity. The sign of a nan is ignored. Other numbers go to strtod
// with their minus sign still attached.
double read_float(std::string text) {
  if (!text.empty() && text.front() == '+') text.erase(0, 1);
  const bool negative = !text.empty() && text.front() == '-';
  const std::string body = negative ? text.substr(1) : text;
  if (body == "nan") return std::nan("");
  if (body == "inf") return negative ? -HUGE_VAL : HUGE_VAL;
  return std::strtod(text.c_str(), nullptr);
}

// The first difference between the expected tree and the parsed one, or "".
std::string compare(const Json& expected, const Value& actual, const std::string& where) {
  if (expected.is_array()) {
    const Array* array = actual.as_array();
    if (!array) return where + ": expected an array";
    // Checking the length first keeps the index below in range and also catches surplus parsed
    // items.
    if (array->items.size() != expected.size()) return where + ": array length differs";
    for (std::size_t i = 0; i < expected.size(); ++i) {
      auto diff = compare(expected[i], array->items[i], where + "[" + std::to_string(i) + "]");
      if (!diff.empty()) return diff;
    }
    return "";
  }
  // A leaf is an object with exactly the members `type` and `value`, both strings. A real table
  // with keys of those names holds objects under them, so it fails the is_string tests and is
  // compared as a table.
  const bool tagged = expected.is_object() && expected.size() == 2 && expected.contains("type") &&
                      expected.contains("value") && expected["type"].is_string() &&
                      expected["value"].is_string();
  if (!tagged) {
    const Table* table = actual.as_table();
    if (!table) return where + ": expected a table";
    // With equal counts, finding each expected key also proves that the parsed table has no extra
    // ones.
    if (table->entries.size() != expected.size()) return where + ": key count differs";
    for (const auto& [key, item] : expected.items()) {
      const Value* value = table->find(key);
      if (!value) return where + ": missing key " + key;
      auto diff = compare(item, *value, where + "." + key);
      if (!diff.empty()) return diff;
    }
    return "";
  }
  const std::string type = expected["type"];
  const std::string text = expected["value"];
  if (type == "string") {
    const String* s = actual.as_string();
    return s && s->text == text ? "" : where + ": string differs";
  }
  if (type == "integer") {
    const Integer* i = actual.as_integer();
    // Integers are compared as decimal text, so an expected "+99" is matched as "99".
    const std::string want = text.starts_with("+") ? text.substr(1) : text;
    return i && to_decimal(*i) == want ? "" : where + ": integer differs";
  }
  if (type == "float") {
    const Float* f = actual.as_float();
    const double want = read_float(text);
    if (!f) return where + ": expected a float";
    // NaN is unequal even to itself, so it needs its own test. The plain comparison treats 0.0 and
    // -0.0 as equal.
    const bool same = std::isnan(want) ? std::isnan(f->value) : f->value == want;
    return same ? "" : where + ": float differs";
  }
  if (type == "bool") {
    const bool* b = actual.as_bool();
    return b && (*b ? "true" : "false") == text ? "" : where + ": bool differs";
  }
  const DateTime* dt = actual.as_date_time();
  const auto want = read_date_time(text);
  if (!dt || !want) return where + ": expected a date-time";
  // The kind is checked against the corpus tag as well, because `want` comes from the parser under
  // test and would repeat any mistake it makes about the kind. A tag not named here is taken as a
  // local time.
  const DateTimeKind kind = type == "datetime"         ? DateTimeKind::kOffsetDateTime
                            : type == "datetime-local" ? DateTimeKind::kLocalDateTime
                            : type == "date-local"     ? DateTimeKind::kLocalDate
                                                       : DateTimeKind::kLocalTime;
  return dt->kind == kind && same_instant_fields(*dt, *want) ? "" : where + ": date-time differs";
}

TEST(Conformance, ValidDocumentsParseToTheExpectedTree) {
  if (!fs::exists(kCorpus)) GTEST_SKIP() << "no conformance corpus at " << kCorpus;
  const auto files = corpus_files("valid/");
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    const fs::path path = kCorpus / file;
    const auto document = parse(read_file(path));
    // Records the failure and moves on, so one rejected document does not hide the results of the
    // rest.
    if (!document) {
      ADD_FAILURE() << file << " was rejected:\n" << document.error().render();
      continue;
    }
    fs::path expected_path = path;
    expected_path.replace_extension(".json");
    const Json expected = Json::parse(read_file(expected_path));
    // The path starts empty, so a difference reads like `.a.b[2]: integer differs`.
    const std::string diff = compare(expected, document->root, "");
    EXPECT_EQ(diff, "") << file;
  }
}

TEST(Conformance, InvalidDocumentsAreRejectedWithASpan) {
  if (!fs::exists(kCorpus)) GTEST_SKIP() << "no conformance corpus at " << kCorpus;
  const auto files = corpus_files("invalid/");
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    const std::string text = read_file(kCorpus / file);
    const auto document = parse(text);
    if (document) {
      ADD_FAILURE() << file << " was accepted";
      continue;
    }
    const Error& error = document.error();
    EXPECT_FALSE(error.message.empty()) << file;
    // The span is dereferenced below, so its absence ends the test here instead of moving on to
    // the next file.
    ASSERT_TRUE(error.span.has_value()) << file;
    EXPECT_LE(error.span->begin, error.span->end) << file;
    // An end equal to the text's size is allowed, as for an error at the end of input.
    EXPECT_LE(error.span->end, text.size()) << file;
    EXPECT_FALSE(error.render().empty()) << file;
  }
}

}  // namespace
}  // namespace vell::toml

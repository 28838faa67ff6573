#include "core/evidence/junit_reader.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "util/byte_source.hpp"
#include "util/utf8.hpp"

namespace vell::evidence {
namespace {

constexpr std::string_view kNoName = "<testcase> without a name attribute";

struct Failure {
  std::string message;
  std::optional<util::FileError> input;  // the file itself failed, not its markup
};

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<TestState> state_from_attribute(std::string_view value) {
  static constexpr std::array<std::string_view, 4> kFailed = {"fail", "failed", "failure", "error"};
  static constexpr std::array<std::string_view, 6> kSkipped = {
      "skip", "skipped", "notrun", "not run", "disabled", "suppressed"};
  const std::string word = ascii_lower(util::trim_whitespace(value));
  for (std::string_view failed : kFailed) {
    if (word == failed) return TestState::kFailed;
  }
  for (std::string_view skipped : kSkipped) {
    if (word == skipped) return TestState::kSkipped;
  }
  return std::nullopt;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
    out.append(text, start, at - start);
    out += to;
    start = at + from.size();
  }
  if (start == 0) return;
  out.append(text, start);
  text = std::move(out);
}

// Undoes one level of escaping in place.
void decode_in_place(std::string& out) {
  // Names are short: a loop beats a call of memchr.
  if (std::none_of(out.begin(), out.end(), [](char c) { return c == '&'; })) return;
  replace_all(out, "&gt;", ">");
  replace_all(out, "&lt;", "<");
  replace_all(out, "&quot;", "\"");
  replace_all(out, "&apos;", "'");
  replace_all(out, "&amp;", "&");
}

// Whether `text` is the literal; by length first and then compared as a fixed number of
// bytes, which the compiler does without a call.
template <std::size_t N>
bool is(std::string_view text, const char (&literal)[N]) {
  return text.size() == N - 1 && std::memcmp(text.data(), literal, N - 1) == 0;
}

// The attributes a test case is read from.
enum class TestcaseKey { kOther, kName, kClassname, kFile, kValueParam, kOutcome };

TestcaseKey testcase_key(std::string_view key) {
  switch (key.size()) {
    case 4:
      if (is(key, "name")) return TestcaseKey::kName;
      if (is(key, "file")) return TestcaseKey::kFile;
      break;
    case 6:
      if (is(key, "result") || is(key, "status")) return TestcaseKey::kOutcome;
      break;
    case 9:
      if (is(key, "classname")) return TestcaseKey::kClassname;
      break;
    case 11:
      if (is(key, "value_param")) return TestcaseKey::kValueParam;
      break;
    default:
      break;
  }
  return TestcaseKey::kOther;
}

// Fills `result` from the attributes of a testcase tag; false when it has no name. The
// record's strings are assigned, not rebuilt, so that a record reused from one test case to
// the next needs no allocation once its strings are long enough.
bool read_testcase(std::span<const util::XmlAttribute> attributes, TestResult& result) {
  result.name.clear();
  result.classname.clear();
  result.state = TestState::kPassed;
  bool named = false;
  bool file = false;
  bool value_param = false;
  for (const util::XmlAttribute& attribute : attributes) {
    switch (testcase_key(attribute.local_name)) {
      case TestcaseKey::kName:
        result.name.assign(attribute.value);
        decode_in_place(result.name);
        named = true;
        break;
      case TestcaseKey::kClassname:
        result.classname.assign(attribute.value);
        decode_in_place(result.classname);
        break;
      case TestcaseKey::kFile:
        result.file = attribute.value;
        file = true;
        break;
      case TestcaseKey::kValueParam:
        result.value_param = attribute.value;
        value_param = true;
        break;
      case TestcaseKey::kOutcome:
        if (auto state = state_from_attribute(attribute.value)) result.state = *state;
        break;
      case TestcaseKey::kOther:
        break;
    }
  }
  if (!file) result.file.reset();
  if (!value_param) result.value_param.reset();
  return named;
}

// Declarations of further concatenated documents need no handling: at the top level they
// are processing instructions, which are ignored, and nothing of a document is left pending
// once its elements are closed. Inside CDATA, comments or text "<?xml" is just content.
util::Expected<void, Failure> collect(util::XmlReader& reader, const ResultSink& sink) {
  // A test case written as an empty tag is read into `scratch`, one with content into
  // `pending` until its end tag; a start tag of another replaces an unfinished one. Both
  // records are refilled in place, so their strings keep their storage from case to case.
  TestResult scratch;
  TestResult pending;
  bool is_pending = false;
  while (true) {
    auto event = reader.next();
    if (!event) {
      util::XmlError error = std::move(event).error();
      return util::unexpected(Failure{error.text(), std::move(error.input)});
    }
    switch (*event) {
      case util::XmlEvent::kStart:
      case util::XmlEvent::kEmpty: {
        const std::string_view local = reader.local_name();
        if (is(local, "testcase")) {
          const bool empty = *event == util::XmlEvent::kEmpty;
          TestResult& result = empty ? scratch : pending;
          auto attributes = reader.attributes();
          if (!attributes) {
            util::XmlError error = std::move(attributes).error();
            return util::unexpected(Failure{error.text(), std::move(error.input)});
          }
          if (!read_testcase(*attributes, result)) {
            return util::unexpected(Failure{std::string(kNoName), {}});
          }
          if (empty) {
            sink(std::move(scratch));
          } else {
            is_pending = true;
          }
        } else if (is_pending && (is(local, "failure") || is(local, "error"))) {
          pending.state = TestState::kFailed;
        } else if (is_pending && is(local, "skipped") && pending.state == TestState::kPassed) {
          pending.state = TestState::kSkipped;
        }
        break;
      }
      case util::XmlEvent::kEnd:
        if (is_pending && is(reader.local_name(), "testcase")) {
          sink(std::move(pending));
          is_pending = false;
        }
        break;
      case util::XmlEvent::kEndOfInput:
        return {};  // the reader fails a document cut off with a test case open
      default:
        break;
    }
  }
}

}  // namespace

std::string decode_entities(std::string_view text) {
  std::string out(text);
  decode_in_place(out);
  return out;
}

util::Expected<TestResult, std::string> testcase(
    std::span<const util::XmlAttribute> attributes) {
  TestResult result;
  if (!read_testcase(attributes, result)) return util::unexpected(std::string(kNoName));
  return result;
}

util::Expected<std::vector<TestResult>, std::string> parse_junit(std::string_view text) {
  util::TextSource source(text);
  util::XmlReader reader(source);
  std::vector<TestResult> results;
  auto done = collect(reader, [&](TestResult&& result) { results.push_back(std::move(result)); });
  if (!done) return util::unexpected(std::move(done.error().message));
  return results;
}

model::Result<std::size_t> stream_junit(const std::filesystem::path& path, const ResultSink& sink,
                                        const util::Cancel* cancel) {
  auto io_error = [&](const util::FileError& error) {
    return util::unexpected(model::VellError(model::errors::Io{path, {error.message, {}}}));
  };
  // The user names result files: a pipe or a FIFO is read as `cat` reads it.
  auto source = util::Utf8FileSource::open(path, util::Waiting::kAsCat, cancel);
  if (!source) return io_error(source.error());
  util::XmlReader reader(*source);
  std::size_t count = 0;
  auto done = collect(reader, [&](TestResult&& result) {
    ++count;
    sink(std::move(result));
  });
  if (done) return count;
  if (done.error().input) return io_error(*done.error().input);
  // A file that is unreadable or not UTF-8 further on is an I/O fault, whatever markup
  // error came first.
  if (auto rest = reader.drain(); !rest) return io_error(rest.error());
  return util::unexpected(
      model::VellError(model::errors::TestResults{path, std::move(done.error().message)}));
}

model::Result<std::vector<TestResult>> read_junit(const std::filesystem::path& path) {
  std::vector<TestResult> results;
  auto done = stream_junit(path, [&](TestResult&& result) { results.push_back(std::move(result)); });
  if (!done) return util::unexpected(std::move(done).error());
  return results;
}

}  // namespace vell::evidence

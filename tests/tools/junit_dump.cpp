// junit_dump FILE...: reads each JUnit XML result file and prints one compact JSON line per
// file: {"ok": [[name, classname, file or null, value_param or null, state], ...]} or
// {"error": message}. The conformance test compares it with a reference reader.

#include <iostream>

#include "core/evidence/junit_reader.hpp"
#include "util/json_writer.hpp"

namespace {

using namespace vell;

void optional_text(util::JsonWriter& out, const std::optional<std::string>& text) {
  if (text) {
    out.string(*text);
  } else {
    out.null();
  }
}

const char* state_name(evidence::TestState state) {
  switch (state) {
    case evidence::TestState::kPassed: return "passed";
    case evidence::TestState::kFailed: return "failed";
    case evidence::TestState::kSkipped: return "skipped";
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    util::JsonWriter out(util::JsonStyle::kCompact);
    out.begin_object();
    auto results = evidence::read_junit(argv[i]);
    if (!results) {
      out.entry("error", results.error().message());
    } else {
      out.key("ok");
      out.begin_array();
      for (const evidence::TestResult& r : *results) {
        out.begin_array();
        out.string(r.name);
        out.string(r.classname);
        optional_text(out, r.file);
        optional_text(out, r.value_param);
        out.string(state_name(r.state));
        out.end_array();
      }
      out.end_array();
    }
    out.end_object();
    auto text = out.finish();
    if (!text) return 2;
    std::cout << *text << "\n";
  }
  return 0;
}

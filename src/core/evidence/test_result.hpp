#pragma once
// One test case as a JUnit XML result file reports it.

#include <optional>
#include <string>

namespace vell::evidence {

enum class TestState { kPassed, kFailed, kSkipped };

struct TestResult {
  std::string name;
  std::string classname;                   // "" when the runner wrote none
  std::optional<std::string> file;         // the source file the runner reported
  std::optional<std::string> value_param;  // the parameter value of a parameterised test
  TestState state = TestState::kPassed;

  bool operator==(const TestResult&) const = default;
};

}  // namespace vell::evidence

#include "core/evidence/queued_results.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vell::evidence {
namespace {

TestResult result(std::string name, std::string classname, std::optional<std::string> file,
                  std::optional<std::string> value_param, TestState state) {
  return TestResult{std::move(name), std::move(classname), std::move(file), std::move(value_param),
                    state};
}

// One record is refilled from entry to entry, so a field an entry lacks must not keep the
// previous entry's value.
TEST(ResultBatch, GivesBackEveryFieldIntoOneRefilledRecord) {
  const std::vector<TestResult> results = {
      result("test_add", "tests.test_calc", "tests/test_calc.py", std::nullopt, TestState::kFailed),
      result("Sizes/0", "Suite", std::nullopt, "42", TestState::kPassed),
      result("", "", "", "", TestState::kSkipped),
      result("x", "", std::nullopt, std::nullopt, TestState::kPassed),
  };
  ResultBatch batch;
  for (const TestResult& r : results) batch.add(r);
  ASSERT_EQ(batch.size(), results.size());
  TestResult refilled;
  for (std::size_t i = 0; i < results.size(); ++i) {
    batch.get(i, refilled);
    EXPECT_EQ(refilled, results[i]) << i;
  }
}

}  // namespace
}  // namespace vell::evidence

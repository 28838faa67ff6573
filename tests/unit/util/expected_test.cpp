// The monadic members of Expected: which branch runs, what passes through untouched, and that
// a value or an error is moved rather than copied out of an rvalue.

#include "util/expected.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vell::util {
namespace {

using Number = Expected<int, std::string>;

Number half(int value) {
  if (value % 2 != 0) return unexpected(std::string("odd"));
  return value / 2;
}

TEST(ExpectedMonads, AndThenTransformAndTransformErrorTakeOneBranchEach) {
  // Being const, these three can be used again and again: each call must leave its source as it
  // was.
  const Number four = 4;
  const Number three = 3;
  const Number failed = unexpected(std::string("bad"));
  EXPECT_EQ(four.and_then(half).value(), 2);
  EXPECT_EQ(three.and_then(half).error(), "odd");
  // half never runs here, so the error stays "bad" and does not become "odd".
  EXPECT_EQ(failed.and_then(half).error(), "bad");

  EXPECT_EQ(four.transform([](int v) { return std::to_string(v); }).value(), "4");
  EXPECT_EQ(failed.transform([](int v) { return v + 1; }).error(), "bad");

  // Only the error type changes to a size: the value 4 passes through untouched, while "bad"
  // becomes its length, 3.
  EXPECT_EQ(four.transform_error([](const std::string& e) { return e.size(); }).value(), 4);
  EXPECT_EQ(failed.transform_error([](const std::string& e) { return e.size(); }).error(), 3u);
}

TEST(ExpectedMonads, VoidResultsAndVoidValues) {
  int calls = 0;
  const Number four = 4;
  // The callback returns nothing, so the result carries success alone. Callbacks chained on it
  // then take no argument, as there is no value to hand them.
  Expected<void, std::string> done = four.transform([&calls](int) { ++calls; });
  EXPECT_TRUE(done.has_value());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(done.and_then([] { return Number(7); }).value(), 7);
  EXPECT_EQ(done.transform([] { return 8; }).value(), 8);

  const Expected<void, std::string> failed = unexpected(std::string("bad"));
  EXPECT_EQ(failed.and_then([] { return Number(7); }).error(), "bad");
  EXPECT_EQ(failed.transform_error([](const std::string& e) { return e + "!"; }).error(), "bad!");
}

TEST(ExpectedMonads, RvaluesMoveTheirContentsOnward) {
  using Owned = Expected<std::unique_ptr<int>, std::unique_ptr<std::string>>;
  // A unique_ptr cannot be copied, and the callbacks take theirs by value. The test therefore
  // compiles only if the rvalue forms move the contents out, for the value here and for the error
  // below.
  Owned value = std::make_unique<int>(5);
  auto doubled = std::move(value).transform([](std::unique_ptr<int> p) { return *p * 2; });
  EXPECT_EQ(doubled.value(), 10);
  Owned error = unexpected(std::make_unique<std::string>("gone"));
  auto message =
      std::move(error).transform_error([](std::unique_ptr<std::string> p) { return *p; });
  EXPECT_EQ(message.error(), "gone");
}

}  // namespace
}  // namespace vell::util

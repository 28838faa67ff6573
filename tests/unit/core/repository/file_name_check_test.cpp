// Ids typed by users become file names and must stay one path component.

#include "core/repository/file_name_check.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vell::repository {
namespace {

// Every rejected id fails the check because it is empty, is exactly `.` or `..`, or holds a
// separator or NUL.
TEST(CheckIdFileName, AcceptsOneComponentOnly) {
  struct Case {
    std::string id;
    bool accepted;
  };
  // Only the whole names `.` and `..` are refused, so `..a` and `.hidden` pass. The NUL id needs
  // its explicit length of 3; built from the bare literal it would end at `a` and be accepted.
  const Case cases[] = {
      {"STK-0001", true}, {"..a", true},   {".hidden", true}, {"a b", true},
      {"", false},        {".", false},    {"..", false},     {"a/b", false},
      {"../x", false},    {"a\\b", false}, {"/abs", false},   {std::string("a\0b", 3), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_id_file_name(c.id).has_value(), c.accepted) << c.id;
  }
}

TEST(CheckIdFileName, MessageNamesTheIdPrintably) {
  // The NUL must show as the two characters `\0`, while the slash stays as it is.
  auto checked = check_id_file_name(std::string("a\0/", 3));
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error(),
            "identifier `a\\0/` cannot name a file: it must be one path component, not empty, "
            "`.` or `..`, and without `/`, `\\` or NUL");
}

}  // namespace
}  // namespace vell::repository

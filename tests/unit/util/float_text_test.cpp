/*
 * Holds four ways of writing a double as text against one table, so that their differences show
 * side by side. The JSON form may use an exponent and gives no text for values that are not
 * finite; the other three write every digit out. Values whose written-out forms would run to
 * hundreds of digits are checked in the table only as JSON, and a second test reads their long
 * forms back instead.
 */
#include "util/float_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vell::util {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Not constexpr like the infinity above, because std::nan is an ordinary library function.
const double kNan = std::nan("");

struct FloatCase {
  double value;
  // nullptr marks a row whose first three layouts are not compared.
  const char* toml;
  const char* description;
  const char* plain;
  const char* json;  // nullptr: not finite, written as null
};

// One row per value, all four layouts side by side.
const std::vector<FloatCase>& cases() {
  // The rows sit on both sides of each switch: JSON writes 1e15 and 0.00001 in full but 1e16 and
  // 0.000001 with an exponent. A negative zero keeps its sign, a negative NaN loses it.
  static const std::vector<FloatCase> kCases = {
      {5.0, "5.0", "5.0", "5", "5.0"},
      {-0.0, "-0.0", "-0.0", "-0", "-0.0"},
      {0.0, "0.0", "0.0", "0", "0.0"},
      {100.0, "100.0", "100.0", "100", "100.0"},
      {0.1, "0.1", "0.1", "0.1", "0.1"},
      {0.25, "0.25", "0.25", "0.25", "0.25"},
      {1.5, "1.5", "1.5", "1.5", "1.5"},
      {-2.75, "-2.75", "-2.75", "-2.75", "-2.75"},
      {1e-7, "0.0000001", "0.0000001", "0.0000001", "1e-7"},
      {1.5e-7, "0.00000015", "0.00000015", "0.00000015", "1.5e-7"},
      {0.00001, "0.00001", "0.00001", "0.00001", "0.00001"},
      {0.000001, "0.000001", "0.000001", "0.000001", "1e-6"},
      {1e15, "1000000000000000.0", "1000000000000000.0", "1000000000000000", "1000000000000000.0"},
      {1e16, "10000000000000000.0", "10000000000000000.0", "10000000000000000", "1e+16"},
      {1.25e16, "12500000000000000.0", "12500000000000000.0", "12500000000000000", "1.25e+16"},
      {1e20, "100000000000000000000.0", "100000000000000000000.0", "100000000000000000000",
       "1e+20"},
      {1e23, "100000000000000000000000.0", "100000000000000000000000.0", "100000000000000000000000",
       "1e+23"},
      {123456.789, "123456.789", "123456.789", "123456.789", "123456.789"},
      {-1e-300, nullptr, nullptr, nullptr, "-1e-300"},
      {1.7976931348623157e308, nullptr, nullptr, nullptr, "1.7976931348623157e+308"},
      {5e-324, nullptr, nullptr, nullptr, "5e-324"},
      {kInf, "inf", "inf", "inf", nullptr},
      {-kInf, "-inf", "-inf", "-inf", nullptr},
      {kNan, "nan", "NaN", "NaN", nullptr},
      {-kNan, "nan", "NaN", "NaN", nullptr},
  };
  return kCases;
}

TEST(FloatText, AllLayoutsFromShortestDigits) {
  for (const FloatCase& c : cases()) {
    if (c.toml != nullptr) {
      EXPECT_EQ(float_to_toml(c.value), c.toml) << c.toml;
      EXPECT_EQ(float_to_description(c.value), c.description) << c.toml;
      EXPECT_EQ(float_to_plain_decimal(c.value), c.plain) << c.toml;
    }
    const auto json = float_to_json(c.value);
    if (c.json == nullptr) {
      // The fallback matters because streaming a null char pointer is undefined.
      EXPECT_FALSE(json.has_value()) << (c.toml ? c.toml : "");
    } else {
      ASSERT_TRUE(json.has_value()) << c.json;
      EXPECT_EQ(*json, c.json);
    }
  }
}

TEST(FloatText, PlainFormsOfExtremesReadBackExactly) {
  for (double value : {-1e-300, 1.7976931348623157e308, 5e-324, 0.1 + 0.2}) {
    const std::string toml = float_to_toml(value);
    EXPECT_EQ(toml.find('e'), std::string::npos) << toml;
    // Compared for exact equality: the text must carry enough digits to give back the same double,
    // 17 of them for 0.1 + 0.2.
    EXPECT_EQ(std::strtod(toml.c_str(), nullptr), value) << toml;
    EXPECT_EQ(std::strtod(float_to_plain_decimal(value).c_str(), nullptr), value);
  }
  EXPECT_EQ(float_to_toml(0.1 + 0.2), "0.30000000000000004");
}

}  // namespace
}  // namespace vell::util

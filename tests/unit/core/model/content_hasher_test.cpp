/*
 * Pins the byte format behind the content hash. Fields go into a ContentHasher one after another,
 * and finishing it gives "v1:" plus the SHA-256 of the framed bytes. Fixed vectors catch any
 * change of the result, while the framing tests build the same bytes by hand and hash them
 * separately, which shows where a difference comes from.
 */
#include "core/model/content_hasher.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "util/sha256.hpp"

namespace vell::model {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

std::string hash(const Fields& fields) {
  ContentHasher hasher;
  for (const auto& [label, value] : fields) hasher.field(label, value);
  return std::move(hasher).finish();
}

TEST(ContentHasherTest, KnownVectors) {
  struct Case {
    Fields fields;
    std::string hash;
  };
  // The first vector is the SHA-256 of empty input, so a hasher without fields adds no bytes of
  // its own.
  const Case cases[] = {
      {{}, "v1:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {{{"id", "abc"}}, "v1:80ee838a473400c2a907e6ecbbe2ff995c5a3827d47aaeebb662d37fd9d03fdc"},
      {{{"id", "NEED-0001"}, {"statement", "abc"}},
       "v1:1b9cb0b7e1cb2a37f0813fdbb0838db79716e7b4d83ec075db3f241e6e83e797"},
      {{{"id", "NEED-0001"}, {"statement", "abc"}, {"stakeholder", "STK-001"}},
       "v1:2f4fdcbde86e383978df47da3b05a8c1672f8df7cccdec4695ecb6644ada68b3"},
  };
  for (const Case& c : cases) EXPECT_EQ(hash(c.fields), c.hash);
}

// The framing, spelled out byte by byte, must hash the same as the hasher.
TEST(ContentHasherTest, FramesLabelSeparatorLittleEndianLengthAndValue) {
  const std::string e_acute = "\xC3\xA9";  // one character, two bytes
  std::string framed = "v";
  framed += '\0';
  // The size is passed explicitly because a string built from the literal alone would end at its
  // first zero byte. The length counts bytes, so the one accented character gives 2.
  framed += std::string("\x02\0\0\0\0\0\0\0", 8);
  framed += e_acute;
  framed += "empty";
  framed += '\0';
  framed += std::string(8, '\0');
  const auto expected = util::sha256_hex(framed);
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(hash({{"v", e_acute}, {"empty", ""}}), "v1:" + *expected);
}

TEST(ContentHasherTest, LongValueLengthUsesSeveralBytes) {
  // 300 is 1 * 256 + 44, so the low byte 2C comes first and 01 second. A length cut to one byte
  // would pass the short cases but fail here.
  const std::string value(300, 'a');  // 0x012C
  std::string framed = "x";
  framed += '\0';
  framed += std::string("\x2C\x01\0\0\0\0\0\0", 8);
  framed += value;
  EXPECT_EQ(hash({{"x", value}}), "v1:" + util::sha256_hex(framed).value());
}

TEST(ContentHasherTest, DistinguishesOrderLabelsSplittingAndEmptyFields) {
  const std::string base = hash({{"a", "1"}, {"b", "2"}});
  EXPECT_NE(hash({{"b", "2"}, {"a", "1"}}), base);
  EXPECT_NE(hash({{"a", "2"}, {"b", "1"}}), base);
  EXPECT_NE(hash({{"a", "1"}, {"c", "2"}}), base);
  // The length and repeated label keep two parents apart from one whose text is both joined
  // together.
  EXPECT_NE(hash({{"parent", "R-1"}, {"parent", "R-2"}}), hash({{"parent", "R-1R-2"}}));
  // An empty field still adds its label, separator and zero length, so it differs from a missing
  // one.
  EXPECT_NE(hash({{"a", "1"}, {"note", ""}}), hash({{"a", "1"}}));
  EXPECT_EQ(hash({{"a", "1"}, {"b", "2"}}), base);
}

TEST(ContentHasherTest, ResultIsLowerCaseAnd67Characters) {
  for (const Fields& fields : {Fields{}, Fields{{"id", "X"}}, Fields{{"", ""}}}) {
    const std::string result = hash(fields);
    ASSERT_EQ(result.size(), 67u);
    EXPECT_EQ(result.substr(0, 3), "v1:");
    // The search starts at index 3, past the "v1:" prefix, whose "v" and ":" are not hex digits.
    EXPECT_EQ(result.find_first_not_of("0123456789abcdef", 3), std::string::npos);
  }
}

}  // namespace
}  // namespace vell::model

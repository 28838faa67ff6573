#include "util/byte_vector.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace vell::util {
namespace {

TEST(ByteVectorTest, CountByteMatchesAPlainCount) {
  // Sizes around the vector width, the four-vector step and the point where the per-lane
  // counts are summed (252 vectors), with the byte sparse, dense and at every position.
  std::string text;
  for (std::size_t i = 0; i < 9000; ++i) text += i % 7 == 0 || i % 251 == 3 ? '\n' : 'x';
  const std::string dense(9000, '\n');
  for (const std::string& source : {text, dense}) {
    for (std::size_t size : {0, 1, 15, 16, 17, 63, 64, 65, 4031, 4032, 4033, 8064, 8990}) {
      for (std::size_t offset : {0, 1, 9}) {
        const char* data = source.data() + offset;
        EXPECT_EQ(count_byte(data, size, '\n'),
                  static_cast<std::size_t>(std::count(data, data + size, '\n')))
            << "size " << size << ", offset " << offset;
      }
    }
  }
}

TEST(ByteVectorTest, FirstNonzeroByteFindsTheEarliest) {
  for (std::size_t at = 0; at < sizeof(Bytes16); ++at) {
    Bytes16 bytes = {};
    bytes[at] = 0x80;
    if (at + 3 < sizeof(Bytes16)) bytes[at + 3] = 1;
    EXPECT_EQ(first_nonzero_byte(bytes), at);
  }
  EXPECT_EQ(first_nonzero_byte(Bytes16{}), std::nullopt);
}

}  // namespace
}  // namespace vell::util

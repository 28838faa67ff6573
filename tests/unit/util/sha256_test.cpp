/*
 * Checks SHA-256 digests against known hex values, both in one call and fed piece by piece, and
 * the hex formatting itself. The streaming tests go from update() through finish() to to_hex(),
 * whose text is compared.
 */
#include "util/sha256.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vell::util {
namespace {

TEST(Sha256, KnownVectors) {
  struct Case {
    std::string input;
    const char* hex;
  };
  const std::vector<Case> cases = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    const auto hex = sha256_hex(c.input);
    ASSERT_TRUE(hex.has_value());
    // Prints only ten characters on failure, since one input is a million bytes long.
    EXPECT_EQ(*hex, c.hex) << c.input.substr(0, 10);
  }
}

TEST(Sha256, StreamingEqualsOneShotAndRestartsAfterFinish) {
  Sha256 hasher;
  hasher.update(std::string_view("a"));
  // An empty update must not disturb the state: "a", "" and the bytes b, c together hash as "abc".
  hasher.update(std::string_view(""));
  const std::uint8_t bc[] = {'b', 'c'};
  hasher.update(std::span<const std::uint8_t>(bc));
  EXPECT_EQ(to_hex(hasher.finish()),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(hasher.ok());
  // finish() leaves a fresh digest behind.
  EXPECT_EQ(to_hex(hasher.finish()),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

  Sha256 moved = std::move(hasher);
  moved.update(std::string_view("abc"));
  EXPECT_EQ(to_hex(moved.finish()).substr(0, 8), "ba7816bf");
  // Moving takes the digest away, so the source must report through ok() that it is unusable.
  EXPECT_FALSE(hasher.ok());
}

TEST(Sha256, HexIsLowerCaseTwoDigitsPerByte) {
  const std::uint8_t bytes[] = {0x00, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(to_hex(bytes), "000fa0ff");
  EXPECT_EQ(to_hex({}), "");
}

}  // namespace
}  // namespace vell::util

#pragma once
// Sixteen bytes handled at once, for the scans that look at every byte of large inputs. GCC
// and Clang turn these operations into the machine's vector instructions (SSE2 on x86-64),
// or into plain code on a machine without them.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace vell::util {

using Bytes16 = unsigned char __attribute__((vector_size(16)));
// The same sixteen bytes seen as two words; converted to by a cast, which keeps them in a
// register where a copy through memory would not.
using Words2 = std::uint64_t __attribute__((vector_size(16)));

inline Bytes16 load_bytes16(const char* at) {
  Bytes16 bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

/// The index of the first nonzero byte of `bytes` (a comparison's result), if any.
template <class Vector>
std::optional<std::size_t> first_nonzero_byte(const Vector& bytes) {
  static_assert(sizeof(Vector) == sizeof(Words2));
  const auto halves = reinterpret_cast<Words2>(bytes);
  for (std::size_t half = 0; half < 2; ++half) {
    if (halves[half] == 0) continue;
    const int bit = std::endian::native == std::endian::little ? std::countr_zero(halves[half])
                                                                : std::countl_zero(halves[half]);
    return 8 * half + static_cast<std::size_t>(bit) / 8;
  }
  return std::nullopt;
}

/// Whether any byte of `bytes` is 0x80 or above.
inline bool any_high_bit(Bytes16 bytes) {
  const auto halves = reinterpret_cast<Words2>(bytes);
  return ((halves[0] | halves[1]) & 0x8080808080808080ULL) != 0;
}

/// The number of bytes of `data` (`size` long) equal to `c`.
inline std::size_t count_byte(const char* data, std::size_t size, char c) {
  constexpr std::uint64_t kLowBytes = 0x00FF00FF00FF00FFULL;
  const auto wanted = static_cast<unsigned char>(c);
  std::size_t count = 0;
  std::size_t i = 0;
  while (i + sizeof(Bytes16) <= size) {
    // Per byte lane a count of at most 255, then summed.
    Bytes16 lanes = {};
    const std::size_t block_end = std::min(size, i + 252 * sizeof(Bytes16));
    // A hit compares as all ones: subtracting it counts one.
    for (; i + 4 * sizeof(Bytes16) <= block_end; i += 4 * sizeof(Bytes16)) {
      lanes -= reinterpret_cast<Bytes16>(load_bytes16(data + i) == wanted);
      lanes -= reinterpret_cast<Bytes16>(load_bytes16(data + i + 16) == wanted);
      lanes -= reinterpret_cast<Bytes16>(load_bytes16(data + i + 32) == wanted);
      lanes -= reinterpret_cast<Bytes16>(load_bytes16(data + i + 48) == wanted);
    }
    for (; i + sizeof(Bytes16) <= block_end; i += sizeof(Bytes16)) {
      lanes -= reinterpret_cast<Bytes16>(load_bytes16(data + i) == wanted);
    }
    const auto halves = reinterpret_cast<Words2>(lanes);
    for (std::size_t h = 0; h < 2; ++h) {
      const std::uint64_t half = halves[h];
      const std::uint64_t pairs = (half & kLowBytes) + ((half >> 8) & kLowBytes);
      count += static_cast<std::size_t>((pairs * 0x0001000100010001ULL) >> 48);
    }
  }
  for (; i < size; ++i) count += data[i] == c;
  return count;
}

}  // namespace vell::util

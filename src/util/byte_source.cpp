#include "util/byte_source.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "util/read_file.hpp"
#include "util/utf8.hpp"

namespace vell::util {
namespace {

// The length a lead byte announces; 0 for a byte that cannot start a sequence.
std::size_t announced_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Where an unfinished sequence at the end of `bytes` starts (bytes.size() when none is).
std::size_t complete_prefix(std::string_view bytes) {
  const std::size_t n = bytes.size();
  for (std::size_t back = 1; back <= std::min<std::size_t>(3, n); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[n - back]);
    if ((byte & 0xC0) == 0x80) continue;
    return announced_length(byte) > back ? n - back : n;
  }
  return n;
}

}  // namespace

Expected<std::size_t, FileError> TextSource::read(char* out, std::size_t capacity) {
  const std::size_t count = std::min(capacity, rest_.size());
  std::memcpy(out, rest_.data(), count);
  rest_.remove_prefix(count);
  return count;
}

Expected<Utf8FileSource, FileError> Utf8FileSource::open(const std::filesystem::path& path,
                                                         Waiting waiting, const Cancel* cancel) {
  auto input = FileInput::open(path, waiting, cancel);
  if (!input) return unexpected(file_error(path, input.error()));
  return Utf8FileSource(path, std::move(*input));
}

Expected<std::size_t, FileError> Utf8FileSource::read(char* out, std::size_t capacity) {
  // The held-back bytes (at most three) go first.
  std::size_t filled = carry_.size();
  std::memcpy(out, carry_.data(), filled);
  carry_.clear();
  auto arrived = input_.read(out + filled, capacity - filled);
  if (!arrived) return unexpected(file_error(path_, arrived.error()));
  const std::size_t got = *arrived;
  filled += got;
  const std::string_view chunk(out, filled);
  const std::size_t complete = got == 0 ? filled : complete_prefix(chunk);
  if (!is_valid_utf8(chunk.substr(0, complete))) {
    return unexpected(FileError{path_, std::string(kNotUtf8Message), EILSEQ});
  }
  if (complete == 0 && got != 0) {
    // Only the start of one sequence arrived: keep it and ask again.
    carry_.assign(chunk);
    return read(out, capacity);
  }
  carry_.assign(chunk.substr(complete));
  return complete;
}

}  // namespace vell::util

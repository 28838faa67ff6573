#pragma once
// Sources of bytes read in chunks, for readers that stream instead of loading a whole file.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/expected.hpp"
#include "util/file_error.hpp"
#include "util/read_file.hpp"

namespace vell::util {

/// Hands out the bytes of some input, front to back, in chunks of at most the capacity asked
/// for (at least 4 bytes).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Copies up to `capacity` (>= 4) further bytes into `out`; 0 means the input is exhausted.
  virtual Expected<std::size_t, FileError> read(char* out, std::size_t capacity) = 0;
};

/// The bytes of a text held in memory, which must outlive the source.
class TextSource final : public ByteSource {
 public:
  explicit TextSource(std::string_view text) : rest_(text) {}
  Expected<std::size_t, FileError> read(char* out, std::size_t capacity) override;

 private:
  std::string_view rest_;
};

/// The bytes of a file, checked to be UTF-8 as they pass (code EILSEQ with kNotUtf8Message
/// otherwise); a sequence cut by a chunk boundary is held back until it is complete.
class Utf8FileSource final : public ByteSource {
 public:
  /// Opens the file for reading, its reads waiting as `waiting` says (FileInput::open);
  /// `cancel` must outlive the source. A cancelled read fails with ECANCELED.
  static Expected<Utf8FileSource, FileError> open(const std::filesystem::path& path,
                                                  Waiting waiting, const Cancel* cancel = nullptr);

  Utf8FileSource(Utf8FileSource&&) = default;
  Expected<std::size_t, FileError> read(char* out, std::size_t capacity) override;

 private:
  Utf8FileSource(std::filesystem::path path, FileInput input)
      : path_(std::move(path)), input_(std::move(input)) {}

  std::filesystem::path path_;
  FileInput input_;
  std::string carry_;  // the start of a sequence that the last chunk cut off
};

}  // namespace vell::util
